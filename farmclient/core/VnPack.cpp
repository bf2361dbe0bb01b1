/*
 * Turns records into tagged binary or XML and reads both forms back. Writers append to one growing
 * buffer, made on first use, which a record lends to a nested object and takes back afterwards. A
 * binary read checks a leading version word, then walks the tagged fields under a budget shared by
 * nested messages. A field that decoding leaves alone is skipped by its type. XML is first parsed
 * into a tree of nodes, from which fields are fetched by name. In both forms readWith installs the
 * state of the record being read and puts its parent's back.
 */
#include "core/VnPack.h"

#include <expat.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/VnDebug.h"
#include "core/VnDiagnostics.h"
#include "core/VnFieldTable.h"
#include "core/VnInflateWindow.h"
#include "core/VnPackObj.h"

namespace {

// Points a record's reader at a read state for one read, and back at the one
// it had before when the read ends (a nested record reads within its
// parent's read; an exception ends it too).
template <typename Slot>
class ReadStateScope {
public:
    // saved_ takes the old value in the initialiser list, before the body overwrites the slot. The
    // slot must outlive the scope.
    ReadStateScope(Slot& slot, const Slot& state) : slot_(slot), saved_(slot) { slot_ = state; }
    ~ReadStateScope() { slot_ = saved_; }
    ReadStateScope(const ReadStateScope&) = delete;
    ReadStateScope& operator=(const ReadStateScope&) = delete;

private:
    Slot& slot_;
    Slot saved_;
};

// Going through unsigned char keeps bytes above 127 from sign-extending into their neighbours. The
// bytes 00 00 01 02 give 258 and FF FF FF FF gives -1. The caller must have made sure of four
// readable bytes.
int be32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    const uint32_t v =
        (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
    return static_cast<int32_t>(v);
}

// The result lies between 0 and 65535: FF FF gives 65535 here, not -1.
int be16(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return (int(u[0]) << 8) | int(u[1]);
}

long long be64(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        v = (v << 8) | u[i];
    }
    return static_cast<long long>(v);
}

// Directories, pipes and devices are refused before opening, since opening a pipe could block. A
// symbolic link counts as what it points to.
bool isRegularFile(const VnString& path) {
    struct stat st;
    return path.length() > 0 && ::stat(path.value(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whole file into bytes; false when it cannot be read or exceeds 2 GiB.
bool readFile(const VnString& path, std::vector<char>& out) {
    if (!isRegularFile(path)) {
        return false;
    }
    std::FILE* f = std::fopen(path.value(), "rb");
    if (f == nullptr) {
        return false;
    }
    out.clear();
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, f);
        if (got > 0) {
            // The limit keeps the size within an int and leaves 64 bytes of headroom, which
            // recoverXML uses for its 15 wrapper bytes.
            if (out.size() + got > static_cast<size_t>(std::numeric_limits<int>::max() - 64)) {
                ok = false;
                break;
            }
            out.insert(out.end(), chunk, chunk + got);
        }
        // A short read is either the end or an error, and ferror tells which. A file of exactly
        // 65536 bytes takes a second read, which gets 0 bytes and ends here.
        if (got < sizeof chunk) {
            ok = std::ferror(f) == 0;
            break;
        }
    }
    std::fclose(f);
    return ok;
}

// An existing file is truncated on opening, so a failed write does not leave the old contents.
// With n at zero or below the result is an empty file and true.
bool writeFile(const VnString& path, const char* data, int n) {
    if (path.length() == 0) {
        return false;
    }
    std::FILE* f = std::fopen(path.value(), "wb");
    if (f == nullptr) {
        return false;
    }
    const size_t want = n > 0 ? static_cast<size_t>(n) : 0;
    const bool wrote = want == 0 || std::fwrite(data, 1, want, f) == want;
    // The close counts towards success because buffered bytes may reach the disk only then, and a
    // full disk can show up this late.
    const bool closed = std::fclose(f) == 0;
    return wrote && closed;
}

}  // namespace

// ---- decode budget -------------------------------------------------------

namespace {
// The innermost budget of this thread, or null while none is open.
thread_local VnDecodeBudget* tBudget = nullptr;
}  // namespace

// The allowance grows with the input, and a negative size counts as zero. outer_ remembers the
// budget in force before, so budgets must end in the reverse order of their creation.
VnDecodeBudget::VnDecodeBudget(long long inputBytes)
    : left_(kBase + kPerByte * (inputBytes > 0 ? inputBytes : 0)), outer_(tBudget) {
    tBudget = this;
}

VnDecodeBudget::~VnDecodeBudget() {
    tBudget = outer_;
}

// Without an open budget any amount is granted. A refusal is final for the budget: with 100 left,
// a charge of 150 is refused, and so is a later charge of 10.
bool VnDecodeBudget::charge(long long bytes) {
    VnDecodeBudget* b = tBudget;
    if (b == nullptr) {
        return true;
    }
    if (b->cut_ || bytes > b->left_) {
        b->cut_ = true;
        return false;
    }
    b->left_ -= bytes;
    return true;
}

void VnDecodeBudget::markCut() {
    if (tBudget != nullptr) {
        tBudget->cut_ = true;
    }
}

bool VnDecodeBudget::open() {
    return tBudget != nullptr;
}

// With breaks_ starting at zero, the first eight calls under one budget return true and the ninth
// returns false, which bounds the log output of one broken message. Outside a budget every call
// returns true.
bool VnDecodeBudget::traceBreak() {
    constexpr int kTraced = 8;
    return tBudget == nullptr || tBudget->breaks_++ < kTraced;
}

// ---- life cycle ----------------------------------------------------------

VnPack::VnPack(const VnPack& other) : VnBase(other) {}

// Assigns nothing here: the target keeps its own output buffer, and subclasses assign their fields
// themselves.
VnPack& VnPack::operator=(const VnPack&) {
    return *this;
}

VnPack::~VnPack() {
    _clear();
    delete[] texts_;
}

// Frees the packed bytes and the indent kept with them, so pointers into the buffer become
// invalid. The next writer() call starts afresh. out may already be null when unpackBytes has
// taken it over.
void VnPack::_clear() {
    if (wr_ != nullptr) {
        delete[] wr_->out;
        delete wr_;
        wr_ = nullptr;
    }
}

VnPack::WriteState& VnPack::writer() {
    if (wr_ == nullptr) {
        wr_ = new WriteState();
    }
    return *wr_;
}

// ---- output buffer -------------------------------------------------------

void VnPack::reserve(long long n) {
    WriteState& w = writer();
    // One spare byte always: the XML form keeps a zero behind its text.
    const long long needed = static_cast<long long>(w.used) + n + 1;
    if (needed <= w.capacity) {
        return;
    }
    // Sizes are kept in int, so a larger request fails before the buffer is touched. The sums
    // above and below use long long and cannot wrap at the int limit.
    const long long maxCap = std::numeric_limits<int>::max();
    if (needed > maxCap) {
        throw std::bad_alloc();
    }
    // Growing about fourfold keeps reallocations rare. With 100 bytes used and 12 wanted, 113 are
    // needed and 468 are allocated. Capping at maxCap still leaves enough, since needed was
    // checked against it.
    long long cap = 4LL * w.used + 4LL * n + 20;
    if (cap > maxCap) {
        cap = maxCap;
    }
    // The new block is allocated before the old one is freed, so a failed allocation leaves the
    // writer as it was.
    char* fresh = new char[static_cast<size_t>(cap)];
    if (w.used > 0) {
        std::memcpy(fresh, w.out, static_cast<size_t>(w.used));
    }
    delete[] w.out;
    w.out = fresh;
    w.capacity = static_cast<int>(cap);
}

// The binary writers reserve a field's bytes once and write them in place
// (a field header and its value are 5-12 bytes: a call to memcpy per part
// cost more than the bytes). Every writer leaves a zero behind the bytes.
namespace {

// Writes the low 16 bits and returns the position behind them, which lets the writers chain their
// parts.
inline char* putBe16(char* at, int v) {
    at[0] = static_cast<char>((v >> 8) & 0xFF);
    at[1] = static_cast<char>(v & 0xFF);
    return at + 2;
}

inline char* putBe32(char* at, int v) {
    const uint32_t u = static_cast<uint32_t>(v);
    at[0] = static_cast<char>(u >> 24);
    at[1] = static_cast<char>(u >> 16);
    at[2] = static_cast<char>(u >> 8);
    at[3] = static_cast<char>(u);
    return at + 4;
}

// A tag is four bytes, the id and then the type. The cast keeps a negative id to its 16 bits: -1
// goes out as FF FF.
inline char* putTag(char* at, short id, int type) {
    return putBe16(putBe16(at, static_cast<unsigned short>(id)), type);
}

}  // namespace

// n must cover all the bytes put in place before the matching wrote(). The pointer holds until the
// next reserve, which may move the buffer.
char* VnPack::room(long long n) {
    reserve(n);
    return wr_->out + wr_->used;
}

// The used length comes from the end pointer. The zero goes into the spare byte of reserve and is
// not counted, so the next write replaces it.
void VnPack::wrote(char* end) {
    WriteState& w = *wr_;
    w.used = static_cast<int>(end - w.out);
    *end = '\0';
}

// p must not point into this record's own buffer, because room() may free that block before the
// copy. A count of zero or less writes nothing, so p may then be null.
void VnPack::putBytes(const void* p, int n) {
    if (n <= 0) {
        return;
    }
    char* at = room(n);
    std::memcpy(at, p, static_cast<size_t>(n));
    wrote(at + n);
}

void VnPack::put32(int v) {
    wrote(putBe32(room(4), v));
}

// ---- binary writing ------------------------------------------------------

void VnPack::store(short id, int v) {
    // Eight bytes: the tag and the value. For id 3 and value 258 they are 00 03, the two type
    // bytes, then 00 00 01 02.
    wrote(putBe32(putTag(room(8), id, kInt), v));
}

void VnPack::store(short id, char v) {
    char* at = putTag(room(5), id, kChar);
    *at++ = v;
    wrote(at);
}

// The length goes ahead of the bytes, so zeros inside the text survive. Five characters take 13
// bytes. With n at zero the text pointer is not touched and may be null.
void VnPack::storeText(short id, const char* text, int n) {
    char* at = putBe32(putTag(room(8 + static_cast<long long>(n)), id, kString), n);
    if (n > 0) {
        std::memcpy(at, text, static_cast<size_t>(n));
        at += n;
    }
    wrote(at);
}

void VnPack::store(short id, const VnString& v) {
    storeText(id, v.value(), v.length());
}

// A null pointer is stored as an empty string. The length is checked before the cast to int, which
// could otherwise turn it negative.
void VnPack::store(short id, const char* v) {
    const size_t n = v == nullptr ? 0 : std::strlen(v);
    if (n > static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw std::bad_alloc();
    }
    storeText(id, v, static_cast<int>(n));
}

// Moves the write state to obj while body runs, then moves it back, also when body throws, so the
// buffer has one owner at a time. Any packed bytes obj held are discarded first. obj must not be
// this record, and body must write through obj: a write through this record would start a second
// buffer that takeBack then overwrites.
template <typename Body>
void VnPack::lendBuffer(VnPack& obj, Body&& body) {
    obj._clear();
    writer();
    obj.wr_ = wr_;
    wr_ = nullptr;
    auto takeBack = [this, &obj] {
        wr_ = obj.wr_;
        obj.wr_ = nullptr;
    };
    try {
        body();
    } catch (...) {
        takeBack();
        throw;
    }
    takeBack();
}

void VnPack::store(short id, VnPack& obj) {
    // The length (after the type code) is filled in once the object is written.
    wrote(putBe32(putBe32(putTag(room(12), id, kObject), obj.type()), 0));
    const int start = wr_->used;
    // Kept as an offset because the nested writes may move the buffer. If 100 bytes were used, the
    // header ends at 112 and the length sits at 108. After 30 nested bytes, 142 - 112 = 30 is
    // filled in.
    const int lengthAt = start - 4;
    // An object stored into itself would recurse without end, so it is written with an empty body
    // and length 0.
    if (&obj != this) {
        // The nested object writes straight behind our bytes: lend it our
        // buffer instead of copying its own (no copy per nesting level).
        lendBuffer(obj, [&obj] { obj.encode(); });
    }
    putBe32(wr_->out + lengthAt, wr_->used - start);
}

// The bits are copied unchanged into an integer, so they get the same byte order as an int.
void VnPack::store(short id, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    wrote(putBe32(putTag(room(8), id, kFloat), static_cast<int>(bits)));
}

void VnPack::store(short id, unsigned char v) {
    char* at = putTag(room(5), id, kUChar);
    *at++ = static_cast<char>(v);
    wrote(at);
}

// The highest byte goes first: the shifts run 56, 48 and so on down to 0. Tag and value take 12
// bytes.
void VnPack::store(short id, long long v) {
    const uint64_t u = static_cast<uint64_t>(v);
    char* at = putTag(room(12), id, kLongLong);
    for (int i = 0; i < 8; ++i) {
        *at++ = static_cast<char>(u >> (56 - 8 * i));
    }
    wrote(at);
}

// ---- binary reading ------------------------------------------------------

void VnPack::dropRest() {
    ReadState& r = *rd();
    if (VnDecodeBudget::traceBreak()) {
        // The fields before the break stay; say which record broke off
        // where, so a blank record in a list can be traced to its reply.
        VnDebug& d = *vn_debug_obj();
        // The message is put together from several writes, so the lock is held until its last
        // part.
        d.lock();
        d.mark() << "WARNING: record of type " << type();
        const VnString name = traceName();
        if (name.length() > 0) {
            d << " (" << name << ")";
        }
        d << " broke off at field " << r.fieldId << " of type " << r.fieldType << " with "
          << r.remaining << " bytes left: the rest of the record is dropped\n";
        d.unlock();
    }
    if (r.in != nullptr) {
        r.in += r.remaining;
    }
    r.remaining = 0;
}

// A field of another id or type, or one without enough bytes, leaves v as it was, so absent fields
// keep their earlier values. Setting consumed tells the field loop that there is nothing to skip.
// The other scalar overloads work the same way.
void VnPack::restore(short id, char& v) {
    if (!matches(id, kChar) || !need(1)) {
        return;
    }
    ReadState& r = *rd();
    v = *r.in;
    ++r.in;
    --r.remaining;
    r.consumed = 1;
}

// The scope makes this record the one being read, and the parent's reading is back in place on
// return. state must outlive the call.
void VnPack::readWith(ReadState& state, bool xml) {
    const ReadStateScope<Reading> scope(tReading_, Reading{this, &state});
    if (xml) {
        decodeXML();
        return;
    }
    // A subclass without a table of its own has another type code: it keeps
    // the per-field decode(), as does a record that reads a field of its own.
    const VnFieldTable* table = fieldTable();
    if (table != nullptr && table->recordType() == type() && !table->ownDecode()) {
        tableLoop(*table);
    } else {
        fieldLoop();
    }
}

// Reads by the given table without asking fieldTable(), so the checks on type code and ownDecode
// made in readWith do not apply.
void VnPack::readTable(ReadState& state, const VnFieldTable& table) {
    const ReadStateScope<Reading> scope(tReading_, Reading{this, &state});
    tableLoop(table);
}

void VnPack::restore(short id, VnPack& obj) {
    restoreElement(id, obj);
}

// Returns true when the nested record took at least one field. An object that is empty or holds
// just unknown fields is consumed too but returns false.
bool VnPack::restoreElement(short id, VnPack& obj) {
    if (!matches(id, kObject) || !need(8)) {
        return false;
    }
    ReadState& r = *rd();
    const int code = be32(r.in);
    const int n = be32(r.in + 4);
    // The length is compared with remaining - 8 because adding 8 to a huge n could overflow. With
    // 20 bytes left, a body of 12 passes and one of 13 drops the rest.
    if (code != obj.type() || n < 0 || n > r.remaining - 8 || r.depth >= kMaxDepth) {
        // Wrong class, a bad length or nesting too deep: never decode it as
        // something else; the rest of this stream is dropped.
        dropRest();
        return false;
    }
    r.in += 8;
    r.remaining -= 8;
    const char* body = r.in;
    ReadState nested;
    nested.in = body;
    nested.remaining = n;
    nested.depth = r.depth + 1;
    obj.readWith(nested, false);
    // The parent moves on by the declared length, however much the nested read used, so the next
    // tag is found even after a nested break. body is kept for this because the nested state has
    // its own position.
    r.in = body + n;
    r.remaining -= n;
    r.consumed = 1;
    return nested.taken > 0;
}

void VnPack::restore(short id, float& v) {
    if (!matches(id, kFloat) || !need(4)) {
        return;
    }
    const uint32_t bits = static_cast<uint32_t>(get32());
    std::memcpy(&v, &bits, 4);
    rd()->consumed = 1;
}

void VnPack::restore(short id, unsigned char& v) {
    if (!matches(id, kUChar) || !need(1)) {
        return;
    }
    ReadState& r = *rd();
    v = static_cast<unsigned char>(*r.in);
    ++r.in;
    --r.remaining;
    r.consumed = 1;
}

void VnPack::restore(short id, long long& v) {
    if (!matches(id, kLongLong) || !need(8)) {
        return;
    }
    ReadState& r = *rd();
    v = be64(r.in);
    r.in += 8;
    r.remaining -= 8;
    r.consumed = 1;
}

// Passes over an object without looking at its type code, using just the length. A body of 12
// moves the position by 20, header included.
void VnPack::trashObj(short id) {
    if (!matches(id, kObject) || !need(8)) {
        return;
    }
    ReadState& r = *rd();
    const int n = be32(r.in + 4);
    if (n < 0 || n > r.remaining - 8) {
        dropRest();
        return;
    }
    r.in += 8 + n;
    r.remaining -= 8 + n;
    r.consumed = 1;
}

void VnPack::_yank() {
    ReadState* const state = rd();
    // Nothing is left to skip when no read is running, when decoding took the field, or when there
    // is no byte position, as after the field loop has ended.
    if (state == nullptr || state->consumed || state->in == nullptr) {
        return;
    }
    ReadState& r = *state;
    int size = -1;
    switch (r.fieldType) {
        case kInt:
        case kFloat:
            size = 4;
            break;
        case kChar:
        case kUChar:
            size = 1;
            break;
        case kLongLong:
            size = 8;
            break;
        case kString:
            if (!need(4))
                return;
            // The length word is checked against the bytes behind it, then added to the size: a
            // text of 5 characters is skipped as 9 bytes.
            size = be32(r.in);
            if (size < 0 || size > r.remaining - 4) {
                dropRest();
                return;
            }
            size += 4;
            break;
        case kObject:
            // trashObj moves the position and marks the field consumed itself, so the common code
            // below must not run as well.
            trashObj(static_cast<short>(r.fieldId));
            return;
        default:
            // Unknown kind: its size is unknown, so nothing after it can be
            // read safely.
            dropRest();
            return;
    }
    if (!need(size)) {
        return;
    }
    r.in += size;
    r.remaining -= size;
    r.consumed = 1;
}

// decode() runs in full for every tag, and the restore call whose id and type match takes the
// value. Field order on the wire therefore does not matter. A field nobody took is skipped and
// does not count in taken.
void VnPack::fieldLoop() {
    ReadState& r = *rd();
    while (_readtag()) {
        decode();
        if (r.consumed) {
            ++r.taken;
        } else {
            _yank();
        }
    }
    // The null position marks the read as finished, so a late _yank() does nothing.
    r.in = nullptr;
    r.remaining = 0;
}

// Reads bare fields without a version word. The bytes must stay valid during the call.
void VnPack::_unpack(const char* data, int n) {
    if (data == nullptr || n <= 0) {
        return;
    }
    ReadState state;
    state.in = data;
    state.remaining = n;
    readWith(state, false);
}

// ---- whole objects -------------------------------------------------------

void VnPack::pack() {
    // The buffer is kept and just rewound, so packing again can reuse its space. The version word
    // 1 comes first. A record that encodes nothing packs to four bytes, for which unpackBytes
    // returns 2.
    writer().used = 0;
    put32(1);
    encode();
}

int VnPack::unpack(const char* data, int n) {
    // Bytes of its own, also inside the decode of a reply inflated as it
    // is read (a message packed in a record's text).
    const ReadStateScope<VnInflateWindow*> plain(tWindow_, nullptr);
    return unpackBytes(data, n);
}

int VnPack::unpack(VnInflateWindow& window) {
    // An inactive window gives 1, the same code as input too short to hold a version word.
    if (!window.active()) {
        return 1;
    }
    const ReadStateScope<VnInflateWindow*> streamed(tWindow_, &window);
    const char* data = window.data();
    const int n = window.length();
    try {
        // The version word must have been inflated before unpackBytes looks at it. The minimum
        // keeps the request inside a reply shorter than four bytes.
        window.need(data + std::min(n, 4));
    } catch (const VnInflateWindow::Broken&) {
        _clear();
        return kUnpackBroken;
    }
    return unpackBytes(data, n);
}

// Returns 0 when read, 1 for null or fewer than four bytes, 2 when nothing follows the version and
// 3 for another version. kUnpackCut and kUnpackBroken mean that reading stopped early, and fields
// taken until then stay set.
int VnPack::unpackBytes(const char* data, int n) {
    if (data == nullptr || n < 4) {
        return 1;
    }
    // The output buffer is released; when the caller hands us our own packed
    // bytes it is released only after they have been read.
    std::unique_ptr<char[]> own;
    if (wr_ != nullptr && wr_->out != nullptr && data >= wr_->out &&
        data < wr_->out + wr_->capacity) {
        // Ownership moves to own and out is set to null before _clear(), which would otherwise
        // free the bytes about to be read.
        own.reset(wr_->out);
        wr_->out = nullptr;
    }
    _clear();
    if (be32(data) != 1) {
        return 3;
    }
    if (n == 4) {
        return 2;
    }
    // A nested message returns 0 even if the budget is cut within it. Its exceptions pass through
    // to the outermost call, which holds the budget and reports the result.
    if (VnDecodeBudget::open()) {
        // Nested inside another message's decoding: its budget holds.
        _unpack(data + 4, n - 4);
        return 0;
    }
    VnDecodeBudget budget(n);
    bool broken = false;
    try {
        _unpack(data + 4, n - 4);
    } catch (const std::bad_alloc&) {
        // No allocation failure leaves the decoder: the message is cut.
        budget.markCut();
    } catch (const std::length_error&) {
        budget.markCut();
    } catch (const VnInflateWindow::Broken&) {
        // The reply's bytes broke off where the decoder stood.
        broken = true;
    }
    // Broken input takes precedence over a cut when both happened.
    return broken ? kUnpackBroken : budget.cut() ? kUnpackCut : 0;
}

// This and the two forwarders below need a window in tWindow_, which is there during
// unpack(VnInflateWindow&) but not inside a plain unpack or unpackXML.
void VnPack::windowNeed(const char* end) {
    tWindow_->need(end);
}

void VnPack::windowDrop(const char* from, const char* to) {
    tWindow_->drop(from, to);
}

void VnPack::windowField(const char* in, int remaining) {
    tWindow_->needField(in, remaining);
}

// Returns the number of bytes written, or 0 on failure. Zero is unambiguous because the version
// word alone makes four. The buffer is freed afterwards, so the packed bytes are no longer
// available.
int VnPack::archive(const VnString& path) {
    pack();
    const int n = wr_->used;
    const bool ok = writeFile(path, wr_->out, n);
    _clear();
    return ok ? n : 0;
}

// Any unpack code other than 0 gives 0, although the record may already hold some fields by then.
// An empty file also ends this way, through code 1.
int VnPack::recover(const VnString& path) {
    std::vector<char> bytes;
    if (!readFile(path, bytes)) {
        return 0;
    }
    const int n = static_cast<int>(bytes.size());
    if (unpack(bytes.data(), n) != 0) {
        return 0;
    }
    return n;
}

void VnPack::_debug_print() const {
    const int n = packSize();
    const char* out = packContents();
    std::string text;
    for (int i = 0; i < n; ++i) {
        // Bytes are shown as signed numbers, so FF prints as -1.
        text += std::to_string(static_cast<int>(static_cast<signed char>(out[i])));
        text += ' ';
    }
    text += '\n';
    VnDiagnostics::write(VnDiagnostics::kDisplay, text);
}

// ---- XML writing ---------------------------------------------------------

void VnPack::xmlIndent() {
    // The indent lives in the write state and so travels with a lent buffer. writer() makes that
    // state if there is none yet.
    const int indent = writer().indent;
    for (int i = 0; i < indent; ++i) {
        putBytes("\t", 1);
    }
}

// The name is written as it is and must be a valid element name. escape may be false for text that
// cannot hold markup, such as numbers.
void VnPack::xmlScalar(const VnString& name, const char* text, int n, bool escape) {
    xmlIndent();
    putBytes("<", 1);
    putBytes(name.value(), name.length());
    putBytes(">", 1);
    if (escape) {
        // from marks the start of the run not yet written, so plain text is copied in runs. For
        // a<b the loop writes a, then the entity, and sets from to 2. The call after the loop
        // writes b.
        int from = 0;
        for (int i = 0; i < n; ++i) {
            const char* rep = nullptr;
            int repLen = 0;
            switch (text[i]) {
                case '&':
                    rep = "&amp;";
                    repLen = 5;
                    break;
                case '<':
                    rep = "&lt;";
                    repLen = 4;
                    break;
                case '>':
                    rep = "&gt;";
                    repLen = 4;
                    break;
                case '"':
                    rep = "&quot;";
                    repLen = 6;
                    break;
                default:
                    break;
            }
            if (rep != nullptr) {
                putBytes(text + from, i - from);
                putBytes(rep, repLen);
                from = i + 1;
            }
        }
        putBytes(text + from, n - from);
    } else {
        putBytes(text, n);
    }
    putBytes("</", 2);
    putBytes(name.value(), name.length());
    putBytes(">\n", 2);
}

void VnPack::storeXML(const VnString& name, const VnString& v) {
    // The C text: what an XML element can carry.
    xmlScalar(name, v.value(), static_cast<int>(std::strlen(v.value())), true);
}

// A null pointer becomes an empty element.
void VnPack::storeXML(const VnString& name, const char* v) {
    const char* t = v == nullptr ? "" : v;
    const size_t n = std::strlen(t);
    if (n > static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw std::bad_alloc();
    }
    xmlScalar(name, t, static_cast<int>(n), true);
}

void VnPack::storeXML(const VnString& name, int v) {
    const VnString t(v);
    xmlScalar(name, t.value(), t.length(), false);
}

void VnPack::storeXML(const VnString& name, long long v) {
    const VnString t(v);
    xmlScalar(name, t.value(), t.length(), false);
}

void VnPack::storeXML(const VnString& name, float v) {
    const VnString t(v);
    xmlScalar(name, t.value(), t.length(), false);
}

void VnPack::storeXML(const VnString& name, char v) {
    // The character itself, escaped like text so the document stays
    // well-formed.
    xmlScalar(name, &v, v == '\0' ? 0 : 1, true);
}

// Any nonzero value is written as 1, so a 7 reads back from XML as 1, while the binary form keeps
// it.
void VnPack::storeXML(const VnString& name, unsigned char v) {
    xmlScalar(name, v ? "1" : "0", 1, false);
}

namespace {
const char kObjectOpen[] = "<object type = '";
const char kObjectOpenEnd[] = "'>\n";
const char kObjectClose[] = "</object>";
}  // namespace

void VnPack::storeXML(const VnString& name, VnPack& obj) {
    xmlIndent();
    putBytes("<", 1);
    putBytes(name.value(), name.length());
    putBytes(">\n", 2);
    ++wr_->indent;
    // A record stored into itself leaves an empty element instead of recursing without end.
    if (&obj != this) {
        // As in the binary form, the nested object writes into our buffer
        // (and so at our indent).
        lendBuffer(obj, [&obj] {
            obj.xmlIndent();
            obj.putBytes(kObjectOpen, sizeof kObjectOpen - 1);
            const VnString t = obj.typeXML();
            obj.putBytes(t.value(), t.length());
            obj.putBytes(kObjectOpenEnd, sizeof kObjectOpenEnd - 1);
            ++obj.wr_->indent;
            obj.encodeXML();
            --obj.wr_->indent;
            obj.xmlIndent();
            obj.putBytes(kObjectClose, sizeof kObjectClose - 1);
            obj.putBytes("\n", 1);
        });
    }
    // lendBuffer has returned the write state by now, so the indent lowered here is the one raised
    // above.
    --wr_->indent;
    xmlIndent();
    putBytes("</", 2);
    putBytes(name.value(), name.length());
    putBytes(">\n", 2);
}

// Writes the object without a version element, at the writer's current indent and with a closing
// newline. It rewinds the buffer but, unlike packXML, leaves the indent alone.
void VnPack::_packageXML() {
    writer().used = 0;
    reserve(0);
    wr_->out[0] = '\0';
    xmlIndent();
    putBytes(kObjectOpen, sizeof kObjectOpen - 1);
    const VnString t = typeXML();
    putBytes(t.value(), t.length());
    putBytes(kObjectOpenEnd, sizeof kObjectOpenEnd - 1);
    ++wr_->indent;
    encodeXML();
    --wr_->indent;
    xmlIndent();
    putBytes(kObjectClose, sizeof kObjectClose - 1);
    putBytes("\n", 1);
}

void VnPack::packXML() {
    writer().used = 0;
    wr_->indent = 0;
    // Makes sure a buffer exists before its first byte is set: even for zero bytes, reserve asks
    // for the spare one.
    reserve(0);
    wr_->out[0] = '\0';
    static const VnString kVersion("version");
    // The version element stands beside the object, not around it, so the text has two top-level
    // elements. An XML parser accepts one root, which is why recoverXML wraps the text before
    // parsing.
    storeXML(kVersion, "1");
    putBytes(kObjectOpen, sizeof kObjectOpen - 1);
    const VnString t = typeXML();
    putBytes(t.value(), t.length());
    putBytes(kObjectOpenEnd, sizeof kObjectOpenEnd - 1);
    wr_->indent = 1;
    encodeXML();
    wr_->indent = 0;
    putBytes(kObjectClose, sizeof kObjectClose - 1);
}

// Returns the bytes written or 0, and frees the buffer like archive().
int VnPack::archiveXML(const VnString& path) {
    packXML();
    const int n = wr_->used;
    const bool ok = writeFile(path, wr_->out, n);
    _clear();
    return ok ? n : 0;
}

void VnPack::showXML() {
    packXML();
    std::fwrite(wr_->out, 1, static_cast<size_t>(wr_->used), stdout);
    std::fputc('\n', stdout);
}

// ---- XML reading ---------------------------------------------------------

namespace {

struct XmlReader {
    VnPackObjList stack;  // owns the nodes not yet filed in a parent
    XML_Parser parser = nullptr;
    bool tooDeep = false;
};

// The name under which an object is filed when no named element encloses it directly. onEnd resets
// a node to it after each variable, so the object following the version element lands here and
// unpackXML finds it.
const VnString& undefObj() {
    static const VnString k("undef_obj");
    return k;
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** /*atts*/) {
    XmlReader* r = static_cast<XmlReader*>(user);
    if (std::strcmp(name, "object") == 0) {
        // The root counts as level 0; deeper trees are refused so neither
        // decoding nor destroying the tree can exhaust the stack.
        if (r->stack.length() > VnPack::kMaxDepth) {
            r->tooDeep = true;
            XML_StopParser(r->parser, XML_FALSE);
            return;
        }
        r->stack.push(new VnPackObj());
        return;
    }
    VnPackObj* top = r->stack.get(r->stack.length() - 1);
    // The name is kept for the matching end tag or for an object that starts inside this element.
    // Clearing the cache drops the whitespace collected since the previous tag.
    top->name() = name;
    top->cache().clear();
}

void XMLCALL onText(void* user, const XML_Char* s, int len) {
    XmlReader* r = static_cast<XmlReader*>(user);
    // expat may deliver one text in several pieces and does not end them with a zero, so they are
    // appended by length.
    r->stack.get(r->stack.length() - 1)->cache().append(s, len);
}

void XMLCALL onEnd(void* user, const XML_Char* name) {
    XmlReader* r = static_cast<XmlReader*>(user);
    if (std::strcmp(name, "object") == 0) {
        // The bottom node stays on the stack because unpackXML takes it as the root of the tree.
        if (r->stack.length() < 2) {
            return;
        }
        VnPackObj* child = r->stack.pop();
        VnPackObj* parent = r->stack.get(r->stack.length() - 1);
        // The child goes under the name of the element around it. For an object inside an element
        // named value, the parent's name is still value at this point.
        parent->fileElement(parent->name(), child);
        return;
    }
    VnPackObj* top = r->stack.get(r->stack.length() - 1);
    top->fileVariable(top->name(), new VnString(top->cache()));
    top->cache().clear();
    top->name() = undefObj();
}

}  // namespace

// The text must have a single root element around the version and the object. Returns 0 when read,
// 1 without a version, 3 for another version, 4 for malformed or too deeply nested text and 5 when
// no parser or root is available.
int VnPack::unpackXML(const char* data, int n) {
    const ReadStateScope<VnInflateWindow*> plain(tWindow_, nullptr);
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        return 5;
    }
    XmlReader reader;
    reader.parser = parser;
    reader.stack.push(new VnPackObj());
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const int len = (data == nullptr || n < 0) ? 0 : n;
    // The whole text is passed as one final chunk, so an element left open is reported as an
    // error. Null data is parsed as an empty document, which fails too.
    const XML_Status status = XML_Parse(parser, data == nullptr ? "" : data, len, XML_TRUE);
    XML_ParserFree(parser);
    if (status != XML_STATUS_OK || reader.tooDeep) {
        return 4;
    }
    // The root must live until readWith returns, since the read state points into its tree.
    std::unique_ptr<VnPackObj> root(reader.stack.shift());
    if (!root) {
        return 5;
    }
    static const VnString kVersion("version");
    const VnString* version = root->variables().get(kVersion);
    if (version == nullptr) {
        return 1;
    }
    if (version->integervalue() != 1) {
        return 3;
    }
    const VnPackObj* top = root->elements().get(undefObj());
    // Text with a valid version but no object leaves the record unchanged and still returns 0.
    if (top != nullptr) {
        ReadState state;
        state.xmlNode = top;
        readWith(state, true);
    }
    return 0;
}

int VnPack::recoverXML(const VnString& path) {
    std::vector<char> bytes;
    if (!readFile(path, bytes)) {
        return 0;
    }
    static const char kHead[] = "<pack>\n";
    static const char kTail[] = "\n</pack>";
    std::vector<char> wrapped;
    // sizeof counts the closing zero of both strings, so this reserves two bytes more than needed.
    // The inserts below leave the zeros out.
    wrapped.reserve(bytes.size() + sizeof kHead + sizeof kTail);
    wrapped.insert(wrapped.end(), kHead, kHead + sizeof kHead - 1);
    wrapped.insert(wrapped.end(), bytes.begin(), bytes.end());
    wrapped.insert(wrapped.end(), kTail, kTail + sizeof kTail - 1);
    // Fits an int thanks to the limit in readFile. The wrapper's 15 bytes are part of the result,
    // so a file of 200 bytes returns 215.
    const int n = static_cast<int>(wrapped.size());
    if (unpackXML(wrapped.data(), n) != 0) {
        return 0;
    }
    return n;
}

// Null means there is no node or no text of that name, and the restoreXML overloads then leave
// their target unchanged. The text belongs to the node.
const VnString* VnPack::xmlText(const VnString& name) const {
    const VnPackObj* node = xmlNode();
    return node == nullptr ? nullptr : node->variables().get(name);
}

void VnPack::restoreXML(const VnString& name, VnString& v) {
    if (const VnString* t = xmlText(name)) {
        // Bytes only: the target keeps its own secure flag.
        v.copy(t->value(), t->length());
    }
}

void VnPack::restoreXML(const VnString& name, int& v) {
    if (const VnString* t = xmlText(name)) {
        v = t->integervalue();
    }
}

void VnPack::restoreXML(const VnString& name, long long& v) {
    if (const VnString* t = xmlText(name)) {
        v = t->longlongvalue();
    }
}

void VnPack::restoreXML(const VnString& name, float& v) {
    if (const VnString* t = xmlText(name)) {
        v = t->floatvalue();
    }
}

void VnPack::restoreXML(const VnString& name, char& v) {
    const VnString* t = xmlText(name);
    // An empty element, which is how storeXML writes a zero character, leaves v as it was.
    if (t != nullptr && t->length() > 0) {
        v = t->value()[0];
    }
}

void VnPack::restoreXML(const VnString& name, unsigned char& v) {
    if (const VnString* t = xmlText(name)) {
        // Any nonzero number becomes 1, matching what storeXML writes.
        v = t->integervalue() != 0 ? 1 : 0;
    }
}

void VnPack::restoreXML(const VnString& name, VnPack& obj) {
    const VnPackObj* node = xmlNode();
    if (node == nullptr) {
        return;
    }
    const VnPackObj* child = node->elements().get(name);
    if (child == nullptr) {
        return;
    }
    // The nested record gets a state of its own on the child node, which stays owned by the tree.
    // After the read, lookups go to the parent's node again.
    ReadState state;
    state.xmlNode = child;
    obj.readWith(state, true);
}
