// The list engine's batches: a store's change applied row by row, the
// rows added, removed and changed, and what the views are told of it.
#include <algorithm>

#include "context/RowStore.h"
#include "model/ItemModelDefaults.h"
#include "model/ListEngine.h"
#include "model/ListEngineHelpers.h"
#include "type/VornItem.h"

namespace model {

// ---------------------------------------------------------------------------
// Batches

void ListEngine::addItem(const QVariant& id, const type::VornItemData* row) {
    auto* item = new Item;
    item->id = id;
    item->idOrder = OrderedValue(item->id);
    item->row = row;
    cacheSortValue(*item);
    items_.insert(RowId(id), item);
    listItem(item);
    if (textsKept_) {
        keepTexts(*item);
    }
    std::vector<Group*> leaves;
    bool made = false;
    if (singlePath(*item)) {
        leaves.push_back(leafFor(keys_.data(), static_cast<int>(keys_.size()), &made));
    } else {
        for (const Path& path : pathsOf(*item)) {
            leaves.push_back(leafFor(path, &made));
        }
    }
    for (Group* leaf : leaves) {
        placeUnder(item, leaf);
    }
    if (processGroups_) {
        joinLeader(item);
    }
}

void ListEngine::placeUnder(Item* item, Group* leaf) {
    auto p = std::make_unique<Placement>();
    p->parent = leaf;
    p->item = item;
    p->slot = item->textSlot;
    p->key = item->key;
    keepInAll(leaf, p.get());
    addTotal(leaf, 1);
    if (accepted(*p)) {
        insertShown(p.get());
    }
    Placement* placed = p.get();
    item->placements.push_back(std::move(p));
    if (processGroups_) {
        attachCopies(placed);
    }
}

void ListEngine::removeItem(Item* item) {
    if (processGroups_) {
        leaveLeader(item);
    }
    for (const auto& p : item->placements) {
        Group* leaf = p->parent;
        if (p->shown) {
            removeShown(p.get(), findShown(p.get()));
        }
        dropFromAll(leaf, p.get());
        addTotal(leaf, -1);
        dropEmptyGroups(leaf);
    }
    if (textsKept_) {
        releaseTexts(*item);
    }
    items_.remove(RowId(item->id));
    unlistItem(item);
    if (quiet_) {
        // Held indexes may point at it until the change of layout ends.
        doomed_.push_back(item);
    } else {
        delete item;
    }
}

void ListEngine::changeItem(Item* item, const type::VornItemData* row, quint64 columns) {
    const bool sortMoves =
        sortColumn_ >= 0 && (columns & context::StoreChange::columnBit(sortColumn_)) != 0;
    const bool regroups = !levels_.isEmpty() && levelKeysMayChange(columns);
    // Its member rows, out of their order while it changes.
    std::vector<std::unique_ptr<Placement>> copies;
    if (processGroups_) {
        copies = detachCopies(item);
    }
    // Where each placement stands, by the order it had.
    for (const auto& p : item->placements) {
        p->oldRow = p->shown ? findShown(p.get()) : -1;
        if (sortMoves || regroups) {
            dropFromAll(p->parent, p.get());
        }
    }
    item->row = row;
    if (sortMoves) {
        cacheSortValue(*item);
    }
    if (textsKept_ && (columns & searchedBits()) != 0) {
        keepTexts(*item);
    }
    // Placements whose path is gone go to the paths that are new (moved),
    // the rest are dropped; new paths left over get placements of their own.
    std::vector<std::unique_ptr<Placement>> kept;
    std::vector<std::unique_ptr<Placement>> leaving;
    QVector<Path> arriving;
    bool samePlace = false;
    if (regroups && item->placements.size() == 1 && singlePath(*item)) {
        // One place before and after: the same when every key names the
        // group it stands in.
        samePlace = true;
        const Group* group = item->placements.front()->parent;
        for (int depth = levels_.size() - 1; depth >= 0 && samePlace; --depth) {
            samePlace = group->keyId == RowId(keys_[static_cast<std::size_t>(depth)]);
            group = group->parent;
        }
    }
    if (regroups && !samePlace) {
        QVector<Path> paths = pathsOf(*item);
        // Its path is numbered again by the next build, which reads its
        // keys (a batch keeps to what it changes).
        item->path = kNoPath;
        for (auto& p : item->placements) {
            const Path path = pathOf(p->parent);
            const int found = paths.indexOf(path);
            if (found >= 0) {
                paths.remove(found);
                kept.push_back(std::move(p));
            } else {
                leaving.push_back(std::move(p));
            }
        }
        arriving = paths;
    } else {
        kept = std::move(item->placements);
    }
    item->placements.clear();
    for (auto& p : kept) {
        Group* leaf = p->parent;
        const bool now = accepted(*p);
        if (p->shown && now) {
            if (sortMoves) {
                repositionShown(p.get(), p->oldRow);
            }
        } else if (p->shown) {
            removeShown(p.get(), p->oldRow);
        } else if (now) {
            insertShown(p.get());
        }
        if (sortMoves || regroups) {
            keepInAll(leaf, p.get());
        }
        item->placements.push_back(std::move(p));
    }
    for (std::size_t i = 0; i < leaving.size(); ++i) {
        std::unique_ptr<Placement>& p = leaving[i];
        Group* from = p->parent;
        if (static_cast<int>(i) < arriving.size()) {
            bool made = false;
            Group* to = leafFor(arriving.at(static_cast<int>(i)), &made);
            addTotal(to, 1);
            const bool was = p->shown;
            const bool now = [&] {
                Group* old = p->parent;
                p->parent = to;
                const bool answer = accepted(*p);
                p->parent = old;
                return answer;
            }();
            if (was && now) {
                moveShown(p.get(), to);
            } else {
                if (was) {
                    removeShown(p.get(), p->oldRow);
                }
                p->parent = to;
                if (now) {
                    insertShown(p.get());
                }
            }
            keepInAll(to, p.get());
            addTotal(from, -1);
            dropEmptyGroups(from);
            item->placements.push_back(std::move(p));
        } else {
            if (p->shown) {
                removeShown(p.get(), p->oldRow);
            }
            addTotal(from, -1);
            dropEmptyGroups(from);
            if (quiet_) {
                graveyard_.push_back(std::move(p));
            }
        }
    }
    for (int i = static_cast<int>(leaving.size()); i < arriving.size(); ++i) {
        bool made = false;
        placeUnder(item, leafFor(arriving.at(i), &made));
    }
    announceChangedCells(*item, columns);
    if (processGroups_) {
        reattachCopies(item, std::move(copies), columns);
    }
}

void ListEngine::announceChangedCells(Item& item, quint64 columns) {
    if (columns == 0) {
        return;
    }
    if (quiet_) {
        // Told once the change of layout has placed every row.
        untoldCells_.emplace_back(&item, columns);
        return;
    }
    const int count = titles_.size();
    for (const auto& p : item.placements) {
        if (!p->shown || !p->parent->seen) {
            continue;
        }
        const int row = findShown(p.get());
        if (row < 0) {
            continue;
        }
        // A row's colour is made of its whole record (a job's status, in
        // the program): told of the changed cells alone, a view repaints
        // those in the new colour and leaves the rest of the row in the old
        // one until something repaints it all.
        if (background_) {
            emit dataChanged(indexOfPlacement(p.get(), row, 0),
                             indexOfPlacement(p.get(), row, count - 1), engine::rowColourRoles());
            continue;
        }
        // One range per run of changed columns.
        int first = -1;
        for (int column = 0; column <= count; ++column) {
            const bool changed =
                column < count && (columns & context::StoreChange::columnBit(column)) != 0;
            if (changed && first < 0) {
                first = column;
            } else if (!changed && first >= 0) {
                emit dataChanged(indexOfPlacement(p.get(), row, first),
                                 indexOfPlacement(p.get(), row, column - 1), kDisplayAndEdit);
                first = -1;
            }
        }
    }
}

void ListEngine::announceCounts() {
    // A level row whose count came back to what it showed (rows that went
    // as others came) shows the same text. The others are announced whole,
    // as one row: a tree view told of one cell finds where it stands by
    // measuring every shown row above it (each row's cells laid out again
    // after every change of layout), told of more it repaints.
    const int last = titles_.size() - 1;
    for (Group* group : touched_) {
        if (group != &root_ && group->parent && group->row >= 0 && group->parent->seen &&
            group->count != group->countBefore) {
            auto* entry = const_cast<Entry*>(static_cast<const Entry*>(group));
            emit dataChanged(createIndex(group->row, 0, entry),
                             createIndex(group->row, last, entry), kDisplayAndEdit);
        }
    }
    touched_.clear();
    for (Group* group : dead_) {
        freeGroup(group);
    }
    dead_.clear();
}

void ListEngine::apply(const context::StoreChange& change) {
    if (!store_) {
        return;
    }
    if (items_.isEmpty() && change.added.size() > 64) {
        // A first fill: one build is cheaper than row after row.
        rebuild();
        return;
    }
    const bool many = change.added.size() > 64 && change.added.size() >= items_.size();
    const bool most = change.removed.size() > 64 && 2 * change.removed.size() >= items_.size();
    if ((many || most) && persistentIndexList().isEmpty()) {
        // More rows arriving than are held, or most of them going, and
        // nobody holding one: each went into (or out of) its group's shown
        // rows alone, moving those after it, which grew as the square of
        // the rows (a reload that no longer had a full list's rows took a
        // second). One build places what is left.
        rebuild(change);
        return;
    }
    ++batch_;
    inBatch_ = true;
    // The removed rows are shown as the store held them until each is out
    // (views read them, and their neighbours, while they go).
    std::vector<Item*> removed;
    removed.reserve(static_cast<std::size_t>(change.removed.size()));
    for (const QVariant& id : change.removed) {
        if (Item* item = items_.value(RowId(id), nullptr)) {
            const type::VornItemData* last = store_->departed(id);
            item->row = last ? last : store_->row(id);
            removed.push_back(item);
        }
    }
    for (Item* item : removed) {
        removeItem(item);
    }
    for (const QVariant& id : change.added) {
        const type::VornItemData* row = store_->row(id);
        Item* item = items_.value(RowId(id), nullptr);
        if (item && !row) {
            removeItem(item);
        } else if (item) {
            changeItem(item, row, ~quint64(0));
        } else if (row) {
            addItem(id, row);
        }
    }
    constexpr std::size_t kAhead = 16;
    const std::size_t changes = static_cast<std::size_t>(change.changed.size());
    for (std::size_t i = 0; i < changes; ++i) {
        if (i % kAhead == 0) {
            askAheadFor(change, i, std::min(changes, i + kAhead));
        }
        const context::StoreChange::Changed& changed = change.changed.at(static_cast<int>(i));
        const type::VornItemData* row = store_->row(changed.id);
        Item* item = items_.value(RowId(changed.id), nullptr);
        if (item && !row) {
            removeItem(item);
        } else if (item) {
            changeItem(item, row, changed.columns);
        } else if (row) {
            addItem(changed.id, row);
        }
    }
    inBatch_ = false;
    toldInBatch_ = 0;
    if (quiet_) {
        quiet_ = false;
        QModelIndexList held;
        held.swap(heldWhileQuiet_);
        endLayout(held);
        std::vector<std::pair<Item*, quint64>> cells;
        cells.swap(untoldCells_);
        for (const auto& cell : cells) {
            announceChangedCells(*cell.first, cell.second);
        }
        for (Item* item : doomed_) {
            delete item;
        }
        doomed_.clear();
        graveyard_.clear();
    }
    announceCounts();
}

void ListEngine::askAheadFor(const context::StoreChange& change, std::size_t from,
                             std::size_t end) const {
    // A changed row's item, its place, the place's group and the group's
    // rows lie each somewhere of their own on the heap, one found through
    // the other: a few changed rows at a time are followed a step further
    // in each pass, their memory asked for together, before the rows are
    // changed one after the other (which waited for each step in turn).
    // Hints only: nothing read here is kept.
    const Item* items[16] = {};
    const std::size_t count = std::min<std::size_t>(end - from, 16);
    for (std::size_t i = 0; i < count; ++i) {
        items[i] = items_.value(RowId(change.changed.at(static_cast<int>(from + i)).id), nullptr);
        if (items[i]) {
            __builtin_prefetch(items[i]);
            __builtin_prefetch(reinterpret_cast<const char*>(items[i]) + 64);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i] && !items[i]->placements.empty()) {
            __builtin_prefetch(items[i]->placements.front().get());
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i] && !items[i]->placements.empty()) {
            if (const Group* group = items[i]->placements.front()->parent) {
                __builtin_prefetch(&group->shownRows);
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i] && !items[i]->placements.empty()) {
            const Placement* p = items[i]->placements.front().get();
            if (const Group* group = p->parent) {
                const std::size_t hint = static_cast<std::size_t>(p->rowHint);
                if (p->rowHint >= 0 && hint < group->shownRows.size()) {
                    __builtin_prefetch(group->shownRows.data() + hint);
                }
            }
        }
    }
}

bool ListEngine::tells(bool heard) {
    if (!heard || quiet_) {
        return false;
    }
    // Member rows below leading jobs are told one by one: the change of
    // layout maps the rows it holds by their own groups, which member rows
    // have none of.
    if (!inBatch_ || processGroups_ || ++toldInBatch_ <= kToldOneByOne) {
        return true;
    }
    // Views take each move, insertion and removal under a shown parent as
    // a change of its layout (they lay out every shown row again, and the
    // selection is saved and restored each time): the rest of a batch
    // that tells many is told as one change of layout, at its end.
    emit layoutAboutToBeChanged();
    heldWhileQuiet_ = persistentIndexList();
    quiet_ = true;
    return false;
}

}  // namespace model
