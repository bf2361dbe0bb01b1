#include "core/VnFieldTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "core/VnPackObj.h"

namespace {

// The wire type (VnPack::FieldType) a field of this kind travels as.
int wireType(VnFieldKind kind) {
    switch (kind) {
        case VnFieldKind::kInt:
            return VnPack::kInt;
        case VnFieldKind::kChar:
            return VnPack::kChar;
        case VnFieldKind::kUChar:
            return VnPack::kUChar;
        case VnFieldKind::kFloat:
            return VnPack::kFloat;
        case VnFieldKind::kLongLong:
            return VnPack::kLongLong;
        case VnFieldKind::kString:
            return VnPack::kString;
        case VnFieldKind::kObject:
            return VnPack::kObject;
    }
    return 0;
}

}  // namespace

VnFieldTable::VnFieldTable(int recordType, std::initializer_list<VnFieldDesc> fields, int options)
    : recordType_(recordType), options_(options), fields_(fields) {
    names_.reserve(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        VnFieldDesc& f = fields_[i];
        f.index = static_cast<int>(i);
        names_.emplace_back(f.xml);
        if (f.id >= 0) {
            const size_t id = static_cast<size_t>(f.id);
            if (id >= byId_.size()) {
                byId_.resize(id + 1, -1);
            }
            if (byId_[id] < 0) {
                byId_[id] = static_cast<short>(i);
            } else {
                VnFieldDesc* last = &fields_[static_cast<size_t>(byId_[id])];
                for (;;) {
                    if (last->kind == f.kind) {
                        unique_ = false;
                    }
                    if (last->sameId < 0) {
                        break;
                    }
                    last = &fields_[static_cast<size_t>(last->sameId)];
                }
                last->sameId = static_cast<int>(i);
            }
        } else {
            unique_ = false;
        }
        if (!byName_.emplace(f.xml, static_cast<int>(i)).second) {
            unique_ = false;
        }
    }
    // The first row of an id and kind is the one the reader takes.
    byIdType_.assign(byId_.size() * kWireTypes, -1);
    for (size_t i = 0; i < fields_.size(); ++i) {
        const VnFieldDesc& f = fields_[i];
        if (f.id >= 0) {
            short& slot = byIdType_[static_cast<size_t>(f.id) * kWireTypes +
                                    static_cast<size_t>(wireType(f.kind))];
            if (slot < 0) {
                slot = static_cast<short>(i);
            }
        }
    }
}

void VnFieldTable::makeSteps() const {
    // Made on the first read, not with the table: a lazily made object's
    // default bytes come from a record made for them, which may be of a
    // class whose table is being made.
    std::vector<VnFieldStep> steps(byId_.size());
    for (size_t id = 0; id < byId_.size(); ++id) {
        if (byId_[id] < 0) {
            continue;
        }
        // The first row of the id; a field of another kind under that id
        // goes the way of the row lookup.
        const VnFieldDesc& f = fields_[static_cast<size_t>(byId_[id])];
        VnFieldStep& s = steps[id];
        s.wire = wireType(f.kind);
        if (f.offset >= 0 && f.afterRead == nullptr) {
            s.offset = f.offset;
            switch (f.kind) {
                case VnFieldKind::kInt:
                case VnFieldKind::kFloat:
                    s.op = VnFieldStep::kWord;
                    break;
                case VnFieldKind::kChar:
                case VnFieldKind::kUChar:
                    s.op = VnFieldStep::kByte;
                    break;
                case VnFieldKind::kString:
                    s.op = VnFieldStep::kText;
                    break;
                case VnFieldKind::kObject:
                    s.op = VnFieldStep::kObject;
                    if (f.objectProbe != nullptr) {
                        // A member is of its declared class: its type code
                        // and table are those of a default-made one.
                        const VnPack& probe = f.objectProbe();
                        const VnFieldTable* nested = probe.fieldTable();
                        if (nested != nullptr && nested->recordType() == probe.type() &&
                            !nested->ownDecode()) {
                            s.objectType = probe.type();
                            s.nested = nested;
                        }
                    }
                    break;
                default:
                    break;
            }
        } else if (f.offset < 0 && f.absent != nullptr && f.afterRead == nullptr) {
            s.absent = f.absent;
            if (f.kind == VnFieldKind::kString && f.defaultIsEmpty) {
                s.op = VnFieldStep::kLazyText;
            } else if (f.kind == VnFieldKind::kObject && f.defaultBytes != nullptr) {
                s.op = VnFieldStep::kLazyObject;
                s.objectType = f.objectType;
                s.defaults = &f.defaultBytes();
                s.defaultSize = static_cast<int>(s.defaults->size());
                if (s.defaultSize <= VnFieldStep::kShortDefault) {
                    std::memcpy(s.shortDefault, s.defaults->data(), s.defaults->size());
                }
            }
        }
    }
    // The plan: each row's tag as the writer writes it, and the step of its
    // id when the row is that id's first (another row of the id goes by the
    // row lookup).
    std::vector<VnFieldStep> plan(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        const VnFieldDesc& f = fields_[i];
        VnFieldStep& p = plan[i];
        if (f.id >= 0 && byId_[static_cast<size_t>(f.id)] == static_cast<short>(i)) {
            p = steps[static_cast<size_t>(f.id)];
            steps[static_cast<size_t>(f.id)].next = static_cast<int>(i) + 1;
        } else {
            p.wire = wireType(f.kind);
        }
        const unsigned char bytes[4] = {
            static_cast<unsigned char>((static_cast<unsigned int>(f.id) >> 8) & 0xff),
            static_cast<unsigned char>(static_cast<unsigned int>(f.id) & 0xff),
            static_cast<unsigned char>((p.wire >> 8) & 0xff),
            static_cast<unsigned char>(p.wire & 0xff)};
        std::memcpy(&p.tag, bytes, 4);
        p.next = static_cast<int>(i) + 1;
    }
    steps_ = std::move(steps);
    plan_ = std::move(plan);
}

const VnFieldDesc* VnFieldTable::byName(const char* xml) const {
    if (xml == nullptr) {
        return nullptr;
    }
    const auto it = byName_.find(xml);
    return it == byName_.end() ? nullptr : &fields_[static_cast<size_t>(it->second)];
}

// ---- the record forms (VnPack members that walk a table) -----------------

// The forms of a record that only declares its table. Without one there is
// nothing to write or read.
void VnPack::encode() {
    if (fieldTable() != nullptr) {
        encodeFields();
    }
}

void VnPack::decode() {
    if (fieldTable() != nullptr) {
        decodeField();
    }
}

void VnPack::encodeXML() {
    if (fieldTable() != nullptr) {
        encodeFieldsXML();
    }
}

void VnPack::decodeXML() {
    if (fieldTable() != nullptr) {
        decodeFieldsXML();
    }
}

void VnPack::encodeFields(int from, int to) {
    const VnFieldTable& t = *fieldTable();
    const int end = to < 0 || to > t.size() ? t.size() : to;
    for (int i = from; i < end; ++i) {
        const VnFieldDesc& f = t.field(i);
        storeField(f, f.at(*this, VnFieldAccess::kEncode));
    }
}

void VnPack::storeField(const VnFieldDesc& f, void* m) {
    switch (f.kind) {
        case VnFieldKind::kInt:
            store(f.id, *static_cast<int*>(m));
            break;
        case VnFieldKind::kChar:
            store(f.id, *static_cast<char*>(m));
            break;
        case VnFieldKind::kUChar:
            store(f.id, *static_cast<unsigned char*>(m));
            break;
        case VnFieldKind::kFloat:
            store(f.id, *static_cast<float*>(m));
            break;
        case VnFieldKind::kLongLong:
            store(f.id, *static_cast<long long*>(m));
            break;
        case VnFieldKind::kString:
            store(f.id, *static_cast<const VnString*>(m));
            break;
        case VnFieldKind::kObject:
            store(f.id, *f.object(m));
            break;
    }
}

// Whether the current field only repeats the default of a member that lives
// in storage not made yet (then it is skipped without making it). A field
// that is not the member's to read counts as repeating: it is skipped either
// way.
bool VnPack::repeatsDefault(const VnFieldDesc& f) const {
    if (f.kind == VnFieldKind::kString) {
        if (fieldType() != kString || remaining() < 4) {
            return true;
        }
        return f.defaultIsEmpty && vnReadBe32(readPosition()) == 0;
    }
    if (f.kind == VnFieldKind::kObject) {
        if (fieldType() != kObject || remaining() < 8 ||
            vnReadBe32(readPosition()) != f.objectType) {
            return true;
        }
        const std::string& bytes = f.defaultBytes();
        const int n = _rc_int32(readPosition() + 4);
        if (n < 0 || static_cast<size_t>(n) != bytes.size() || remaining() - 8 < n) {
            return false;
        }
        needBytes(8 + n);
        return std::memcmp(readPosition() + 8, bytes.data(), bytes.size()) == 0;
    }
    return false;
}

void VnPack::readField(const VnFieldDesc& f, bool skipForeign) {
    if (f.absent != nullptr && f.absent(*this) && repeatsDefault(f)) {
        return;  // the field loop steps over it
    }
    void* m = f.at(*this, VnFieldAccess::kWrite);
    switch (f.kind) {
        case VnFieldKind::kInt:
            restore(f.id, *static_cast<int*>(m));
            break;
        case VnFieldKind::kChar:
            restore(f.id, *static_cast<char*>(m));
            break;
        case VnFieldKind::kUChar:
            restore(f.id, *static_cast<unsigned char*>(m));
            break;
        case VnFieldKind::kFloat:
            restore(f.id, *static_cast<float*>(m));
            break;
        case VnFieldKind::kLongLong:
            restore(f.id, *static_cast<long long*>(m));
            break;
        case VnFieldKind::kString:
            restore(f.id, *static_cast<VnString*>(m));
            break;
        case VnFieldKind::kObject: {
            VnPack& obj = *f.object(m);
            if (skipForeign && fieldType() == kObject && remaining() >= 4 &&
                _rc_int32(readPosition()) != obj.type()) {
                return;  // another kind of record: the field loop skips it
            }
            restore(f.id, obj);
            break;
        }
    }
    if (f.afterRead != nullptr && consumed()) {
        f.afterRead(*this);
    }
}

void VnPack::decodeField() {
    const VnFieldTable& t = *fieldTable();
    for (const VnFieldDesc* f = t.byId(fieldId()); f != nullptr && !consumed(); f = t.next(*f)) {
        readField(*f, t.skipsForeignObjects());
    }
}

namespace {

// A text the table loop read for a string member, not yet copied: where it
// lies in the bytes being read.
struct PendingText {
    VnString* to;
    const char* from;
    int n;
};

// The texts gathered by the table loops running on this thread, as a stack:
// a nested record's loop gathers above its parent's entries and takes its
// own before it returns. Kept between decodes, so it grows only once.
struct PendingTexts {
    PendingText* data = nullptr;
    size_t used = 0;
    size_t capacity = 0;
    ~PendingTexts() { delete[] data; }
    size_t size() const { return used; }
    PendingText& operator[](size_t i) { return data[i]; }
    void resize(size_t n) { used = n; }
    void push_back(const PendingText& p) {
        if (used == capacity) {
            grow();
        }
        data[used++] = p;
    }
    void grow() {
        const size_t more = capacity < 64 ? 64 : 2 * capacity;
        PendingText* fresh = new PendingText[more];
        if (used > 0) {
            std::memcpy(fresh, data, used * sizeof(PendingText));
        }
        delete[] data;
        data = fresh;
        capacity = more;
    }
};
thread_local PendingTexts tPendingTexts;

inline uint64_t load64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint32_t load32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether n bytes at a equal the default bytes of a step. Short defaults
// are compared with fixed-size loads that overlap (a copy or a comparison
// of a variable length under 16 bytes costs more than the whole field).
inline bool sameBytes(const char* a, const VnFieldStep& s, int n) {
    if (n != s.defaultSize) {
        return false;
    }
    const char* d = s.shortDefault;
    if (n >= 8 && n <= VnFieldStep::kShortDefault) {
        return load64(a) == load64(d) && load64(a + n - 8) == load64(d + n - 8);
    }
    if (n >= 4 && n < 8) {
        return load32(a) == load32(d) && load32(a + n - 4) == load32(d + n - 4);
    }
    if (n < 4) {
        for (int i = 0; i < n; ++i) {
            if (a[i] != d[i]) {
                return false;
            }
        }
        return true;
    }
    return std::memcmp(a, s.defaults->data(), s.defaults->size()) == 0;
}

}  // namespace

void VnPack::packTexts() {
    const VnFieldTable* table = fieldTable();
    if (table == nullptr || texts_ != nullptr) {
        return;
    }
    // Gathered as the table loop gathers a decoded record's texts, and taken
    // the same way (from the strings' own buffers, which they then give up).
    PendingTexts& pending = tPendingTexts;
    const size_t base = pending.size();
    for (int i = 0; i < table->size(); ++i) {
        const VnFieldDesc& f = table->field(i);
        if (f.kind != VnFieldKind::kString || (f.absent != nullptr && f.absent(*this))) {
            continue;
        }
        auto* text = static_cast<VnString*>(f.at(*this, VnFieldAccess::kWrite));
        if (text == nullptr || text->isundef() || text->secure() || text->borrowed() ||
            std::any_of(pending.data + base, pending.data + pending.size(),
                        [text](const PendingText& member) { return member.to == text; })) {
            continue;
        }
        pending.push_back(PendingText{text, text->value(), text->length()});
    }
    takeTexts(base);
}

void VnPack::takeTexts(size_t base) {
    PendingTexts& pending = tPendingTexts;
    if (pending.size() <= base) {
        return;
    }
    size_t total = 0;
    for (size_t i = base; i < pending.size(); ++i) {
        total += static_cast<size_t>(pending[i].n) + 1;
    }
    char* at = nullptr;
    try {
        at = new char[total];
    } catch (const std::bad_alloc&) {
        // A decoded record's texts are dropped with the memory (the decode
        // reports a cut); a record's own texts being packed keep their
        // buffers.
        pending.resize(base);
        VnDecodeBudget::markCut();
        return;
    }
    texts_ = at;
    for (size_t i = base; i < pending.size(); ++i) {
        const PendingText& p = pending[i];
        std::memcpy(at, p.from, static_cast<size_t>(p.n));
        at[p.n] = '\0';
        p.to->borrow(at, p.n);
        at += p.n + 1;
    }
    pending.resize(base);
}

// The binary reader of a table record. The field's id and wire type pick
// its row directly; a member the row knows the offset of is written in place
// (what restore() would do, without the calls), the others (lazily made
// storage) go through readField().
//
// The texts of string members are gathered while the record is read and
// copied into one block of the record's own at its end (one allocation per
// record instead of one per text). A record that has such a block already
// (decoded before) and secure strings take their texts one by one.
void VnPack::tableLoop(const VnFieldTable& t) {
    ReadState& r = *rd();
    // The loop reads the record's bytes as it goes, not field by field:
    // in a reply inflated as it is read, the whole record is made readable
    // first.
    if (r.in != nullptr) {
        needBytes(r.remaining);
    }
    char* const self = reinterpret_cast<char*>(this);
    PendingTexts& pending = tPendingTexts;
    const size_t base = pending.size();
    // The gathered texts are taken also when a nested record throws.
    struct Take {
        VnPack* self;
        const PendingTexts& pending;
        size_t base;
        ~Take() {
            if (pending.size() > base) {
                self->takeTexts(base);
            }
        }
    } take{this, pending, base};
    const VnFieldStep* const steps = t.steps();
    const unsigned int stepCount = static_cast<unsigned int>(t.stepCount());
    const VnFieldStep* const plan = t.plan();
    const int planSize = t.planSize();
    int next = 0;
    // The reading position in registers; r is brought up to date before
    // anything else reads it.
    const char* in = r.in;
    int left = in != nullptr ? r.remaining : 0;
    int taken = 0;
    // Whether lazily made storage is absent, asked once until a field goes
    // the way of the row lookup (which may make it).
    bool (*askedAbsent)(const VnPack&) = nullptr;
    bool absent = false;
    auto isAbsent = [&](bool (*fn)(const VnPack&)) {
        if (fn != askedAbsent) {
            askedAbsent = fn;
            absent = fn(*this);
        }
        return absent;
    };
    while (left >= 4) {
        // The next row of the plan, or the step of the field's id. Neither
        // the plan's step nor its operation waits for the field's bytes.
        const VnFieldStep* s = nullptr;
        if (next < planSize && plan[next].tag == load32(in)) {
            s = &plan[next];
            ++next;
        } else {
            const unsigned char* u = reinterpret_cast<const unsigned char*>(in);
            const int id = static_cast<short>((u[0] << 8) | u[1]);
            const int wire = (u[2] << 8) | u[3];
            if (static_cast<unsigned int>(id) < stepCount) {
                s = &steps[id];
                if (s->next >= 0) {
                    next = s->next;
                }
                if (s->wire != wire) {
                    s = nullptr;
                }
            }
        }
        if (s != nullptr) {
            const char* v = in + 4;
            const int avail = left - 4;
            // Numbers and texts are most of a record's fields: tested
            // before the jump by operation.
            const VnFieldStep::Op op = s->op;
            if (op == VnFieldStep::kWord && avail >= 4) {
                // The int's bits, or the float's (IEEE, as sent).
                const uint32_t bits = static_cast<uint32_t>(vnReadBe32(v));
                std::memcpy(self + s->offset, &bits, 4);
                in = v + 4;
                left = avail - 4;
                ++taken;
                continue;
            }
            if (op == VnFieldStep::kText && avail >= 4 && texts_ == nullptr) {
                VnString& text = *reinterpret_cast<VnString*>(self + s->offset);
                const int n = vnReadBe32(v);
                if (n >= 0 && n <= avail - 4 && !text.secure()) {
                    if (n > 0) {
                        // An empty text leaves the member as it is.
                        pending.push_back(PendingText{&text, v + 4, n});
                    }
                    in = v + 4 + n;
                    left = avail - 4 - n;
                    ++taken;
                    continue;
                }
            }
            switch (op) {
                case VnFieldStep::kByte:
                    if (avail >= 1) {
                        self[s->offset] = *v;
                        in = v + 1;
                        left = avail - 1;
                        ++taken;
                        continue;
                    }
                    break;
                case VnFieldStep::kObject: {
                    // A nested record of its own class is read in place;
                    // anything else about it (another class, a bad length,
                    // nesting too deep) goes the way of the row lookup.
                    if (avail < 8) {
                        break;
                    }
                    VnPack& obj = *reinterpret_cast<VnPack*>(self + s->offset);
                    const int n = vnReadBe32(v + 4);
                    if (n < 0 || n > avail - 8 || r.depth >= kMaxDepth) {
                        break;
                    }
                    ReadState nested;
                    nested.in = v + 8;
                    nested.remaining = n;
                    nested.depth = r.depth + 1;
                    if (s->nested != nullptr) {
                        if (vnReadBe32(v) != s->objectType) {
                            break;
                        }
                        // Most nested records (times, statuses, tallies)
                        // are numbers only: read here while they follow
                        // their plan; the rest, if any, by their own loop.
                        const VnFieldStep* const np = s->nested->plan();
                        const int nn = s->nested->planSize();
                        char* const o = reinterpret_cast<char*>(&obj);
                        for (int k = 0;
                             k < nn && nested.remaining >= 8 && np[k].op == VnFieldStep::kWord &&
                             np[k].tag == load32(nested.in);
                             ++k) {
                            const uint32_t bits = static_cast<uint32_t>(vnReadBe32(nested.in + 4));
                            std::memcpy(o + np[k].offset, &bits, 4);
                            nested.in += 8;
                            nested.remaining -= 8;
                        }
                        if (nested.remaining > 0) {
                            obj.readTable(nested, *s->nested);
                        }
                    } else {
                        if (vnReadBe32(v) != obj.type()) {
                            break;
                        }
                        obj.readWith(nested, false);
                    }
                    in = v + 8 + n;
                    left = avail - 8 - n;
                    ++taken;
                    continue;
                }
                case VnFieldStep::kLazyText:
                    // An empty text for storage not made yet repeats its
                    // default: stepped over without making the storage.
                    if (avail >= 4 && vnReadBe32(v) == 0 && isAbsent(s->absent)) {
                        in = v + 4;
                        left = avail - 4;
                        continue;
                    }
                    break;
                case VnFieldStep::kLazyObject:
                    if (avail >= 8 && vnReadBe32(v) == s->objectType) {
                        const int n = vnReadBe32(v + 4);
                        if (n >= 0 && avail - 8 >= n && sameBytes(v + 8, *s, n) &&
                            isAbsent(s->absent)) {
                            in = v + 8 + n;
                            left = avail - 8 - n;
                            continue;
                        }
                    }
                    break;
                default:
                    break;
            }
        }
        // Every other field (and a short one, which ends the stream) the way
        // of the row lookup.
        r.in = in;
        r.remaining = left;
        r.taken += taken;
        taken = 0;
        _readtag();
        tableField(t, base);
        askedAbsent = nullptr;
        in = r.in;
        left = in != nullptr ? r.remaining : 0;
    }
    r.taken += taken;
    r.in = nullptr;
    r.remaining = 0;
}

// One field of a table record whose tag was read, by its row.
void VnPack::tableField(const VnFieldTable& t, size_t base) {
    ReadState& r = *rd();
    char* const self = reinterpret_cast<char*>(this);
    const bool skipForeign = t.skipsForeignObjects();
    const VnFieldDesc* f = t.byIdType(r.fieldId, r.fieldType);
    if (f == nullptr) {
        _yank();
        return;
    }
    if (f->offset < 0) {
        readField(*f, skipForeign);
    } else {
        char* const m = self + f->offset;
        switch (f->kind) {
            case VnFieldKind::kInt:
            case VnFieldKind::kFloat:
                if (r.remaining < 4) {
                    dropRest();
                    break;
                }
                {
                    const uint32_t bits = static_cast<uint32_t>(vnReadBe32(r.in));
                    std::memcpy(m, &bits, 4);
                }
                r.in += 4;
                r.remaining -= 4;
                r.consumed = 1;
                break;
            case VnFieldKind::kChar:
            case VnFieldKind::kUChar:
                if (r.remaining < 1) {
                    dropRest();
                    break;
                }
                *m = *r.in;
                ++r.in;
                --r.remaining;
                r.consumed = 1;
                break;
            case VnFieldKind::kLongLong:
                restore(f->id, *reinterpret_cast<long long*>(m));
                break;
            case VnFieldKind::kString: {
                VnString& text = *reinterpret_cast<VnString*>(m);
                if (texts_ != nullptr || text.secure()) {
                    restore(f->id, text);
                    break;
                }
                if (r.remaining < 4) {
                    dropRest();
                    break;
                }
                const int n = vnReadBe32(r.in);
                if (n < 0 || n > r.remaining - 4) {
                    dropRest();
                    break;
                }
                if (n > 0) {
                    tPendingTexts.push_back(PendingText{&text, r.in + 4, n});
                }
                r.in += 4 + n;
                r.remaining -= 4 + n;
                r.consumed = 1;
                break;
            }
            case VnFieldKind::kObject: {
                VnPack& obj = *reinterpret_cast<VnPack*>(m);
                if (skipForeign && r.remaining >= 4 && vnReadBe32(r.in) != obj.type()) {
                    break;  // another kind of record: skipped below
                }
                restoreElement(f->id, obj);
                break;
            }
        }
        if (f->afterRead != nullptr && r.consumed) {
            // What it derives from may be a gathered text.
            takeTexts(base);
            f->afterRead(*this);
        }
    }
    if (r.consumed) {
        ++r.taken;
    } else {
        _yank();
    }
}

void VnPack::encodeFieldsXML(int from, int to) {
    const VnFieldTable& t = *fieldTable();
    const int end = to < 0 || to > t.size() ? t.size() : to;
    for (int i = from; i < end; ++i) {
        const VnFieldDesc& f = t.field(i);
        const VnString& name = t.name(i);
        void* m = f.at(*this, VnFieldAccess::kEncode);
        switch (f.kind) {
            case VnFieldKind::kInt:
                storeXML(name, *static_cast<int*>(m));
                break;
            case VnFieldKind::kChar:
                storeXML(name, *static_cast<char*>(m));
                break;
            case VnFieldKind::kUChar:
                storeXML(name, *static_cast<unsigned char*>(m));
                break;
            case VnFieldKind::kFloat:
                storeXML(name, *static_cast<float*>(m));
                break;
            case VnFieldKind::kLongLong:
                storeXML(name, *static_cast<long long*>(m));
                break;
            case VnFieldKind::kString:
                storeXML(name, *static_cast<const VnString*>(m));
                break;
            case VnFieldKind::kObject:
                storeXML(name, *f.object(m));
                break;
        }
    }
}

void VnPack::decodeFieldsXML() {
    const VnFieldTable& t = *fieldTable();
    const VnPackObj* node = xmlNode();
    for (int i = 0; i < t.size(); ++i) {
        const VnFieldDesc& f = t.field(i);
        const VnString& name = t.name(i);
        // Lazily made storage is made only when the document has the element.
        if (f.absent != nullptr && f.absent(*this) && (node == nullptr || !node->has(name))) {
            continue;
        }
        void* m = f.at(*this, VnFieldAccess::kWrite);
        switch (f.kind) {
            case VnFieldKind::kInt:
                restoreXML(name, *static_cast<int*>(m));
                break;
            case VnFieldKind::kChar:
                restoreXML(name, *static_cast<char*>(m));
                break;
            case VnFieldKind::kUChar:
                restoreXML(name, *static_cast<unsigned char*>(m));
                break;
            case VnFieldKind::kFloat:
                restoreXML(name, *static_cast<float*>(m));
                break;
            case VnFieldKind::kLongLong:
                restoreXML(name, *static_cast<long long*>(m));
                break;
            case VnFieldKind::kString:
                restoreXML(name, *static_cast<VnString*>(m));
                break;
            case VnFieldKind::kObject:
                restoreXML(name, *f.object(m));
                break;
        }
    }
}

void VnPack::copyFields(const VnPack& other, int group) {
    if (&other == this) {
        return;
    }
    const VnFieldTable& t = *fieldTable();
    for (int i = 0; i < t.size(); ++i) {
        const VnFieldDesc& f = t.field(i);
        if (group >= 0 && f.groupId != group) {
            continue;
        }
        f.copy(*this, other);
    }
}
