/*
 * Converts the farm's records to Python dictionaries and back, driven by one static list of Key
 * rows per record kind. A row ties a dictionary key to an entry of the record's VnFieldTable,
 * whose type tag selects the Form that converts the member, or it brings its own get and set
 * functions. Reading fills an instance of a class held in recordClasses(), so those classes must
 * be stored there first. Writing rejects unknown keys, then follows the order of the list. A
 * KeyCut limits reading to chosen rows. Lists inside a record lead back into the same functions.
 */
#include "VnPyRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/VnAccess.h"
#include "api/VnGroupAccess.h"
#include "config/VnEnv.h"
#include "config/VnFlags.h"
#include "core/VnAddress.h"
#include "core/VnFieldTable.h"
#include "core/VnMacAddress.h"
#include "core/VnPackage.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnCallback.h"
#include "model/VnHost.h"
#include "model/VnJob.h"
#include "model/VnState.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"

namespace vnpy {
namespace {

std::string where(const char* key) {
    return std::string("field '") + key + "'";
}

// Shows the value by its repr, so the message keeps the quotes of a text and '12x' can be told
// from a number or another object.
[[noreturn]] void wrongKind(const char* key, const char* wanted, py::handle value) {
    throw VnError(where(key) + " takes " + wanted + ", not " +
                  py::str(py::repr(value)).cast<std::string>());
}

// Whole numbers arrive as ints, bools, floats without a fraction, or texts
// of digits (the submission forms write '9999').
int toInt(py::handle value, const char* key) {
    // Tested before int, because Python's bool is a subclass of int and would also pass the next
    // test.
    if (py::isinstance<py::bool_>(value)) {
        return value.cast<bool>() ? 1 : 0;
    }
    if (py::isinstance<py::int_>(value)) {
        // Read as 64 bits first, so that 3000000000 meets the range check and is reported with the
        // field's name instead of being cut to 32 bits.
        const long long v = value.cast<long long>();
        if (v < INT32_MIN || v > INT32_MAX) {
            wrongKind(key, "a 32-bit whole number", value);
        }
        return static_cast<int>(v);
    }
    if (py::isinstance<py::float_>(value)) {
        const double d = value.cast<double>();
        if (d != static_cast<double>(static_cast<long long>(d)) || d < INT32_MIN || d > INT32_MAX) {
            wrongKind(key, "a whole number", value);
        }
        return static_cast<int>(d);
    }
    if (py::isinstance<py::str>(value)) {
        const VnString text = toVn(value, key);
        if (text.isinteger()) {
            // strtoll reports an overflow through errno and does not reset it on success, so an
            // old value has to be cleared first. The form of the text was already judged by
            // isinteger(), which is why end is not looked at.
            errno = 0;
            char* end = nullptr;
            const long long v = std::strtoll(text.value(), &end, 10);
            if (errno == 0 && v >= INT32_MIN && v <= INT32_MAX) {
                return static_cast<int>(v);
            }
        }
    }
    wrongKind(key, "a whole number", value);
}

long long toSeconds(py::handle value, const char* key) {
    if (py::isinstance<py::float_>(value)) {
        return static_cast<long long>(value.cast<double>());
    }
    if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
        return value.cast<long long>();
    }
    if (py::isinstance<py::str>(value)) {
        return toInt(value, key);
    }
    wrongKind(key, "Unix seconds", value);
}

VnTime toTime(py::handle value, const char* key) {
    VnTime t;
    const long long unix = toSeconds(value, key);
    // 0 stays 0: "never" in both forms.
    if (unix != 0) {
        t.unixvalue(unix);
    }
    return t;
}

py::object fromTime(const VnTime& t) {
    // value() is the time's raw count and unixvalue() its Unix form. An unset time is recognised
    // by the raw 0 and given as 0 without conversion, the counterpart of the test in toTime.
    return t.value() == 0 ? py::int_(0) : py::int_(t.unixvalue());
}

// A number is taken as the status code as it stands. A text is looked up by name, and there kNone
// can mean two things: the name is unknown, or it is the name of kNone itself. Comparing with that
// name tells them apart, so only the first case raises.
VnStatus toStatus(py::handle value, const char* key) {
    if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
        return VnStatus(value.cast<int>());
    }
    const VnString name = toVn(value, key);
    const int code = VnStatus::code(name);
    if (code == VnStatus::kNone && std::string(name.value()) != VnStatus::name(VnStatus::kNone)) {
        throw VnError(where(key) + " names no status: '" + name.value() + "'");
    }
    return VnStatus(code);
}

// Builds a plain dictionary with one count per status. There is no way back: Form<VnStatusTally>
// has no fromPython, so these keys are skipped when a record is read from Python.
py::dict tallyToPython(const VnStatusTally& t) {
    py::dict d;
    d["complete"] = t.complete();
    d["failed"] = t.failed();
    d["killed"] = t.killed();
    d["blocked"] = t.blocked();
    d["waiting"] = t.waiting();
    d["suspended"] = t.suspended();
    d["pending"] = t.pending();
    d["running"] = t.running();
    d["unknown"] = t.unknown();
    d["warning"] = t.warning();
    d["badlogin"] = t.badlogin();
    return d;
}

// ---- the package: hash nodes are dictionaries, arrays lists, scalars texts ----

py::object packageToPython(const VnPackage& node) {
    switch (node.objtype()) {
        case VnPackage::kHash: {
            py::dict d;
            for (int i = 0; i < node.length(); ++i) {
                const VnPackage* child = node.get(i);
                if (child != nullptr) {
                    d[toPython(child->name())] = packageToPython(*child);
                }
            }
            // d is a py::dict but the function returns py::object, so the move passes the
            // reference on without making another one.
            return std::move(d);
        }
        case VnPackage::kArray: {
            py::list l;
            for (int i = 0; i < node.length(); ++i) {
                const VnPackage* child = node.get(i);
                if (child != nullptr) {
                    l.append(packageToPython(*child));
                }
            }
            return std::move(l);
        }
        default:
            return toPython(node.value());
    }
}

// Python's deepest structures stop well before the package reader's own
// bound, so a self-containing list raises instead of recursing for ever.
constexpr int kMaxPackageDepth = 48;

// Fills node in place: a container pushes one child per element, and anything else sets the node's
// text. {"a": [1, True]} gives a child named a with two unnamed children, both with the text "1".
// An empty container pushes nothing and leaves the node as constructed. The caller starts with
// depth 0, so depth 48 is still accepted and 49 raises.
void packageFromPython(py::handle value, VnPackage& node, int depth) {
    if (depth > kMaxPackageDepth) {
        throw VnError("field 'package' nests too deeply");
    }
    if (py::isinstance<py::dict>(value)) {
        for (auto item : py::reinterpret_borrow<py::dict>(value)) {
            // Each child is completed before it is pushed. If its content raises, the unique_ptr
            // frees it and node never holds a half-built child.
            std::unique_ptr<VnPackage> child(new VnPackage());
            child->name(toVn(item.first, "package"));
            packageFromPython(item.second, *child, depth + 1);
            node.push(child.release());
        }
    } else if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        for (auto item : value) {
            std::unique_ptr<VnPackage> child(new VnPackage());
            packageFromPython(item, *child, depth + 1);
            node.push(child.release());
        }
    } else if (value.is_none()) {
        // None becomes an empty text here, unlike at the top level of a record, where
        // recordFromPython takes it as "not given".
        node.value(VnString());
    } else if (py::isinstance<py::bool_>(value)) {
        // Handled here because toVn would write a bool as "True" or "False".
        node.value(VnString(value.cast<bool>() ? "1" : "0"));
    } else {
        node.value(toVn(value, "package"));
    }
}

// ---- a member's Python form, by the member's type ----

py::dict recordToPython(const VnPack& record, RecordKind kind, const py::object& cls);
void recordFromPython(py::handle value, VnPack& record, RecordKind kind, const char* what);

void subjobFromPython(py::handle value, VnSubjob& subjob) {
    recordFromPython(value, subjob, RecordKind::kSubjob, "subjob");
}

void callbackFromPython(py::handle value, VnCallback& callback) {
    recordFromPython(value, callback, RecordKind::kCallback, "callback");
}

// The record type cannot be deduced from the list and is named by the caller. Null entries are
// skipped, so the result can be shorter than the list's length().
template <typename Record, typename List, typename Convert>
py::list listToPython(const List& list, Convert convert) {
    py::list out;
    for (int i = 0; i < list.length(); ++i) {
        Record* r = list.get(i);
        if (r != nullptr) {
            out.append(convert(*r));
        }
    }
    return out;
}

// Replaces the content of the list. Nothing is cleared until the value is known to be a list or
// tuple, so a value of the wrong kind leaves the old entries in place. If a single element raises
// later, those before it are already in the list and the unique_ptr frees the one being read.
template <typename Record, typename List, typename Read>
void listFromPython(py::handle value, const char* key, List& list, Read read) {
    if (!py::isinstance<py::list>(value) && !py::isinstance<py::tuple>(value)) {
        wrongKind(key, "a list", value);
    }
    list.clear();
    for (auto item : value) {
        std::unique_ptr<Record> r(new Record());
        read(item, *r);
        list.push(r.release());
    }
}

// A job's children are jobs; their depth is bounded like the package's.
thread_local int childDepth = 0;

// Form<T>::toPython gives a member of type T as Python sees it; fromPython,
// where the type has it, sets the member from a Python value (the others,
// such as the farm's tallies and a worker's state, are the farm's own and
// never written from Python).
template <typename T>
struct Form;

template <>
struct Form<int> {
    static py::object toPython(int v) { return py::int_(v); }
    static void fromPython(int& m, py::handle v, const char* k) { m = toInt(v, k); }
};

template <>
struct Form<VnString> {
    static py::object toPython(const VnString& v) { return vnpy::toPython(v); }
    static void fromPython(VnString& m, py::handle v, const char* k) {
        const VnString text = toVn(v, k);
        m = text;
    }
};

template <>
struct Form<VnTime> {
    static py::object toPython(const VnTime& v) { return fromTime(v); }
    static void fromPython(VnTime& m, py::handle v, const char* k) { m = toTime(v, k); }
};

template <>
struct Form<VnStatus> {
    static py::object toPython(const VnStatus& v) { return vnpy::toPython(v.value()); }
    static void fromPython(VnStatus& m, py::handle v, const char* k) { m = toStatus(v, k); }
};

template <>
struct Form<VnState> {
    static py::object toPython(const VnState& v) { return vnpy::toPython(v.value()); }
};

template <>
struct Form<VnAddress> {
    static py::object toPython(const VnAddress& v) { return vnpy::toPython(v.stringvalue()); }
    static void fromPython(VnAddress& m, py::handle v, const char* k) { m = VnAddress(toVn(v, k)); }
};

template <>
struct Form<VnMacAddress> {
    static py::object toPython(const VnMacAddress& v) { return vnpy::toPython(v.value()); }
    static void fromPython(VnMacAddress& m, py::handle v, const char* k) {
        m = VnMacAddress(toVn(v, k));
    }
};

template <>
struct Form<VnStatusTally> {
    static py::object toPython(const VnStatusTally& v) { return tallyToPython(v); }
};

template <>
struct Form<VnEnv> {
    static py::object toPython(const VnEnv& env) {
        py::dict d;
        for (int i = 0; i < env.keys().length(); ++i) {
            const VnString* key = env.keys().get(i);
            if (key != nullptr) {
                d[vnpy::toPython(*key)] = vnpy::toPython(env.value(*key));
            }
        }
        return std::move(d);
    }
    // Collects the variables in a new VnEnv and assigns it at the end. Variables that m held
    // before are therefore replaced, not merged, and a bad name or value raises while m is still
    // unchanged.
    static void fromPython(VnEnv& m, py::handle v, const char* k) {
        if (!py::isinstance<py::dict>(v)) {
            wrongKind(k, "a dictionary", v);
        }
        VnEnv env;
        for (auto item : py::reinterpret_borrow<py::dict>(v)) {
            env.set(toVn(item.first, k), toVn(item.second, k));
        }
        m = env;
    }
};

// A list of records: a list of their dictionaries.
template <typename List, typename Record, py::dict (*To)(Record&),
          void (*From)(py::handle, Record&)>
struct ListForm {
    // To and From are template arguments, so a list type needs no more than a base class naming
    // its record type and two functions.
    static py::object toPython(const List& l) { return listToPython<Record>(l, To); }
    static void fromPython(List& m, py::handle v, const char* k) {
        listFromPython<Record>(v, k, m, From);
    }
};

// workFromPython also takes a bare name, so a job's 'agenda' may be given as ["1", "2"] as well as
// a list of dictionaries.
template <>
struct Form<VnWorkList> : ListForm<VnWorkList, VnWork, workToPython, workFromPython> {};
template <>
struct Form<VnSubjobList> : ListForm<VnSubjobList, VnSubjob, subjobToPython, subjobFromPython> {};
template <>
struct Form<VnCallbackList>
    : ListForm<VnCallbackList, VnCallback, callbackToPython, callbackFromPython> {};

template <>
struct Form<VnJobList> {
    static py::object toPython(const VnJobList& l) {
        return listToPython<VnJob>(l, [](VnJob& c) { return jobToPython(c, JobParts()); });
    }
    static void fromPython(VnJobList& m, py::handle v, const char* k) {
        // Tested before the increment: the first level of children sees 0, the 48th sees 47 and
        // passes, the 49th sees 48 and raises. A job that contains itself among its children ends
        // here too.
        if (childDepth >= kMaxPackageDepth) {
            throw VnError(where(k) + " nests too deeply");
        }
        ++childDepth;
        // The counter has to come down on an error as well. The thread goes on after the
        // exception, and each failed job would otherwise leave fewer levels for the next one.
        try {
            listFromPython<VnJob>(v, k, m, jobFromPython);
        } catch (...) {
            --childDepth;
            throw;
        }
        --childDepth;
    }
};

// Tells whether Form<T> has a fromPython. The second specialisation applies only if the call in
// its decltype compiles, and since fromPython returns void it then matches the default argument.
// VnState and VnStatusTally have none and stay false, which keeps their fields from being written.
template <typename T, typename = void>
struct Writable : std::false_type {};
template <typename T>
struct Writable<T, decltype(Form<T>::fromPython(std::declval<T&>(), py::handle(), ""))>
    : std::true_type {};

// The member types a field may have here, tried in turn by the field's type.
template <typename... T>
struct Forms {
    // A type is recognised by the address of its tag object, so no names are compared. The fold
    // over || stops at the first type that matches.
    static bool known(const VnFieldDesc& f) {
        return ((f.typeTag == &vn_field::TypeTag<T>::tag) || ...);
    }
    // readAs answers true once it has converted the member, which ends the fold. If none of the
    // listed types fits, out stays an empty object, and readKey turns that into None.
    static py::object read(const VnFieldDesc& f, const VnPack& record) {
        py::object out;
        (readAs<T>(f, record, out) || ...);
        return out;
    }
    static bool writable(const VnFieldDesc& f) {
        return ((Writable<T>::value && f.typeTag == &vn_field::TypeTag<T>::tag) || ...);
    }
    // Does nothing if no type matches or the matching one has no fromPython. recordFromPython asks
    // writable() beforehand and skips such keys.
    static void write(const VnFieldDesc& f, VnPack& record, py::handle v, const char* key) {
        (writeAs<T>(f, record, v, key) || ...);
    }

private:
    template <typename U>
    static bool readAs(const VnFieldDesc& f, const VnPack& record, py::object& out) {
        // get<U>() is both the access and the type test: a null pointer says that the field is not
        // a U, and the fold goes on to the next type.
        const U* m = f.get<U>(record);
        if (m == nullptr) {
            return false;
        }
        out = Form<U>::toPython(*m);
        return true;
    }
    template <typename U>
    static bool writeAs(const VnFieldDesc& f, VnPack& record, py::handle v, const char* key) {
        // Without if constexpr, the call to fromPython would have to compile for every listed
        // type, including those that have none. The tag is compared before set<U>() is called, so
        // the pointer is only asked for with the field's own type.
        if constexpr (Writable<U>::value) {
            if (f.typeTag == &vn_field::TypeTag<U>::tag) {
                Form<U>::fromPython(*f.set<U>(record), v, key);
                return true;
            }
        }
        return false;
    }
};

using MemberForms =
    Forms<int, VnString, VnTime, VnStatus, VnState, VnAddress, VnMacAddress, VnStatusTally, VnEnv,
          VnWorkList, VnSubjobList, VnCallbackList, VnJobList>;

// ---- the keys of each record's dictionary ----

// One key of a record's dictionary. It reads and writes the field of the
// record's table named by field, in that member's form (see Form above),
// unless get or set give a form of its own; a key without a field reads a
// member that stays in this process (no wire field), through get and set.
struct Key {
    const char* key;
    const char* field = nullptr;
    // Not put into the record's dictionary (taken from one only).
    bool unread = false;
    py::object (*get)(const VnPack& record, const VnFieldDesc* field) = nullptr;
    void (*set)(VnPack& record, const VnFieldDesc* field, py::handle value,
                const char* key) = nullptr;
    // The table's row of field, found once.
    const VnFieldDesc* row = nullptr;

    // Like reads() and writes(), this returns a changed copy, so that a row can be built by
    // chaining inside the initializer lists below.
    Key notRead() const {
        Key k = *this;
        k.unread = true;
        return k;
    }
    Key reads(py::object (*fn)(const VnPack&, const VnFieldDesc*)) const {
        Key k = *this;
        k.get = fn;
        return k;
    }
    Key writes(void (*fn)(VnPack&, const VnFieldDesc*, py::handle, const char*)) const {
        Key k = *this;
        k.set = fn;
        return k;
    }
    // Whether a value of this key goes into the record.
    bool writable() const {
        // A set function of its own is enough, even without a table row. Otherwise the type of the
        // row's member decides.
        return set != nullptr || (row != nullptr && MemberForms::writable(*row));
    }
};

// The key of the table's field of the same name.
Key same(const char* key) {
    Key k;
    k.key = key;
    k.field = key;
    return k;
}

// A key named differently from its field (the farm's XML names separate
// words, the dictionaries never have).
Key named(const char* key, const char* field) {
    Key k;
    k.key = key;
    k.field = field;
    return k;
}

// A key of a member without a wire field.
Key local(const char* key, py::object (*get)(const VnPack&, const VnFieldDesc*),
          void (*set)(VnPack&, const VnFieldDesc*, py::handle, const char*) = nullptr) {
    Key k;
    k.key = key;
    k.get = get;
    k.set = set;
    return k;
}

// Looks up the table row of each key once, when the list is built. A field name that the table
// does not have leaves row null: without a get of its own the key then reads as None, and without
// a set it is not written. Keys made by local() have no field and rely on their functions alone.
std::vector<Key> resolved(const VnFieldTable& table, std::initializer_list<Key> keys) {
    std::vector<Key> out(keys);
    for (Key& k : out) {
        if (k.field != nullptr) {
            k.row = table.byName(k.field);
        }
    }
    return out;
}

// Gives 0 if the row is missing or the field is not an int, so the flag functions can use the
// result without a test of their own.
int intOf(const VnPack& record, const VnFieldDesc* field) {
    const int* v = field != nullptr ? field->get<int>(record) : nullptr;
    return v != nullptr ? *v : 0;
}

// The counterpart of intOf: with a missing row or a field of another type it changes nothing.
void setInt(VnPack& record, const VnFieldDesc* field, int v) {
    int* m = field != nullptr ? field->set<int>(record) : nullptr;
    if (m != nullptr) {
        *m = v;
    }
}

// The flags as the farm's flag names ("grid,elite"), both ways.
template <VnString (*Names)(int), int (*Bits)(const VnString&)>
py::object flagNames(const VnPack& record, const VnFieldDesc* flags) {
    return toPython(Names(intOf(record, flags)));
}
template <VnString (*Names)(int), int (*Bits)(const VnString&)>
void flagBits(VnPack& record, const VnFieldDesc* flags, py::handle v, const char* k) {
    // Stores the result of Bits as the whole value, so bits set earlier through the 'flags' key
    // are replaced, not added to.
    setInt(record, flags, Bits(toVn(v, k)));
}

// Built at the first call and never changed afterwards, as are the other key lists. This matters
// because keyNamed returns pointers into the lists and a KeyCut stores positions in them. C++
// makes the initialisation of such a local static safe between threads.
const std::vector<Key>& workKeys() {
    static const std::vector<Key> keys =
        resolved(VnWork::fields(), {
                                       same("name"),
                                       named("subid", "sub_id"),
                                       same("host"),
                                       same("status"),
                                       same("address"),
                                       same("pid"),
                                       same("data"),
                                       same("id"),
                                       same("result"),
                                       same("retry"),
                                       same("retrydelay"),
                                       same("count"),
                                       same("dependency"),
                                       same("percent"),
                                       named("lastupdate", "last_update"),
                                       same("seq"),
                                       named("timestart", "time_start"),
                                       named("timecomplete", "time_complete"),
                                       named("macaddress", "mac_address"),
                                       named("timecumulative", "time_cumulative"),
                                   });
    return keys;
}

const std::vector<Key>& subjobKeys() {
    static const std::vector<Key> keys =
        resolved(VnSubjob::fields(), {
                                         same("id"),
                                         same("pid"),
                                         same("host"),
                                         same("status"),
                                         same("address"),
                                         same("data"),
                                         same("result"),
                                         named("macaddress", "mac_address"),
                                         same("retry"),
                                         same("count"),
                                         named("lastupdate", "last_update"),
                                         same("seq"),
                                         named("timestart", "time_start"),
                                         named("timecomplete", "time_complete"),
                                         same("allocations"),
                                         named("timecumulative", "time_cumulative"),
                                     });
    return keys;
}

const std::vector<Key>& callbackKeys() {
    static const std::vector<Key> keys =
        resolved(VnCallback::fields(),
                 {
                     same("id"),
                     same("pid"),
                     same("code"),
                     same("triggers"),
                     // The language by name ("vorn", "python", ...), as submission
                     // forms write it; a number is the code itself.
                     same("language")
                         .reads([](const VnPack& r, const VnFieldDesc*) -> py::object {
                             // The functions of a row receive the base class VnPack. The cast
                             // holds because this list is used for RecordKind::kCallback only, so
                             // a record of another type must never be paired with it; the casts in
                             // the job and host lists depend on the same pairing.
                             return toPython(static_cast<const VnCallback&>(r).languagestring());
                         })
                         .writes([](VnPack& r, const VnFieldDesc* f, py::handle v, const char* k) {
                             if (py::isinstance<py::int_>(v) && !py::isinstance<py::bool_>(v)) {
                                 setInt(r, f, toInt(v, k));
                             } else {
                                 static_cast<VnCallback&>(r).languagestring(toVn(v, k));
                             }
                         }),
                     named("maximum", "max"),
                     same("count"),
                     same("user"),
                     same("ready"),
                     same("lastupdate"),
                 });
    return keys;
}

// Job keys in the order a dictionary is read in (flags before flagsstring,
// data before package) and a job's dictionary is written.
const std::vector<Key>& jobKeys() {
    // 'flags' and 'flagsstring' write the same field, and so do 'data' and 'package'. If a
    // dictionary holds both keys of a pair, the row further down wins, so moving these rows
    // changes the result.
    static const std::vector<Key> keys = resolved(
        VnJob::fields(),
        {
            same("id"),
            same("pid"),
            same("pgrp"),
            same("priority"),
            same("p_agenda_priority"),
            same("p_agenda_cpus"),
            named("globalorder", "global_order"),
            named("localorder", "local_order"),
            same("flags"),
            named("flagsstring", "flags")
                .reads(flagNames<vn_job_flag_string, vn_job_flag_int>)
                .writes(flagBits<vn_job_flag_string, vn_job_flag_int>),
            same("status"),
            named("maskstatus", "mask_status"),
            named("agendastatus", "agenda_status"),
            named("subjobstatus", "subjob_status"),
            same("user"),
            same("domain"),
            // Goes to the supervisor only; never read back. The job's setter
            // keeps the text secure (wiped when dropped).
            same("password")
                .reads([](const VnPack&, const VnFieldDesc*) -> py::object { return py::str(""); })
                .writes([](VnPack& r, const VnFieldDesc*, py::handle v, const char* k) {
                    static_cast<VnJob&>(r).password(toVn(v, k));
                }),
            same("name"),
            same("label"),
            same("cluster"),
            named("timesubmit", "time_submit"),
            named("timestart", "time_start"),
            named("timecomplete", "time_complete"),
            same("eta"),
            // The raw package text is offered as the dictionary below.
            same("data").notRead(),
            named("package", "data")
                .reads([](const VnPack& r, const VnFieldDesc*) -> py::object {
                    // The tree belongs to the caller of package(); the unique_ptr frees it after
                    // the conversion, also when that throws.
                    std::unique_ptr<VnPackage> tree(static_cast<const VnJob&>(r).package());
                    py::object p = packageToPython(*tree);
                    // An empty package reads as a scalar: it is still a dictionary.
                    return py::isinstance<py::dict>(p) ? p : py::dict();
                })
                .writes([](VnPack& r, const VnFieldDesc*, py::handle v, const char* k) {
                    if (!py::isinstance<py::dict>(v)) {
                        wrongKind(k, "a dictionary", v);
                    }
                    // The whole tree is built before the job is touched, so an error deep inside
                    // the dictionary leaves the job's package as it was.
                    VnPackage tree;
                    packageFromPython(v, tree, 0);
                    static_cast<VnJob&>(r).package(tree);
                }),
            same("queue"),
            same("env"),
            // The job's setter keeps at least one.
            same("cpus").writes([](VnPack& r, const VnFieldDesc*, py::handle v, const char* k) {
                static_cast<VnJob&>(r).cpus(toInt(v, k));
            }),
            named("immediatecpus", "immediate_cpus"),
            same("todo"),
            same("prototype"),
            same("kind"),
            same("path"),
            same("reason"),
            same("account"),
            same("notes"),
            same("groups"),
            same("hosts"),
            named("omithosts", "omit_hosts"),
            named("omitgroups", "omit_groups"),
            named("hostorder", "host_order"),
            same("logpath"),
            same("restrictions"),
            same("requirements"),
            same("reservations"),
            same("dependency"),
            named("mailaddress", "mail_address"),
            named("prototypepath", "prototype_path"),
            same("range"),
            named("sourcehost", "source_host"),
            named("cpustally", "cpus_tally"),
            named("todotally", "todo_tally"),
            same("prod_show"),
            same("prod_shot"),
            same("prod_seq"),
            same("prod_client"),
            same("prod_dept"),
            same("prod_custom1"),
            same("prod_custom2"),
            same("prod_custom3"),
            same("prod_custom4"),
            same("prod_custom5"),
            same("preflights"),
            same("postflights"),
            same("agenda_preflights"),
            same("agenda_postflights"),
            named("lastupdate", "last_update"),
            same("deadline"),
            same("timeout"),
            same("agenda_timeout"),
            same("auto_migrate_count"),
            named("serverid", "server_id"),
            local(
                "subjobswaiting",
                [](const VnPack& r, const VnFieldDesc*) -> py::object {
                    return py::int_(static_cast<const VnJob&>(r).subjobswaiting());
                },
                [](VnPack& r, const VnFieldDesc*, py::handle v, const char* k) {
                    static_cast<VnJob&>(r).subjobswaiting(toInt(v, k));
                }),
            named("retrysubjob", "retry_subjob"),
            named("retrywork", "retry_work"),
            same("retrywork_delay"),
            same("max_cpus"),
            // Collections: the agenda and the instances are read by
            // jobToPython only when asked for, the callbacks and children
            // always; all are written when given.
            same("agenda").notRead(),
            same("p_agenda").notRead(),
            same("subjobs").notRead(),
            same("callbacks"),
            same("children"),
        });
    return keys;
}

// Makes a Key::get function from a getter of the host. The member pointer is a template argument,
// so each use is a plain function that fits the function pointer in Key, which a lambda with
// captures would not. T must be the getter's exact return type and needs a Form.
template <typename Host, typename T, T (Host::*Get)() const>
py::object hostLocal(const VnPack& r, const VnFieldDesc*) {
    return Form<T>::toPython((static_cast<const Host&>(r).*Get)());
}

const std::vector<Key>& hostKeys() {
    static const std::vector<Key> keys = resolved(
        VnHost::fields(), {
                              same("name"),
                              same("cluster"),
                              same("description"),
                              same("state"),
                              same("resources"),
                              same("restrictions"),
                              same("stats"),
                              same("reason"),
                              same("properties"),
                              same("groups"),
                              same("locks"),
                              same("address"),
                              named("macaddress", "mac_address"),
                              // Kept by this process (see VnHost), as is the version below,
                              // which follows from the properties.
                              local("recontact", hostLocal<VnHost, int, &VnHost::recontact>),
                              local("requeue", hostLocal<VnHost, int, &VnHost::requeue>),
                              same("flags"),
                              named("flagsstring", "flags")
                                  .reads(flagNames<vn_worker_flag_string, vn_worker_flag_int>),
                              named("jobtypes", "job_types"),
                              named("lastupdate", "last_update"),
                              local("version", hostLocal<VnHost, VnString, &VnHost::version>),
                              local("majorver", hostLocal<VnHost, int, &VnHost::majorver>),
                              local("minorver", hostLocal<VnHost, int, &VnHost::minorver>),
                              local("pointver", hostLocal<VnHost, int, &VnHost::pointver>),
                              local("patchver", hostLocal<VnHost, VnString, &VnHost::patchver>),
                              same("subjobs"),
                          });
    return keys;
}

// There is no default case, so a compiler can warn when a kind is added to the enum but not here.
// kCallback breaks out to the last return, which also gives the function a value on every path.
const std::vector<Key>& keysOf(RecordKind kind) {
    switch (kind) {
        case RecordKind::kJob:
            return jobKeys();
        case RecordKind::kHost:
            return hostKeys();
        case RecordKind::kWork:
            return workKeys();
        case RecordKind::kSubjob:
            return subjobKeys();
        case RecordKind::kCallback:
            break;
    }
    return callbackKeys();
}

const VnFieldTable& tableOf(RecordKind kind) {
    switch (kind) {
        case RecordKind::kJob:
            return VnJob::fields();
        case RecordKind::kHost:
            return VnHost::fields();
        case RecordKind::kWork:
            return VnWork::fields();
        case RecordKind::kSubjob:
            return VnSubjob::fields();
        case RecordKind::kCallback:
            break;
    }
    return VnCallback::fields();
}

// A row's own get goes before the form of its member, so 'flagsstring' gives names although its
// field is an int. An empty object is not a value that a dictionary can store, so it is replaced
// by None.
py::object readKey(const VnPack& record, const Key& k) {
    py::object v;
    if (k.get != nullptr) {
        v = k.get(record, k.row);
    } else if (k.row != nullptr) {
        v = MemberForms::read(*k.row, record);
    }
    return v ? v : py::none();
}

// As in readKey, the row's own function comes first. 'cpus' shows why: it has a table row, but
// writing the member directly would bypass the job's setter and the minimum it keeps.
void writeKey(VnPack& record, const Key& k, py::handle v) {
    if (k.set != nullptr) {
        k.set(record, k.row, v, k.key);
    } else if (k.row != nullptr) {
        MemberForms::write(*k.row, record, v, k.key);
    }
}

// Returns null for an unknown name, which recordFromPython uses as its test. The pointer stays
// valid because the lists are static.
const Key* keyNamed(RecordKind kind, const char* name) {
    for (const Key& k : keysOf(kind)) {
        if (std::strcmp(k.key, name) == 0) {
            return &k;
        }
    }
    return nullptr;
}

// Works in two passes. The first looks at the names only, so a misspelt key raises before a member
// has been changed. The second converts and writes, and a value of the wrong kind raises there
// with the keys before it already written.
void recordFromPython(py::handle value, VnPack& record, RecordKind kind, const char* what) {
    if (!py::isinstance<py::dict>(value)) {
        throw VnError(std::string("a ") + what + " is a dictionary, not " +
                      py::str(py::repr(value)).cast<std::string>());
    }
    const std::vector<Key>& keys = keysOf(kind);
    const py::dict d = py::reinterpret_borrow<py::dict>(value);
    for (auto item : d) {
        const std::string key = py::str(item.first).cast<std::string>();
        // A key that exists but cannot be written passes this test and is skipped in the next
        // loop. A dictionary that came from the farm thus does not raise over the keys that are
        // the farm's own.
        if (keyNamed(kind, key.c_str()) == nullptr) {
            throw VnError(std::string("a ") + what + " has no field '" + key + "'");
        }
    }
    // Key order, not the dictionary's: flags before flagsstring, data
    // before package.
    for (const Key& k : keys) {
        if (!d.contains(k.key) || !k.writable()) {
            continue;
        }
        py::object v = d[k.key];
        // None means "not given" and leaves the member as it is. readKey also produces None for
        // keys without a value, so these can be passed back without effect.
        if (v.is_none()) {
            continue;
        }
        writeKey(record, k, v);
    }
}

py::dict recordToPython(const VnPack& record, RecordKind kind, const py::object& cls) {
    // cls() creates the Python subclass, for example vn.Job. py::dict keeps that very object,
    // since an instance of a subclass counts as a dictionary, and so the methods of the class
    // remain available to the caller.
    py::dict d = cls();
    for (const Key& k : keysOf(kind)) {
        if (!k.unread) {
            d[k.key] = readKey(record, k);
        }
    }
    return d;
}

}  // namespace

// One shared instance that the module fills on loading. It is not a plain static object, because
// its destructor would release Python references at process exit, when the interpreter may already
// be gone.
RecordClasses& recordClasses() {
    static RecordClasses* classes = new RecordClasses();  // lives as long as the interpreter
    return *classes;
}

py::str toPython(const VnString& text) {
    // With "replace", bytes that are not valid UTF-8 turn into the replacement character U+FFFD.
    // One badly encoded name therefore does not make a whole list of records fail.
    PyObject* s = PyUnicode_DecodeUTF8(text.value(), text.length(), "replace");
    if (s == nullptr) {
        throw py::error_already_set();
    }
    // The decoder returned a new reference, so it is taken over and not counted again.
    return py::reinterpret_steal<py::str>(s);
}

// Accepts str, bool, int and float. Anything else, None included, raises with the name of the key,
// so callers that allow None must test for it first. Other code here relies on these texts, for
// instance packageFromPython for its scalars.
VnString toVn(py::handle value, const char* key) {
    if (py::isinstance<py::str>(value)) {
        Py_ssize_t n = 0;
        const char* bytes = PyUnicode_AsUTF8AndSize(value.ptr(), &n);
        if (bytes == nullptr) {
            // Python has already set an error here, for example for a lone surrogate that UTF-8
            // cannot encode, and it is passed on unchanged.
            throw py::error_already_set();
        }
        // The bytes belong to the Python text and live only as long as it does, so they are
        // copied. The length comes from Python, not from a search for the end.
        VnString out;
        out.copy(bytes, static_cast<int>(n));
        return out;
    }
    if (py::isinstance<py::bool_>(value)) {
        return VnString(value.cast<bool>() ? "True" : "False");
    }
    if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value)) {
        // Python's own str() does the formatting, so 5 gives "5" and 1.0 gives "1.0", as a script
        // would print them.
        return VnString(py::str(value).cast<std::string>().c_str());
    }
    wrongKind(key, "a text", value);
}

py::dict workToPython(VnWork& work) {
    return recordToPython(work, RecordKind::kWork, recordClasses().work);
}

py::dict subjobToPython(VnSubjob& subjob) {
    return recordToPython(subjob, RecordKind::kSubjob, recordClasses().subjob);
}

py::dict callbackToPython(VnCallback& callback) {
    return recordToPython(callback, RecordKind::kCallback, recordClasses().callback);
}

// Collects two lists in step: keys holds positions in keysOf(kind) for building the dictionaries,
// and fields the field names to ask the farm for. For a job with ["flagsstring", "flags"], keys
// gets the positions of id, flagsstring and flags, while fields gets the field that the last two
// share only once.
KeyCut keyCut(RecordKind kind, py::handle keys) {
    const std::vector<Key>& all = keysOf(kind);
    const char* what = kind == RecordKind::kJob ? "job" : "worker";
    KeyCut cut;
    cut.kind = kind;
    auto add = [&](const std::string& name) {
        for (size_t i = 0; i < all.size(); ++i) {
            const Key& k = all[i];
            // An unread key such as 'agenda' or 'data' never matches, so naming it in fields
            // raises. jobinfo has separate arguments for the agenda and the subjobs.
            if (k.unread || name != k.key) {
                continue;
            }
            if (std::find(cut.keys.begin(), cut.keys.end(), i) == cut.keys.end()) {
                cut.keys.push_back(i);
                // Keys kept by this process come from no field of the farm's.
                if (k.row != nullptr && std::find(cut.fields.begin(), cut.fields.end(),
                                                  k.row->xml) == cut.fields.end()) {
                    cut.fields.emplace_back(k.row->xml);
                }
            }
            return;
        }
        throw VnError(std::string("a ") + what + " has no field '" + name + "' to ask for");
    };
    // The identity goes in first, asked for or not. jobinfo and hostinfo need it in the reply to
    // match the records with the ids or names requested. Naming it again in fields adds nothing,
    // as repeated names are dropped above.
    add(kind == RecordKind::kJob ? "id" : "name");
    std::vector<py::object> names;
    // A single text is one name: fields="status" means the same as fields=["status"].
    if (py::isinstance<py::str>(keys)) {
        names.push_back(py::reinterpret_borrow<py::object>(keys));
    } else if (py::isinstance<py::list>(keys) || py::isinstance<py::tuple>(keys)) {
        for (auto item : keys) {
            names.push_back(py::reinterpret_borrow<py::object>(item));
        }
    } else {
        throw VnError("fields is a list of field names, not " +
                      py::str(py::repr(keys)).cast<std::string>());
    }
    for (const py::object& name : names) {
        if (!py::isinstance<py::str>(name)) {
            throw VnError("a field name is a text, not " +
                          py::str(py::repr(name)).cast<std::string>());
        }
        add(name.cast<std::string>());
    }
    return cut;
}

namespace {

// The positions in cut.keys are valid only for the list of cut.kind, so the cut must have been
// made for the kind of record given here. The keys appear in the order in which they were asked
// for, after the identity.
py::dict cutToPython(const VnPack& record, const KeyCut& cut, const py::object& cls) {
    const std::vector<Key>& all = keysOf(cut.kind);
    py::dict d = cls();
    for (size_t i : cut.keys) {
        d[all[i].key] = readKey(record, all[i]);
    }
    return d;
}

}  // namespace

py::dict hostToPython(VnHost& host, const KeyCut* cut) {
    if (cut != nullptr) {
        return cutToPython(host, *cut, recordClasses().host);
    }
    return recordToPython(host, RecordKind::kHost, recordClasses().host);
}

py::dict jobToPython(VnJob& job, const JobParts& parts, const KeyCut* cut) {
    py::dict d = cut != nullptr ? cutToPython(job, *cut, recordClasses().job)
                                : recordToPython(job, RecordKind::kJob, recordClasses().job);
    // Both parts are marked as not read in jobKeys(), so neither a whole record nor a cut brings
    // them in, and they are added here on request. The lookup cannot give null, since both names
    // are rows of that list. A part not requested leaves no key at all, which is what the module's
    // agenda() and subjobs() methods test for.
    if (parts.agenda) {
        d["agenda"] = readKey(job, *keyNamed(RecordKind::kJob, "agenda"));
    }
    if (parts.subjobs) {
        d["subjobs"] = readKey(job, *keyNamed(RecordKind::kJob, "subjobs"));
    }
    return d;
}

py::dict accessToPython(const VnAccess& access) {
    py::dict d;
    auto names = [](int bits) {
        py::list l;
        if (bits == 0) {
            return l;
        }
        const VnString text = vn_permission_flag_string(bits);
        std::string all(text.value());
        size_t at = 0;
        // Splits at the commas and drops empty pieces. For "a,b" the position goes from 0 to 2 to
        // 4: the first round takes "a", the second finds no further comma and takes "b" up to the
        // end at 3, and 4 ends the loop.
        while (at <= all.size()) {
            size_t comma = all.find(',', at);
            if (comma == std::string::npos) {
                comma = all.size();
            }
            if (comma > at) {
                l.append(py::str(all.substr(at, comma - at)));
            }
            at = comma + 1;
        }
        return l;
    };
    for (int i = 0; i < access.groupaccess().length(); ++i) {
        const VnGroupAccess* g = access.groupaccess().get(i);
        if (g != nullptr) {
            d[toPython(g->name())] = names(g->access());
        }
    }
    // Set after the groups, so this key always holds the user's own permissions, whatever the
    // groups are called.
    d["permissions"] = names(access.access());
    return d;
}

void jobFromPython(py::handle dict, VnJob& job) {
    recordFromPython(dict, job, RecordKind::kJob, "job");
}

void workFromPython(py::handle value, VnWork& work) {
    // A bare text or number is short for a work item with that name: "7" and 7 both give the name
    // "7", and the other members keep their values. Anything else has to be a dictionary with the
    // keys of workKeys().
    if (py::isinstance<py::str>(value) || py::isinstance<py::int_>(value)) {
        work.name(toVn(value, "agenda"));
        return;
    }
    recordFromPython(value, work, RecordKind::kWork, "work item");
}

// Lists every row, including those that are not read back such as 'agenda' and 'data', because
// recordFromPython accepts each of these names.
py::list jobFieldNames() {
    py::list l;
    for (const Key& k : jobKeys()) {
        l.append(py::str(k.key));
    }
    return l;
}

// Reports how each key is bound to its record. A field name missing from the table shows as found
// being false, and a member type without a Form as converts being false; in a dictionary both
// would only show as a value of None.
std::vector<KeySource> keySources(RecordKind kind) {
    std::vector<KeySource> out;
    for (const Key& k : keysOf(kind)) {
        KeySource s;
        s.key = k.key;
        s.field = k.field != nullptr ? k.field : "";
        // The null test comes first for a reason: keys made by local() have neither row nor field,
        // and byName must not be called with a null name.
        s.found = k.row != nullptr && k.row == tableOf(kind).byName(k.field);
        s.converts = k.get != nullptr || (k.row != nullptr && MemberForms::known(*k.row));
        s.read = !k.unread;
        s.written = k.writable();
        out.push_back(s);
    }
    return out;
}

}  // namespace vnpy
