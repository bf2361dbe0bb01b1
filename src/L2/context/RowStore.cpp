#include "context/RowStore.h"

#include <cstring>

namespace context {

namespace {

// Whether a cell's value changed: QVariant's == converts between types, so
// that true and "b", or 1 and "1", compare equal, and a cell that changed
// from one to the other would be neither shown anew nor sorted again.
bool differs(const QVariant& before, const QVariant& after) {
    return before.userType() != after.userType() || before != after;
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
    apply(rows, Merge::Replace, change);
    forgetGone(rows);
    removeUnseen(reload, change);
    announce(change);
}

int RowStore::beginReload() {
    emit aboutToApply();
    const int reload = ++nextReload_;
    begun_.insert(reload, QDateTime::currentDateTimeUtc());
    QHash<model::RowId, QVariant>& unseen = unseen_[reload];
    unseen.reserve(rows_.size());
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
        unseen.insert(it.key(), it.key().value());
    }
    return reload;
}

void RowStore::applyReloadSlice(int reload, const Rows& rows) {
    emit aboutToApply();
    StoreChange change;
    change.reload = true;
    apply(rows, unseen_.contains(reload) ? Merge::Replace : Merge::Columns, change);
    forgetGone(rows);
    announce(change);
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
    // The farm's times are whole seconds: a record of the second the
    // reload began in is taken for older. A record without its time (some
    // of the feed's workers) is taken: nothing says it is old.
    const QDateTime changed = row.element ? row.element->lastUpdate : QDateTime();
    return changed.isValid() && changed.toSecsSinceEpoch() <= gone.value().toSecsSinceEpoch();
}

void RowStore::removeUnseen(int reload, StoreChange& change) {
    const QHash<model::RowId, QVariant> unseen = unseen_.take(reload);
    const QDateTime begun = begun_.take(reload);
    // Only the last reload's: a row older than it is older than those before.
    gone_.clear();
    change.removed.reserve(change.removed.size() + unseen.size());
    for (auto it = unseen.cbegin(); it != unseen.cend(); ++it) {
        const auto held = rows_.find(it.key());
        if (held != rows_.end()) {
            departed_.insert(it.key(), held.value());
            rows_.erase(held);
            change.removed.append(it.value());
            gone_.insert(it.key(), begun);
            for (auto other = unseen_.begin(); other != unseen_.end(); ++other) {
                other.value().remove(it.key());
            }
        }
    }
}

void RowStore::applyUpdates(const Rows& rows) {
    emit aboutToApply();
    StoreChange change;
    if (gone_.isEmpty()) {
        apply(rows, Merge::Columns, change);
    } else {
        Rows taken;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (!foundGone(it.key(), it.value())) {
                taken.insert(taken.cend(), it.key(), it.value());
            }
        }
        apply(taken, Merge::Columns, change);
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
    apply(held, Merge::Columns, change);
    announce(change);
}

void RowStore::applyRemovals(const QVariantList& ids) {
    emit aboutToApply();
    StoreChange change;
    for (const QVariant& id : ids) {
        const model::RowId key(id);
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

void RowStore::askAheadFor(Rows::const_iterator from, Rows::const_iterator end) const {
    for (auto it = from; it != end; ++it) {
        const auto held = rows_.constFind(model::RowId(it.key()));
        if (held == rows_.cend()) {
            continue;
        }
        // The map of cells (its root and the first nodes, made one after
        // the other) and the record's count, which the merge reads.
        const char* map = nullptr;
        std::memcpy(&map, &held.value().values, sizeof map);
        __builtin_prefetch(map);
        __builtin_prefetch(map + 16);
        if (const auto& element = held.value().element) {
            __builtin_prefetch(element.get());
        }
    }
}

void RowStore::apply(const Rows& rows, Merge merge, StoreChange& change) {
    // Each held row and its cells lie somewhere of their own on the heap:
    // a few rows at a time are first looked up and their memory asked for
    // together, then merged one after the other, so that the merge does
    // not wait for each row's memory in turn. A reload, whose rows mostly
    // replace the held ones whole, reads too little of them to gain.
    constexpr int kAhead = 16;
    auto it = rows.cbegin();
    auto ahead = it;
    for (; it != rows.cend(); ++it) {
        if (it == ahead && merge == Merge::Columns) {
            for (int n = 0; n < kAhead && ahead != rows.cend(); ++n) {
                ++ahead;
            }
            askAheadFor(it, ahead);
        }
        const model::RowId key(it.key());
        for (auto reload = unseen_.begin(); reload != unseen_.end(); ++reload) {
            reload.value().remove(key);
        }
        auto held = rows_.find(key);
        if (held == rows_.end()) {
            auto added = rows_.insert(key, it.value());
            added.value().element = heldRecord(it.key(), added.value().element, nullptr);
            change.added.append(it.key());
            continue;
        }
        type::VornItemData& row = held.value();
        // What this side keeps of the row goes over to a newer record.
        const type::VornItemData* brought = &it.value();
        type::VornItemData carried;
        if (brought->element && brought->element != row.element) {
            carried = *brought;
            if (carryOver(row, carried)) {
                brought = &carried;
            }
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
