#include "context/RowStore.h"

#include <cstring>

namespace context {

namespace {

// Whether a cell's value changed: QVariant's == converts between types, so
// that true and "b", or 1 and "1", compare equal, and a cell that changed
// from one to the other would be neither shown anew nor sorted again.
//
// Most cells of a batch's rows hold what they held, a number or a text: for
// these the values are compared here, a text's length and buffer first,
// which QVariant's == reaches only through its dispatch by type.
bool differs(const QVariant& before, const QVariant& after) {
    const QVariant::Private& b = before.data_ptr();
    const QVariant::Private& a = after.data_ptr();
    if (b.type != a.type) {
        return true;
    }
    switch (b.type) {
        case QMetaType::Int:
            return b.data.i != a.data.i;
        case QMetaType::LongLong:
            return b.data.ll != a.data.ll;
        case QMetaType::Bool:
            return b.data.b != a.data.b;
        case QMetaType::QString: {
            const auto& x = *static_cast<const QString*>(before.constData());
            const auto& y = *static_cast<const QString*>(after.constData());
            if (x.constData() == y.constData()) {
                return x.size() != y.size();
            }
            return x.size() != y.size() || x != y;
        }
        default:
            return before != after;
    }
}

// The bits of the columns whose values differ between the two rows (a
// column that one of them lacks differs).
quint64 differingColumns(const QMap<int, QVariant>& before, const QMap<int, QVariant>& after) {
    quint64 bits = 0;
    auto b = before.cbegin();
    auto a = after.cbegin();
    while (b != before.cend() || a != after.cend()) {
        if (a == after.cend() || (b != before.cend() && b.key() < a.key())) {
            bits |= StoreChange::columnBit(b.key());
            ++b;
        } else if (b == before.cend() || a.key() < b.key()) {
            bits |= StoreChange::columnBit(a.key());
            ++a;
        } else {
            if (differs(b.value(), a.value())) {
                bits |= StoreChange::columnBit(a.key());
            }
            ++b;
            ++a;
        }
    }
    return bits;
}

// Whether the brought row lists every column the held one has; if so,
// `bits` takes the columns whose values differ (those only the brought row
// lists among them).
bool listsEveryHeldColumn(const QMap<int, QVariant>& held, const QMap<int, QVariant>& brought,
                          quint64* bits) {
    quint64 differing = 0;
    auto h = held.cbegin();
    for (auto b = brought.cbegin(); b != brought.cend(); ++b) {
        if (h != held.cend() && h.key() < b.key()) {
            return false;
        }
        if (h != held.cend() && h.key() == b.key()) {
            if (differs(h.value(), b.value())) {
                differing |= StoreChange::columnBit(b.key());
            }
            ++h;
        } else {
            differing |= StoreChange::columnBit(b.key());
        }
    }
    if (h != held.cend()) {
        return false;
    }
    *bits = differing;
    return true;
}

// Whether the row's record was last changed no later than `asked`: the
// farm's times are whole seconds, so a record of the second `asked` falls
// in is taken for older. A record without its time (some of the feed's
// workers) is not: nothing says it is old.
bool readBefore(const type::VornItemData& row, const QDateTime& asked) {
    const QDateTime changed = row.element ? row.element->lastUpdate : QDateTime();
    return changed.isValid() && changed.toSecsSinceEpoch() <= asked.toSecsSinceEpoch();
}

}  // namespace

RowStore::RowStore(QObject* parent) : QObject(parent) {
    qRegisterMetaType<context::StoreChange>();
}

RowStore::~RowStore() = default;

bool RowStore::contains(const QVariant& id) const {
    return rows_.contains(model::RowId(id));
}

const type::VornItemData* RowStore::row(const QVariant& id) const {
    const auto found = rows_.constFind(model::RowId(id));
    return found == rows_.cend() ? nullptr : &found.value();
}

const type::VornItemData* RowStore::departed(const QVariant& id) const {
    const auto found = departed_.constFind(model::RowId(id));
    return found == departed_.cend() ? nullptr : &found.value();
}

RowStore::Rows RowStore::rows() const {
    Rows all;
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
        all.insert(it.key().value(), it.value());
    }
    return all;
}

void RowStore::applyReload(const Rows& rows) {
    emit aboutToApply();
    const int reload = beginReload();
    StoreChange change;
    change.reload = true;
    apply(rows, Merge::Replace, Seen::Always, change);
    forgetGone(rows);
    noteBroughtAlone(reload, change);
    removeUnseen(reload, change);
    announce(change);
}

int RowStore::beginReload() {
    emit aboutToApply();
    const int reload = ++nextReload_;
    begun_.insert(reload, QDateTime::currentDateTimeUtc());
    told_.insert(reload, {});
    if (!rows_.isEmpty()) {
        overHeld_.insert(reload);
    }
    QHash<model::RowId, QVariant>& unseen = unseen_[reload];
    unseen.reserve(rows_.size());
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
        unseen.insert(it.key(), it.key().value());
    }
    return reload;
}

int RowStore::beginReloadOf(const QVariantList& ids) {
    emit aboutToApply();
    const int reload = ++nextReload_;
    begun_.insert(reload, QDateTime::currentDateTimeUtc());
    told_.insert(reload, {});
    partial_.insert(reload);
    QHash<model::RowId, QVariant>& unseen = unseen_[reload];
    for (const QVariant& id : ids) {
        const model::RowId key(id);
        if (rows_.contains(key)) {
            unseen.insert(key, id);
        }
    }
    return reload;
}

QVariantList RowStore::takeBroughtAlone() {
    QVariantList ids;
    ids.reserve(broughtAlone_.size());
    for (auto it = broughtAlone_.cbegin(); it != broughtAlone_.cend(); ++it) {
        ids.append(it.value());
    }
    broughtAlone_.clear();
    return ids;
}

void RowStore::applyReloadSlice(int reload, const Rows& rows) {
    emit aboutToApply();
    StoreChange change;
    change.reload = true;
    // The farm answered some time after the reload asked, and the feed went
    // on meanwhile: a job it removed since, or a row it told with a record
    // of since, is as the farm has it now (what changed after it the feed
    // tells next), and the answer's row, perhaps read before, would undo
    // it. It brought back removed jobs and showed workers gone down as
    // running, for good: the feed does not tell a change twice. The row
    // still says the id was on the farm when the reload asked.
    const auto told = told_.constFind(reload);
    if (told != told_.cend() && !told.value().isEmpty()) {
        Rows taken;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const model::RowId key(it.key());
            if (told.value().contains(key)) {
                noteSeen(key, it.key(), it.value(), Seen::Always, false);
            } else {
                taken.insert(taken.cend(), it.key(), it.value());
            }
        }
        apply(taken, unseen_.contains(reload) ? Merge::Replace : Merge::Columns, Seen::Always,
              change);
        forgetGone(taken);
        noteBroughtAlone(reload, change);
        announce(change);
        return;
    }
    apply(rows, unseen_.contains(reload) ? Merge::Replace : Merge::Columns, Seen::Always, change);
    forgetGone(rows);
    noteBroughtAlone(reload, change);
    announce(change);
}

void RowStore::noteBroughtAlone(int reload, const StoreChange& change) {
    if (!overHeld_.contains(reload)) {
        return;
    }
    for (const QVariant& id : change.added) {
        broughtAlone_.insert(model::RowId(id), id);
    }
}

void RowStore::noteTold(const model::RowId& key, const type::VornItemData* row) {
    for (auto reload = told_.begin(); reload != told_.end(); ++reload) {
        if (row == nullptr || !readBefore(*row, begun_.value(reload.key()))) {
            reload.value().insert(key);
        }
    }
}

void RowStore::endReload(int reload) {
    if (!unseen_.contains(reload)) {
        return;
    }
    StoreChange change;
    change.reload = true;
    removeUnseen(reload, change);
    announce(change);
}

void RowStore::dropReload(int reload) {
    unseen_.remove(reload);
    begun_.remove(reload);
    told_.remove(reload);
    overHeld_.remove(reload);
    partial_.remove(reload);
}

void RowStore::forgetGone(const Rows& rows) {
    for (auto it = rows.cbegin(); !gone_.isEmpty() && it != rows.cend(); ++it) {
        gone_.remove(model::RowId(it.key()));
    }
}

bool RowStore::foundGone(const QVariant& id, const type::VornItemData& row) const {
    const auto gone = gone_.constFind(model::RowId(id));
    if (gone == gone_.cend() || rows_.contains(gone.key())) {
        return false;
    }
    return readBefore(row, gone.value());
}

void RowStore::noteSeen(const model::RowId& key, const QVariant& id, const type::VornItemData& row,
                        Seen seen, bool added) {
    for (auto reload = unseen_.begin(); reload != unseen_.end(); ++reload) {
        if (seen == Seen::Always ||
            (seen == Seen::IfNewer && !readBefore(row, begun_.value(reload.key())))) {
            reload.value().remove(key);
        } else if (added && !partial_.contains(reload.key())) {
            // Read before the reload asked the farm: the reload's answer
            // says whether the job is still there, and keeps it if so (one
            // of some ids only says nothing of others).
            reload.value().insert(key, id);
        }
    }
}

void RowStore::removeUnseen(int reload, StoreChange& change) {
    const QHash<model::RowId, QVariant> unseen = unseen_.take(reload);
    const QDateTime begun = begun_.take(reload);
    told_.remove(reload);
    overHeld_.remove(reload);
    // Only the last reload's: a row older than it is older than those before.
    // One of some ids only says nothing of the others.
    if (!partial_.remove(reload)) {
        gone_.clear();
    }
    change.removed.reserve(change.removed.size() + unseen.size());
    for (auto it = unseen.cbegin(); it != unseen.cend(); ++it) {
        const auto held = rows_.find(it.key());
        if (held != rows_.end()) {
            departed_.insert(it.key(), held.value());
            rows_.erase(held);
            change.removed.append(it.value());
            gone_.insert(it.key(), begun);
            broughtAlone_.remove(it.key());
            for (auto other = unseen_.begin(); other != unseen_.end(); ++other) {
                other.value().remove(it.key());
            }
        }
    }
}

void RowStore::applyUpdates(const Rows& rows) {
    emit aboutToApply();
    if (!told_.isEmpty()) {
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            noteTold(model::RowId(it.key()), &it.value());
        }
    }
    for (auto it = rows.cbegin(); !broughtAlone_.isEmpty() && it != rows.cend(); ++it) {
        broughtAlone_.remove(model::RowId(it.key()));
    }
    StoreChange change;
    if (gone_.isEmpty()) {
        apply(rows, Merge::Columns, Seen::IfNewer, change);
    } else {
        Rows taken;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (!foundGone(it.key(), it.value())) {
                taken.insert(taken.cend(), it.key(), it.value());
            }
        }
        apply(taken, Merge::Columns, Seen::IfNewer, change);
    }
    announce(change);
}

void RowStore::applyUpdatesToHeld(const Rows& rows) {
    emit aboutToApply();
    Rows held;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (contains(it.key())) {
            held.insert(held.cend(), it.key(), it.value());
        }
    }
    StoreChange change;
    apply(held, Merge::Columns, Seen::Never, change);
    announce(change);
}

void RowStore::applyRemovals(const QVariantList& ids) {
    emit aboutToApply();
    StoreChange change;
    for (const QVariant& id : ids) {
        const model::RowId key(id);
        if (!told_.isEmpty()) {
            noteTold(key, nullptr);
        }
        if (!broughtAlone_.isEmpty()) {
            broughtAlone_.remove(key);
        }
        const auto held = rows_.find(key);
        if (held != rows_.end()) {
            departed_.insert(key, held.value());
            rows_.erase(held);
            change.removed.append(id);
            for (auto reload = unseen_.begin(); reload != unseen_.end(); ++reload) {
                reload.value().remove(key);
            }
        }
    }
    announce(change);
}

void RowStore::askAheadFor(Rows::const_iterator from, Rows::const_iterator end,
                           type::VornItemData** held, const type::VornItemData** brought, int first,
                           int ringSize) {
    for (auto it = from; it != end; ++it, ++first) {
        const int slot = first % ringSize;
        // The brought row's map, which waited in the batch since it was read.
        brought[slot] = &it.value();
        const char* cells = nullptr;
        std::memcpy(&cells, &it.value().values, sizeof cells);
        __builtin_prefetch(cells);
        const auto found = rows_.find(model::RowId(it.key()));
        if (found == rows_.end()) {
            held[slot] = nullptr;
            continue;
        }
        held[slot] = &found.value();
        // The head of the map of cells and the record's count, which the
        // merge reads.
        std::memcpy(&cells, &found.value().values, sizeof cells);
        __builtin_prefetch(cells);
        __builtin_prefetch(cells + 16);
        if (const auto& element = found.value().element) {
            __builtin_prefetch(element.get());
        }
    }
}

namespace {

using Cells = QMapData<int, QVariant>;

// The root of a row's map of cells (null for none), whose head was asked
// for before.
const QMapNodeBase* rootOf(const type::VornItemData* row) {
    if (row == nullptr) {
        return nullptr;
    }
    const Cells* cells = nullptr;
    std::memcpy(&cells, &row->values, sizeof cells);
    return cells->header.left;
}

// Asks for the nodes `depth` steps below `node`, reading those above it,
// which were asked for at the steps before: a map's nodes lie anywhere on
// the heap, each a wait of its own when the merge walks them, and one
// level a step keeps many of them coming at once.
void askForDepth(const QMapNodeBase* node, int depth) {
    if (node == nullptr) {
        return;
    }
    if (depth == 0) {
        __builtin_prefetch(node);
        return;
    }
    askForDepth(node->left, depth - 1);
    askForDepth(node->right, depth - 1);
}

// Asks for the texts of the cells under `node`, whose nodes have come: the
// comparison of the cells reads them, each in a block of its own.
void askForTexts(const QMapNodeBase* node) {
    if (node == nullptr) {
        return;
    }
    const QVariant::Private& d =
        static_cast<const QMapNode<int, QVariant>*>(node)->value.data_ptr();
    if (d.type == QMetaType::QString && !d.is_shared) {
        const char* text = nullptr;
        std::memcpy(&text, &d.data.ptr, sizeof text);
        __builtin_prefetch(text);
    }
    askForTexts(node->left);
    askForTexts(node->right);
}

}  // namespace

void RowStore::apply(const Rows& rows, Merge merge, Seen seen, StoreChange& change) {
    // Each held row, the nodes of its cells and its texts lie somewhere of
    // their own on the heap, and so do the brought row's, and the merge of
    // a row waited for each in turn. The rows are looked up a few at a time
    // some rows ahead of the merge and the heads of their maps asked for
    // together; then, row after row, the nodes of the maps a few rows on,
    // one level of each tree a row, and their texts last, so that what the
    // merge reads has come when it reads it. The merge takes the rows found
    // then (a held row stays where it is while the batch is applied)
    // instead of looking each up again. A reload, whose rows mostly replace
    // the held ones whole, reads too little of them to gain.
    constexpr int kAhead = 16;         // rows looked up together
    constexpr int kRing = 2 * kAhead;  // rows looked up and not merged yet, at most
    constexpr int kTexts = 2;          // rows ahead whose texts are asked for
    constexpr int kLevels = 5;         // levels of a map asked for, one a row before that
    type::VornItemData* heldAhead[kRing] = {};
    const type::VornItemData* broughtAhead[kRing] = {};
    const int count = rows.size();
    int lookedUp = 0;
    auto ahead = rows.cbegin();
    if (merge == Merge::Columns) {
        change.changed.reserve(change.changed.size() + count);
    }
    int index = 0;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it, ++index) {
        type::VornItemData* held = nullptr;
        bool looked = false;
        if (merge == Merge::Columns) {
            // Refilled while half a window is still ahead: the ring then
            // holds at most a window and a half not merged yet.
            if (lookedUp < count && lookedUp - index <= kAhead / 2) {
                const auto from = ahead;
                int n = 0;
                for (; n < kAhead && ahead != rows.cend(); ++n) {
                    ++ahead;
                }
                askAheadFor(from, ahead, heldAhead, broughtAhead, lookedUp, kRing);
                lookedUp += n;
            }
            held = heldAhead[index % kRing];
            looked = held != nullptr;
            for (int level = 0; level < kLevels; ++level) {
                const int row = index + kTexts + kLevels - level;
                if (row < lookedUp) {
                    askForDepth(rootOf(heldAhead[row % kRing]), level);
                    askForDepth(rootOf(broughtAhead[row % kRing]), level);
                }
            }
            if (index + kTexts < lookedUp) {
                askForTexts(rootOf(heldAhead[(index + kTexts) % kRing]));
                askForTexts(rootOf(broughtAhead[(index + kTexts) % kRing]));
            }
        }
        const model::RowId key(it.key());
        if (!looked) {
            // A reload's row, or one not held when looked ahead for: the
            // batch may have brought it since under another key naming it.
            const auto inHash = rows_.find(key);
            held = inHash == rows_.end() ? nullptr : &inHash.value();
        }
        if (!unseen_.isEmpty()) {
            noteSeen(key, it.key(), it.value(), seen, held == nullptr);
        }
        if (held == nullptr) {
            auto added = rows_.insert(key, it.value());
            added.value().element = heldRecord(it.key(), added.value().element, nullptr);
            change.added.append(it.key());
            continue;
        }
        type::VornItemData& row = *held;
        // What this side keeps of the row goes over to a newer record.
        const type::VornItemData* brought = &it.value();
        type::VornItemData carried;
        if (brought->element && brought->element != row.element &&
            carryOver(row, *brought, carried)) {
            brought = &carried;
        }
        quint64 columns = 0;
        if (merge == Merge::Replace) {
            columns = differingColumns(row.values, brought->values);
            row.values = brought->values;
        } else if (listsEveryHeldColumn(row.values, brought->values, &columns)) {
            // The brought row is the merge: held, its map is shared instead
            // of written into cell by cell, which first copied the whole
            // map whenever another holder (the batch it came in, a reload's
            // rows) still shared it.
            if (columns != 0) {
                row.values = brought->values;
            }
        } else {
            for (auto value = brought->values.cbegin(); value != brought->values.cend(); ++value) {
                auto old = row.values.find(value.key());
                if (old == row.values.end()) {
                    row.values.insert(value.key(), value.value());
                    columns |= StoreChange::columnBit(value.key());
                } else if (differs(old.value(), value.value())) {
                    old.value() = value.value();
                    columns |= StoreChange::columnBit(value.key());
                }
            }
        }
        const bool newerRecord = brought->element && brought->element != row.element;
        if (newerRecord) {
            row.element = heldRecord(it.key(), brought->element, row.element);
        }
        row.kind = brought->kind;
        if (columns != 0 || newerRecord) {
            change.changed.append({it.key(), columns});
        }
    }
}

void RowStore::announce(const StoreChange& change) {
    if (!change.isEmpty()) {
        emit changed(change);
    }
    departed_.clear();
}

}  // namespace context
