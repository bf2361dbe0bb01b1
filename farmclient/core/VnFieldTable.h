#pragma once

// One table of fields per record
// ==============================
//
// A record (a VnPack subclass) lists each of its wire fields once, in one
// table: wire id, member, XML element name; the kind (int, string, nested
// object, ...) follows from the member's type. The binary form (encode,
// decode), the XML form (encodeXML, decodeXML) and copy() all walk that
// table, and others (the simulated farm, the Python module, the GUI's record
// conversion) can look a field up by its XML name and read or write it
// without restating the list.
//
// Converting a record:
//
//  1. In the header (VnPack.h declares the table's names; the header need
//     not include this one) declare
//
//         static const VnFieldTable& fields();
//         const VnFieldTable* fieldTable() const override { return &fields(); }
//
//     VnPack's encode(), decode(), encodeXML() and decodeXML() walk that
//     table; a record overrides one only to do more (and calls the table
//     form, encodeFields() and so on, from it). Let copy() call
//     copyFields(other) (plus whatever members do not travel).
//  2. In the .cpp include "core/VnFieldTable.h" and define the table in
//     ENCODE order (the order of the old store() calls, which is the wire
//     order; it need not follow the ids):
//
//         const VnFieldTable& VnSubjob::fields() {
//             static const VnFieldTable& table = *new VnFieldTable(kType, {
//                 VN_FIELD(VnSubjob, 1, id_, "id"),
//                 VN_FIELD(VnSubjob, 2, pid_, "pid"),
//                 ...
//             });
//             return table;
//         }
//
//     The table is made on the heap and never destroyed: a farm call still
//     decoding on another thread while the process ends (a pool task the
//     program did not wait for) reads it after static destruction has begun.
//     The XML elements are written in the same order. When the old XML
//     order differed from the binary one the record cannot use one table
//     unchanged: keep its hand-written encodeXML() (or leave the record).
//  3. Delete the hand-written encode/decode/encodeXML/decodeXML bodies and
//     run the record's golden and round-trip tests: they must pass unchanged.
//
// Extras a row can carry (see VnFieldDesc): .after(fn) runs fn after the binary
// reader took that field (a member derived from it); .group(g) files the
// field in a group that copyFields(other, g) copies alone. A member that
// lives in lazily made storage (VnJob's rarely filled members) is declared
// with VN_LAZY_FIELD: the record names a function that gives the storage for
// an access (made for kWrite, the shared defaults for kRead, per-thread
// defaults for kEncode) and one that says whether it is made yet. Reading
// such a field that only repeats its default does not make the storage.
//
// The binary reader of a table record is one loop over the incoming fields:
// each field's id and wire type pick its row, and a member of the record
// itself is written in place at the row's byte offset (measured once on a
// default-made probe record, so a record class must not read its own table
// while it is being made), with no call per field. Members in lazily made
// storage go through the row's accessors. A subclass of a table record that adds fields has
// another type code, so it keeps the per-field decode() path (its own
// decode() can call the parent's).
//
// Behaviour kept from the hand-written forms: a field of an unknown id or of
// another kind is skipped; a nested object of another type code ends the
// record's stream, unless the table is made with kSkipForeignObjects (then
// only that field is skipped, as VnJob has always done).

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/VnPack.h"
#include "core/VnString.h"

// How a field's value travels; follows from the member's C++ type.
enum class VnFieldKind { kInt, kChar, kUChar, kFloat, kLongLong, kString, kObject };

// What an accessor is asked for: the member to fill (lazily made storage is
// made), to read (the defaults when never made), or to write out (per-thread
// defaults when never made, since writing lends the member a buffer).
enum class VnFieldAccess { kRead, kWrite, kEncode };

namespace vn_field {

// One address per member type: lets get<T>() check the type it is asked for.
template <typename T>
struct TypeTag {
    static constexpr char tag = 0;
};

template <typename T>
constexpr VnFieldKind kindOf() {
    // An unsigned 32-bit member (an IPv4 address) travels as the signed int of
    // the same bits.
    if constexpr (std::is_same<T, int>::value || std::is_same<T, unsigned int>::value) {
        return VnFieldKind::kInt;
    } else if constexpr (std::is_same<T, char>::value) {
        return VnFieldKind::kChar;
    } else if constexpr (std::is_same<T, unsigned char>::value) {
        return VnFieldKind::kUChar;
    } else if constexpr (std::is_same<T, float>::value) {
        return VnFieldKind::kFloat;
    } else if constexpr (std::is_same<T, long long>::value) {
        return VnFieldKind::kLongLong;
    } else if constexpr (std::is_base_of<VnString, T>::value) {
        return VnFieldKind::kString;
    } else {
        static_assert(std::is_base_of<VnPack, T>::value,
                      "a field member is an int, unsigned int, char, unsigned char, float, "
                      "long long, a VnString or a VnPack");
        return VnFieldKind::kObject;
    }
}

}  // namespace vn_field

// One row of a field table. Plain data and function pointers, made by
// VN_FIELD / VN_LAZY_FIELD.
struct VnFieldDesc {
    short id = 0;
    const char* xml = "";
    VnFieldKind kind = VnFieldKind::kInt;
    // Position in the table (encode order), and the next row with the same
    // wire id (another kind of value), -1 for none; set by the table.
    int index = -1;
    int sameId = -1;
    int groupId = 0;
    const void* typeTag = nullptr;
    // Byte offset of the member from the record's VnPack part (for strings
    // and objects: of the member's VnString or VnPack part), taken once from
    // a probe record; -1 when the member lives in lazily made storage or the
    // record cannot be probed. The binary reader writes such members in
    // place, with no call through at().
    int offset = -1;
    // The member of record for the access, as a pointer to its own type.
    void* (*at)(VnPack& record, VnFieldAccess access) = nullptr;
    // Object members: the member (from at()) as the VnPack it is.
    VnPack* (*object)(void* member) = nullptr;
    // Object members of the record itself: a default-made record of the
    // member's class (null when the class cannot be made so), from which
    // the binary reader takes the member's type code and table once.
    const VnPack& (*objectProbe)() = nullptr;
    // *to = *from, both members of this row.
    void (*assign)(void* to, const void* from) = nullptr;
    // Lazily made storage: true while the record has not made it.
    bool (*absent)(const VnPack& record) = nullptr;
    // Lazily made string members: whether the default (that of a default-made
    // storage) is empty, so that an empty incoming string repeats it.
    bool defaultIsEmpty = false;
    // Lazily made object members: their type code, and the bytes (fields
    // only) a default one writes.
    int objectType = 0;
    const std::string& (*defaultBytes)() = nullptr;
    // Runs after the binary reader took this field.
    void (*afterRead)(VnPack& record) = nullptr;

    VnFieldDesc after(void (*fn)(VnPack& record)) const {
        VnFieldDesc f = *this;
        f.afterRead = fn;
        return f;
    }
    VnFieldDesc group(int g) const {
        VnFieldDesc f = *this;
        f.groupId = g;
        return f;
    }

    // ---- type-erased access by the table's users ----
    // The member of the record (the defaults for lazily made storage not yet
    // made). The pointer has the member's type: see kind, or use get<T>().
    const void* read(const VnPack& record) const {
        return at(const_cast<VnPack&>(record), VnFieldAccess::kRead);
    }
    // The member to change (lazily made storage is made).
    void* write(VnPack& record) const { return at(record, VnFieldAccess::kWrite); }
    // Typed forms: null when T is not the member's type.
    template <typename T>
    const T* get(const VnPack& record) const {
        return typeTag == &vn_field::TypeTag<T>::tag ? static_cast<const T*>(read(record))
                                                     : nullptr;
    }
    template <typename T>
    T* set(VnPack& record) const {
        return typeTag == &vn_field::TypeTag<T>::tag ? static_cast<T*>(write(record)) : nullptr;
    }
    // Copies this field of from into to (two records of the table's class),
    // as copy() does; storage not made in either stays unmade.
    void copy(VnPack& to, const VnPack& from) const {
        if (absent != nullptr && absent(to) && absent(from)) {
            return;
        }
        assign(write(to), read(from));
    }
    // An object member as the VnPack it is (null for other kinds).
    const VnPack* readObject(const VnPack& record) const {
        return kind == VnFieldKind::kObject ? object(const_cast<void*>(read(record))) : nullptr;
    }
};

// What the binary reader does with a field of one wire id, when the field
// has the wire type of the id's first row: the common cases without a look
// at the row (see VnPack::tableLoop); kRow and every other field go through
// the row lookup.
struct VnFieldStep {
    enum Op : unsigned char {
        kRow,         // the row lookup
        kWord,        // an int or float member at offset
        kByte,        // a char or unsigned char member at offset
        kText,        // a string member at offset
        kObject,      // a record member at offset
        kLazyText,    // a string of lazily made storage whose default is empty
        kLazyObject,  // an object of lazily made storage with default bytes
    };
    int offset = -1;
    int wire = -1;
    Op op = kRow;
    // In the plan (see VnFieldTable::plan()): the field's four tag bytes as
    // they lie in the stream. By id: the plan position after the id's
    // first row.
    uint32_t tag = 0;
    int next = -1;
    int objectType = 0;
    // kObject: the member's own table when its class reads its fields by
    // one (objectType is then the member's type code), so a nested record
    // is read by that table's loop with no virtual call; null otherwise.
    const VnFieldTable* nested = nullptr;
    bool (*absent)(const VnPack& record) = nullptr;
    const std::string* defaults = nullptr;
    // The default bytes' size, and the bytes themselves when they are short
    // (zero-padded), for a comparison without a call.
    static constexpr int kShortDefault = 16;
    int defaultSize = -1;
    char shortDefault[kShortDefault] = {};
};

// The fields of one record class, in encode order, with lookups by wire id
// and by XML name. Made once per class (a function-local static).
class VnFieldTable {
public:
    // kOwnDecode: the record's decode() reads each field, for it reads one
    // the table does not hold (a message's content, made from its type code):
    // the binary reader calls it per field instead of the table loop, and it
    // hands the table's fields to decodeField().
    enum Option { kPlain = 0, kSkipForeignObjects = 1, kOwnDecode = 2 };

    // recordType: the type code of the class the table belongs to. Two rows
    // may share a wire id when their kinds differ (the reader takes the one
    // the field's kind matches); a repeated XML name, or an id repeated with
    // the same kind, is a programming error that unique() reports (the
    // lookups then find the first such row).
    VnFieldTable(int recordType, std::initializer_list<VnFieldDesc> fields, int options = kPlain);

    int recordType() const { return recordType_; }
    bool skipsForeignObjects() const { return (options_ & kSkipForeignObjects) != 0; }
    bool ownDecode() const { return (options_ & kOwnDecode) != 0; }
    int size() const { return static_cast<int>(fields_.size()); }
    // Row i in encode order (0 <= i < size()).
    const VnFieldDesc& field(int i) const { return fields_[static_cast<size_t>(i)]; }
    // The XML element name of row i.
    const VnString& name(int i) const { return names_[static_cast<size_t>(i)]; }
    // Null when no row has that id or name. byId() gives the first row of
    // the id; next(row) the following one with that id.
    const VnFieldDesc* byId(int id) const {
        return id >= 0 && id < static_cast<int>(byId_.size()) && byId_[static_cast<size_t>(id)] >= 0
                   ? &fields_[static_cast<size_t>(byId_[static_cast<size_t>(id)])]
                   : nullptr;
    }
    const VnFieldDesc* next(const VnFieldDesc& row) const {
        return row.sameId >= 0 ? &fields_[static_cast<size_t>(row.sameId)] : nullptr;
    }
    // The row of that id whose kind reads a field of that wire type (see
    // VnPack::FieldType); null when none does.
    const VnFieldDesc* byIdType(int id, int fieldType) const {
        const size_t at = static_cast<size_t>(id) * kWireTypes + static_cast<size_t>(fieldType);
        return id >= 0 && fieldType >= 0 && fieldType < kWireTypes && at < byIdType_.size() &&
                       byIdType_[at] >= 0
                   ? &fields_[static_cast<size_t>(byIdType_[at])]
                   : nullptr;
    }
    const VnFieldDesc* byName(const char* xml) const;
    const VnFieldDesc* byName(const VnString& xml) const { return byName(xml.value()); }
    // True when every name is used once and rows sharing an id differ in kind.
    bool unique() const { return unique_; }
    // The binary reader's steps, by wire id (stepCount() of them).
    const VnFieldStep* steps() const {
        // Asked once per record read, nested ones too: a flag before the
        // once-call, which is a library call each time.
        if (!stepsReady_.load(std::memory_order_acquire)) {
            std::call_once(stepsMade_, [this] {
                makeSteps();
                stepsReady_.store(true, std::memory_order_release);
            });
        }
        return steps_.data();
    }
    int stepCount() const {
        steps();
        return static_cast<int>(steps_.size());
    }
    // The steps in encode order, one per row, each with the tag its field
    // carries: a record written by this table's writer is read row after
    // row with one comparison per field (no look-up by id); a field that
    // is not the next row's goes by id and the plan goes on after its row.
    const VnFieldStep* plan() const {
        steps();
        return plan_.data();
    }
    int planSize() const {
        steps();
        return static_cast<int>(plan_.size());
    }

private:
    int recordType_;
    int options_;
    bool unique_ = true;
    std::vector<VnFieldDesc> fields_;
    std::vector<VnString> names_;
    std::vector<short> byId_;
    // Row per (id, wire type): index id * kWireTypes + type, -1 for none.
    static constexpr int kWireTypes = 8;
    std::vector<short> byIdType_;
    std::unordered_map<std::string, int> byName_;
    void makeSteps() const;
    mutable std::once_flag stepsMade_;
    mutable std::atomic<bool> stepsReady_{false};
    mutable std::vector<VnFieldStep> steps_;
    mutable std::vector<VnFieldStep> plan_;
};

// Makes the rows; the record's fields() names its members through the
// macros below (inside the class, where private members can be named).
struct VnFieldMaker {
    template <typename R, typename T, T R::*M>
    static void* memberAt(VnPack& r, VnFieldAccess) {
        return &(static_cast<R&>(r).*M);
    }
    // One default-made record per class, to measure where its members lie.
    template <typename R>
    static const R& probe() {
        static const R record;
        return record;
    }
    // The part of member m the binary reader writes through: the VnString or
    // VnPack it is, or the scalar itself.
    template <typename T>
    static const void* part(const T& m) {
        if constexpr (vn_field::kindOf<T>() == VnFieldKind::kString) {
            return static_cast<const VnString*>(&m);
        } else if constexpr (vn_field::kindOf<T>() == VnFieldKind::kObject) {
            return static_cast<const VnPack*>(&m);
        } else {
            return &m;
        }
    }
    template <typename R, typename T, T R::*M>
    static int offsetOf() {
        if constexpr (std::is_default_constructible<R>::value && !std::is_abstract<R>::value) {
            const R& r = probe<R>();
            return static_cast<int>(static_cast<const char*>(part<T>(r.*M)) -
                                    reinterpret_cast<const char*>(static_cast<const VnPack*>(&r)));
        } else {
            return -1;
        }
    }
    template <typename E, typename T, T E::*M, E& (*Storage)(VnPack&, VnFieldAccess)>
    static void* lazyAt(VnPack& r, VnFieldAccess a) {
        return &(Storage(r, a).*M);
    }
    template <typename T>
    static VnPack* asObject(void* m) {
        return static_cast<T*>(m);
    }
    template <typename T>
    static void assign(void* to, const void* from) {
        *static_cast<T*>(to) = *static_cast<const T*>(from);
    }
    template <typename T>
    static const std::string& defaultBytes() {
        // Never destroyed, as the tables (a decoder may still run at exit).
        static const std::string& bytes = *[] {
            T fresh;
            fresh.pack();
            return new std::string(fresh.packContents() + 4,
                                   static_cast<size_t>(fresh.packSize() - 4));
        }();
        return bytes;
    }

    template <typename T>
    static VnFieldDesc row(short id, const char* xml, void* (*at)(VnPack&, VnFieldAccess)) {
        VnFieldDesc f;
        f.id = id;
        f.xml = xml;
        f.kind = vn_field::kindOf<T>();
        f.typeTag = &vn_field::TypeTag<T>::tag;
        f.at = at;
        f.assign = &assign<T>;
        if constexpr (vn_field::kindOf<T>() == VnFieldKind::kObject) {
            f.object = &asObject<T>;
        }
        return f;
    }
    template <typename T>
    static const VnPack& objectProbe() {
        return probe<T>();
    }
    template <typename R, typename T, T R::*M>
    static VnFieldDesc plain(short id, const char* xml) {
        VnFieldDesc f = row<T>(id, xml, &memberAt<R, T, M>);
        f.offset = offsetOf<R, T, M>();
        if constexpr (vn_field::kindOf<T>() == VnFieldKind::kObject &&
                      std::is_default_constructible<T>::value && !std::is_abstract<T>::value) {
            f.objectProbe = &objectProbe<T>;
        }
        return f;
    }
    template <typename E, typename T, T E::*M, E& (*Storage)(VnPack&, VnFieldAccess),
              bool (*Absent)(const VnPack&)>
    static VnFieldDesc lazy(short id, const char* xml) {
        VnFieldDesc f = row<T>(id, xml, &lazyAt<E, T, M, Storage>);
        f.absent = Absent;
        if constexpr (vn_field::kindOf<T>() == VnFieldKind::kObject) {
            f.objectType = T().type();
            f.defaultBytes = &defaultBytes<T>;
        } else if constexpr (vn_field::kindOf<T>() == VnFieldKind::kString) {
            f.defaultIsEmpty = (probe<E>().*M).length() == 0;
        }
        return f;
    }
};

// A member of the record itself.
#define VN_FIELD(Record, id, member, xml) \
    VnFieldMaker::plain<Record, decltype(Record::member), &Record::member>(id, xml)

// A member of lazily made storage of type Storage: storageFn(record, access)
// gives it, absentFn(record) says it is not made yet.
#define VN_LAZY_FIELD(Storage, storageFn, absentFn, id, member, xml)                               \
    VnFieldMaker::lazy<Storage, decltype(Storage::member), &Storage::member, storageFn, absentFn>( \
        id, xml)
