#pragma once

#include "core/VnBase.h"
#include "core/VnString.h"

class VnPackObj;
class VnFieldTable;
class VnInflateWindow;
struct VnFieldDesc;
enum class VnFieldAccess;

// The memory one decoded message may take, relative to its bytes. The
// outermost unpack() of a thread opens a budget for the bytes it was given;
// every list element made while decoding is charged against it. A reply
// built to make a little input fan out into millions of blank records runs
// out of budget: decoding stops there and unpack() reports the message as
// cut (a failure, never a success with invented records).
class VnDecodeBudget {
public:
    // Bytes of memory allowed per byte of input, and on top of that.
    static constexpr long long kPerByte = 8;
    static constexpr long long kBase = 64LL * 1024 * 1024;

    explicit VnDecodeBudget(long long inputBytes);
    ~VnDecodeBudget();
    VnDecodeBudget(const VnDecodeBudget&) = delete;
    VnDecodeBudget& operator=(const VnDecodeBudget&) = delete;

    bool cut() const { return cut_; }
    // Charges the open budget of this thread (none open: always true).
    // False once it is spent; the budget is then marked cut.
    static bool charge(long long bytes);
    // Marks the open budget cut (an allocation failed while decoding).
    static void markCut();
    // True when this thread has a budget open.
    static bool open();
    // Whether a broken record should be traced: the first few of each
    // message are, so a flood of broken records cannot flood the log.
    static bool traceBreak();

private:
    long long left_;
    bool cut_ = false;
    int breaks_ = 0;
    VnDecodeBudget* outer_;
};

// Base of every serialisable farm object. A record names its type code and
// XML element name and writes/reads its members as tagged fields:
//
//   encode():    one store(id, member) per member
//   decode():    one restore(id, member) per member; called once for every
//                field of the stream, so it must ignore fields not its own
//   encodeXML(): one storeXML(name, member) per member
//   decodeXML(): one restoreXML(name, member) per member
//
// Binary stream: int32 header 1, then fields (16-bit id, 16-bit type, value),
// all big-endian. Field types: 1 int32, 2 char, 3 string (int32 length +
// bytes), 4 object (int32 type code, int32 length, the object's fields),
// 5 float (IEEE bits), 6 unsigned char, 7 int64.
//
// Reading never goes past the caller's bytes: a short value, a negative or
// oversized length, or a nested object of the wrong type code ends the
// decoding of that stream (fields decoded so far stay). Nesting deeper than
// kMaxDepth objects is treated the same way, so a peer cannot exhaust the
// stack. Objects are not shared between threads while packing or unpacking.
//
// A record carries no reading or writing state of its own beyond the
// pointer to its output buffer: the reading position lives on the stack of
// the decoder that is walking the bytes (the thread knows which record it
// is reading), and the output buffer is made when the record is first
// written. Decoded lists of thousands of records stay close to the size of
// their members.
class VnPack : public VnBase {
public:
    enum { kType = 71 };
    enum FieldType {
        kInt = 1,
        kChar = 2,
        kString = 3,
        kObject = 4,
        kFloat = 5,
        kUChar = 6,
        kLongLong = 7,
    };
    // Deepest nesting of objects that the binary and XML readers accept.
    static constexpr int kMaxDepth = 64;

    VnPack() = default;
    // Copies start with a fresh pack state: buffers are never shared.
    VnPack(const VnPack& other);
    VnPack& operator=(const VnPack& other);
    ~VnPack() override;

    int type() const override { return kType; }
    // The binary and XML forms. By default they walk fieldTable(), so a
    // record with a field table defines only what it writes or reads beyond
    // it; a record without one defines all four.
    virtual void encode();
    virtual void decode();
    virtual VnString typeXML() const { return VnString("pack"); }
    virtual void encodeXML();
    virtual void decodeXML();
    // The record's one table of fields, when it declares one (see
    // VnFieldTable.h): then its binary form is read by one loop over the
    // table instead of a decode() call per field.
    virtual const VnFieldTable* fieldTable() const { return nullptr; }
    // A message is about to read this record as its content (VnMessage):
    // what was taken from an earlier content of the same message is no
    // longer the answer. Nothing by default.
    virtual void beginContent() {}

    // ---- binary writing ----
    void store(short id, int v);
    void store(short id, char v);
    void store(short id, const VnString& v);
    void store(short id, const char* v);
    void store(short id, VnPack& obj);
    void store(short id, float v);
    void store(short id, unsigned char v);
    void store(short id, long long v);

    // ---- binary reading (only when the current field has this id and type) ----
    void restore(short id, int& v);
    void restore(short id, char& v);
    void restore(short id, VnString& v);
    void restore(short id, VnPack& obj);
    void restore(short id, float& v);
    void restore(short id, unsigned char& v);
    void restore(short id, long long& v);
    void trashObj(short id);
    // restore(id, obj) for a list element: true only when the nested object
    // took at least one field of its own (an element made of nothing is not
    // worth keeping).
    bool restoreElement(short id, VnPack& obj);

    // ---- whole objects ----
    void pack();
    const char* packContents() const { return wr_ ? wr_->out : nullptr; }
    int packSize() const { return wr_ ? wr_->used : 0; }
    // 0 success, 1 fewer than 4 bytes, 2 only the header, 3 header not 1,
    // 4 cut: decoding ran out of memory or of its budget (see
    // VnDecodeBudget); the fields read so far stay. 5 broken: the bytes of
    // a reply inflated as it is read broke off (VnInflateWindow); the
    // fields read so far stay.
    enum { kUnpackCut = 4, kUnpackBroken = 5 };
    int unpack(const char* data, int n);
    // The same from a reply that is inflated as it is read: the bytes are
    // asked of the window as the fields are read, and the memory of the
    // records of the message's content list is given back behind them.
    // The window is judged (finish()) by the caller afterwards.
    int unpack(VnInflateWindow& window);
    int archive(const VnString& path);
    int recover(const VnString& path);
    void _debug_print() const;
    // Frees the output buffer.
    void _clear();
    // Moves the texts of the record's own string members (its table's rows,
    // lazily made ones only when made; secrets and empty members that
    // never had a buffer stay as they are) into one block of the record's
    // exact size, as a decoded record holds them: for records that are kept
    // long and read far more often than changed. A member changed later
    // takes a buffer of its own again. Does nothing for a record without a
    // table or one that holds a block already (a decoded one).
    void packTexts();

    // ---- XML form ----
    void packXML();
    // 0 success, 1 no version element, 3 version not 1, 4 not well-formed
    // (or nested too deeply), 5 no parser or no root node.
    int unpackXML(const char* data, int n);
    int archiveXML(const VnString& path);
    int recoverXML(const VnString& path);
    void showXML();

    void storeXML(const VnString& name, const VnString& v);
    void storeXML(const VnString& name, const char* v);
    void storeXML(const VnString& name, int v);
    void storeXML(const VnString& name, long long v);
    void storeXML(const VnString& name, float v);
    void storeXML(const VnString& name, char v);
    void storeXML(const VnString& name, unsigned char v);
    void storeXML(const VnString& name, VnPack& obj);

    void restoreXML(const VnString& name, VnString& v);
    void restoreXML(const VnString& name, int& v);
    void restoreXML(const VnString& name, long long& v);
    void restoreXML(const VnString& name, float& v);
    void restoreXML(const VnString& name, char& v);
    void restoreXML(const VnString& name, unsigned char& v);
    void restoreXML(const VnString& name, VnPack& obj);

    // Writes this object's block ("<object type = '...'>" ... "</object>")
    // at its own indent into its own buffer.
    void _packageXML();

    // The node being decoded while decodeXML() runs; null otherwise.
    const VnPackObj* xmlNode() const { return rd() ? rd()->xmlNode : nullptr; }

protected:
    // The four forms and copy() of a record with a field table (see
    // VnFieldTable.h); defined in VnFieldTable.cpp. decodeField() reads the
    // current field only (the per-field decode() of the old loop). The
    // writers take the rows [from, to) of the table, to < 0 for all after
    // from: a record that writes a field of its own between table rows (a
    // message's content) writes the rows around it.
    void encodeFields(int from = 0, int to = -1);
    void decodeField();
    void encodeFieldsXML(int from = 0, int to = -1);
    void decodeFieldsXML();
    // Copies the table's fields of other (a record of the same class); with
    // group >= 0 only the fields of that group.
    void copyFields(const VnPack& other, int group = -1);
    // Writes one row of a field table with the value at member (a member of
    // the row's type, from the row's at()): what encodeFields() writes per
    // row, for writers that take a row's value from another record.
    void storeField(const VnFieldDesc& f, void* member);
    // Makes room for n more bytes in the output buffer at once (a writer
    // that knows about how much it will write saves the growing copies).
    void reserve(long long n);

    // Reads the next field header; false (and nothing read) when fewer than
    // four bytes remain.
    bool _readtag();
    // Skips the current field's value unless a restore took it.
    void _yank();
    // Ends the reading of the current stream (a break: traced, see
    // traceName()); the fields read so far stay.
    void dropRest();
    // Runs the field loop over exactly n bytes (no header).
    void _unpack(const char* data, int n);

    int fieldId() const { return rd() ? rd()->fieldId : 0; }
    int fieldType() const { return rd() ? rd()->fieldType : 0; }
    bool consumed() const { return rd() != nullptr && rd()->consumed != 0; }
    int remaining() const { return rd() ? rd()->remaining : 0; }
    // How deep the record being read is nested: 0 for the object unpack()
    // was called on, 1 for a message's content; -1 while it is not read.
    int readDepth() const { return rd() ? rd()->depth : -1; }
    // What names this record in a trace when its bytes break off (a job's
    // id, a host's name); empty by default.
    virtual VnString traceName() const { return VnString(); }

    // The unread bytes of the current field's value (remaining() of them), for
    // readers that must look at a nested object's type code before taking it.
    // In a reply inflated as it is read, the first 8 of them are there (a
    // string's text too); more only after needBytes().
    const char* readPosition() const { return rd() ? rd()->in : nullptr; }
    // In a reply inflated as it is read: makes the n bytes at the reading
    // position readable (n within remaining()). Nothing to do otherwise.
    void needBytes(int n) const {
        if (tWindow_ != nullptr && rd() != nullptr && rd()->in != nullptr) {
            windowNeed(rd()->in + n);
        }
    }
    // In a reply inflated as it is read: the bytes from `from` to the
    // reading position are not read again (a list's records made of them
    // are whole), so their memory may be given back.
    void doneWith(const char* from) const {
        if (tWindow_ != nullptr && rd() != nullptr && rd()->in != nullptr) {
            windowDrop(from, rd()->in);
        }
    }

private:
    // Lends our output buffer to a nested object for the duration of body(),
    // so it writes straight behind our bytes, and takes it back afterwards
    // (also when body throws).
    template <typename Body>
    void lendBuffer(VnPack& obj, Body&& body);
    // Where a decoder stands in the bytes (binary form) or in the parsed
    // tree (XML form); made on the decoder's stack for each nested object.
    struct ReadState {
        const char* in = nullptr;
        int remaining = 0;
        int fieldId = 0;
        int fieldType = 0;
        int consumed = 0;
        int depth = 0;
        // Fields this object took (a restore consumed them).
        int taken = 0;
        const VnPackObj* xmlNode = nullptr;
    };
    // The output buffer and the XML indent while writing.
    struct WriteState {
        char* out = nullptr;
        int used = 0;
        int capacity = 0;
        int indent = 0;
    };
    int unpackBytes(const char* data, int n);
    // The window's need() and drop() (VnInflateWindow is not known here).
    static void windowNeed(const char* end);
    static void windowDrop(const char* from, const char* to);
    static void windowField(const char* in, int remaining);
    // Runs the field loop (binary) or decodeXML() (xmlNode set) with the
    // given state as ours, then restores the state we had.
    void readWith(ReadState& state, bool xml);
    // readWith() for a record whose table reads it (its fieldTable(), known
    // to the caller): the table loop without the virtual calls.
    void readTable(ReadState& state, const VnFieldTable& table);
    WriteState& writer();

    // Room for n more bytes (reserved), then the end of what was written
    // there: the used size moves to it and a zero follows.
    char* room(long long n);
    void wrote(char* end);
    void putBytes(const void* p, int n);
    void put32(int v);
    // A string field of n bytes at text.
    void storeText(short id, const char* text, int n);
    bool matches(short id, int type) const;
    bool need(int n);
    int get32();
    void fieldLoop();
    void tableLoop(const VnFieldTable& table);
    void tableField(const VnFieldTable& table, size_t base);
    void readField(const VnFieldDesc& f, bool skipForeign);
    bool repeatsDefault(const VnFieldDesc& f) const;
    void xmlIndent();
    void xmlScalar(const VnString& name, const char* text, int n, bool escape);
    const VnString* xmlText(const VnString& name) const;

    // Hands the texts the table loop gathered since entry base (they point
    // into the bytes being read) one block of this record's own.
    void takeTexts(size_t base);

    // The record this thread is decoding and its read state: a record is
    // read by one thread at a time and its nested records are read within
    // its own read, one inside the other, so one pair per thread (set and
    // restored around each record's read) stands for a pointer in every
    // record and in each of its time, status and address members, most of
    // which are never read.
    struct Reading {
        const VnPack* record;
        ReadState* state;
    };
    inline static thread_local Reading tReading_{nullptr, nullptr};
    // The window the bytes this thread decodes come from, while unpack()
    // reads a reply inflated as it is read; null otherwise (a message
    // unpacked inside it from bytes of its own reads none).
    inline static thread_local VnInflateWindow* tWindow_ = nullptr;
    // Null while the object is not being decoded.
    ReadState* rd() const { return tReading_.record == this ? tReading_.state : nullptr; }
    // Null until the object is first written, and after _clear().
    WriteState* wr_ = nullptr;
    // The texts of the record's string members as the binary reader decoded
    // them, in one block (null until then): the members point into it and it
    // lives as long as the record. A copy of the record copies the texts.
    char* texts_ = nullptr;
};

// The steps of the field loop run once per field of every record of a reply:
// they are inline so that a job list decodes at memory speed.
inline int vnReadBe32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int>(
        (static_cast<unsigned int>(u[0]) << 24) | (static_cast<unsigned int>(u[1]) << 16) |
        (static_cast<unsigned int>(u[2]) << 8) | static_cast<unsigned int>(u[3]));
}

// Big-endian 32-bit integer at data (0 for null).
inline int _rc_int32(const char* data) {
    return data == nullptr ? 0 : vnReadBe32(data);
}

inline bool VnPack::matches(short id, int type) const {
    const ReadState* r = rd();
    return r != nullptr && r->in != nullptr && r->fieldId == id && r->fieldType == type;
}

inline bool VnPack::need(int n) {
    if (rd()->remaining < n) {
        dropRest();
        return false;
    }
    return true;
}

inline int VnPack::get32() {
    ReadState& r = *rd();
    const int v = vnReadBe32(r.in);
    r.in += 4;
    r.remaining -= 4;
    return v;
}

inline bool VnPack::_readtag() {
    ReadState* const state = rd();
    if (state == nullptr || state->in == nullptr || state->remaining < 4) {
        return false;
    }
    if (tWindow_ != nullptr) {
        windowField(state->in, state->remaining);
    }
    ReadState& r = *state;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(r.in);
    r.fieldId = static_cast<short>((u[0] << 8) | u[1]);
    r.fieldType = (u[2] << 8) | u[3];
    r.in += 4;
    r.remaining -= 4;
    r.consumed = 0;
    return true;
}

inline void VnPack::restore(short id, int& v) {
    if (!matches(id, kInt) || !need(4)) {
        return;
    }
    v = get32();
    rd()->consumed = 1;
}

inline void VnPack::restore(short id, VnString& v) {
    if (!matches(id, kString) || !need(4)) {
        return;
    }
    ReadState& r = *rd();
    const int n = vnReadBe32(r.in);
    if (n < 0 || n > r.remaining - 4) {
        dropRest();
        return;
    }
    r.in += 4;
    r.remaining -= 4;
    if (n > 0) {
        v.copyFitted(r.in, n);
        r.in += n;
        r.remaining -= n;
    }
    r.consumed = 1;
}
