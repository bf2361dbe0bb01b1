// The list engine's whole passes: every row placed afresh, and every row
// filtered again.
#include <algorithm>

#include "context/RowStore.h"
#include "model/ListEngine.h"
#include "model/ListEngineHelpers.h"
#include "model/ValueText.h"
#include "type/VornItem.h"

namespace model {

// ---------------------------------------------------------------------------
// Whole passes

void ListEngine::listItem(Item* item) {
    item->index = static_cast<int>(list_.size());
    list_.push_back(item);
}

void ListEngine::unlistItem(Item* item) {
    const auto at = static_cast<std::size_t>(item->index);
    if (at < list_.size() && list_[at] == item) {
        list_[at] = list_.back();
        list_[at]->index = static_cast<int>(at);
        list_.pop_back();
    }
    item->index = -1;
}

void ListEngine::clearAll() {
    members_.clear();
    dropTexts();
    forgetPaths();
    for (Item* item : list_) {
        delete item;
    }
    std::vector<Item*>().swap(list_);
    items_.clear();
    clearGroups();
}

void ListEngine::clearGroups() {
    for (Group* group : root_.groups) {
        freeGroup(group);
    }
    for (Group* group : dead_) {
        freeGroup(group);
    }
    dead_.clear();
    touched_.clear();
    root_.groups.clear();
    root_.shownGroups.clear();
    root_.byKey.clear();
    root_.all.clear();
    root_.shownRows.clear();
    root_.count = 0;
    root_.total = 0;
}

void ListEngine::freeGroup(Group* group) {
    for (Group* below : group->groups) {
        freeGroup(below);
    }
    delete group;
}

void ListEngine::rebuild() {
    rebuildWith(nullptr);
}

void ListEngine::rebuild(const context::StoreChange& change) {
    rebuildWith(&change);
}

void ListEngine::takeBatchIntoHeld(const context::StoreChange& change) {
    // The rows the batch changed or removed are read afresh (their held
    // values are of the rows before it), the rows it added made.
    std::vector<QVariant> ids;
    ids.reserve(static_cast<std::size_t>(change.removed.size() + change.changed.size()));
    for (const QVariant& id : change.removed) {
        ids.push_back(id);
    }
    for (const context::StoreChange::Changed& changed : change.changed) {
        ids.push_back(changed.id);
    }
    for (const QVariant& id : ids) {
        const auto found = items_.find(RowId(id));
        if (found == items_.end()) {
            continue;
        }
        Item* item = found.value();
        if (textsKept_) {
            releaseTexts(*item);
        }
        items_.erase(found);
        unlistItem(item);
        delete item;
    }
    std::vector<std::pair<const QVariant*, const type::VornItemData*>> rows;
    rows.reserve(static_cast<std::size_t>(change.added.size() + change.changed.size()));
    auto want = [&](const QVariant& id) {
        if (const type::VornItemData* row = store_->row(id)) {
            if (!items_.contains(RowId(id))) {
                rows.emplace_back(&id, row);
            }
        }
    };
    for (const QVariant& id : change.added) {
        want(id);
    }
    for (const context::StoreChange::Changed& changed : change.changed) {
        want(changed.id);
    }
    // In the order the rows lie in memory, as a whole build makes them.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const auto& a, const auto& b) { return a.second == b.second; }),
               rows.end());
    for (const auto& [id, row] : rows) {
        auto* item = new Item;
        item->id = *id;
        item->idOrder = OrderedValue(item->id);
        item->row = row;
        cacheSortValue(*item);
        items_.insert(RowId(*id), item);
        listItem(item);
        if (textsKept_) {
            keepTexts(*item);
        }
    }
}

void ListEngine::rebuildWith(const context::StoreChange* change) {
    beginResetModel();
    // Member rows are made afresh below, after the rows' places.
    dropAllCopies();
    // After a batch the rows held have not taken: those it did not name
    // are as the store holds them, and only its own rows are made. Making
    // every row's item again for each slice of a long reload cost the
    // rows held, one after the other on the GUI thread, slice after slice.
    if (change && store_ && builtFrom_ == store_) {
        clearGroups();
        takeBatchIntoHeld(*change);
    }
    // The rows of the store built last are those held: every batch since
    // was applied to them. They keep their sort values and texts and are
    // placed afresh.
    const bool reuse = store_ && builtFrom_ == store_ && items_.size() == store_->size();
    if (reuse) {
        clearGroups();
    } else {
        clearAll();
    }
    builtFrom_ = store_;
    prepareFilter();
    allKept_ = true;
    sortRule_ = sortColumn_ >= 0 && sortRules_.hasRuleFor(sortColumn_);
    // Paths of keys no row has any longer are forgotten once they outweigh
    // the rows.
    if (paths_.size() > 2 * list_.size() + 1024) {
        forgetPaths();
    }
    // Each path's leaf is found once; a row whose path is known reads no
    // key (the batches since the last build kept them).
    std::vector<Group*> leafOfPath(paths_.size(), nullptr);
    const int depthCount = levels_.size();
    auto leafOf = [&](Item* item) -> Group* {
        if (item->path == kNoPath) {
            if (!singlePath(*item)) {
                return nullptr;
            }
            item->path = internPath(keys_.data(), depthCount);
            if (item->path == kNoPath) {
                return leafFor(keys_.data(), depthCount, nullptr);
            }
        }
        if (item->path >= leafOfPath.size()) {
            leafOfPath.resize(paths_.size(), nullptr);
        }
        Group*& leaf = leafOfPath[item->path];
        if (!leaf) {
            leaf = leafFor(paths_[item->path].constData(), depthCount, nullptr);
        }
        return leaf;
    };
    if (reuse) {
        const std::vector<Item*>& items = list_;
        const std::size_t size = items.size();
        for (std::size_t i = 0; i < size; ++i) {
            if (i + 12 < size) {
                __builtin_prefetch(items[i + 12]);
            }
            if (i + 9 < size) {
                if (!items[i + 9]->placements.empty()) {
                    __builtin_prefetch(items[i + 9]->placements.front().get());
                }
                if (items[i + 9]->path == kNoPath) {
                    __builtin_prefetch(items[i + 9]->row);
                }
            }
            engine::prefetchRows(
                [&items](std::size_t j) {
                    return items[j]->path == kNoPath ? items[j]->row : nullptr;
                },
                i, size);
            Item* item = items[i];
            auto place = [item](Group* leaf, std::size_t at) {
                if (at == item->placements.size()) {
                    item->placements.push_back(std::make_unique<Placement>());
                    item->placements.back()->item = item;
                    item->placements.back()->slot = item->textSlot;
                    item->placements.back()->key = item->key;
                }
                Placement* p = item->placements[at].get();
                p->parent = leaf;
                p->shown = false;
                leaf->all.push_back(p);
            };
            if (Group* leaf = leafOf(item)) {
                place(leaf, 0);
                item->placements.resize(1);
            } else {
                const QVector<Path> paths = pathsOf(*item);
                for (int at = 0; at < paths.size(); ++at) {
                    place(leafFor(paths.at(at), nullptr), static_cast<std::size_t>(at));
                }
                item->placements.resize(static_cast<std::size_t>(paths.size()));
            }
        }
    } else if (store_) {
        items_.reserve(store_->size());
        list_.reserve(static_cast<std::size_t>(store_->size()));
        std::vector<std::pair<const QVariant*, const type::VornItemData*>> rows;
        rows.reserve(static_cast<std::size_t>(store_->size()));
        store_->forEachRow([&rows](const QVariant& id, const type::VornItemData& row) {
            rows.emplace_back(&id, &row);
        });
        // The items in the order the store's rows lie in memory (its hash's
        // order is none): the passes over all of them read the rows ahead.
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        const std::size_t size = rows.size();
        for (std::size_t i = 0; i < size; ++i) {
            if (i + 9 < size) {
                __builtin_prefetch(rows[i + 9].second);
                __builtin_prefetch(rows[i + 9].first);
            }
            engine::prefetchRows([&rows](std::size_t j) { return rows[j].second; }, i, size);
            const QVariant& id = *rows[i].first;
            const type::VornItemData& row = *rows[i].second;
            auto* item = new Item;
            item->id = id;
            item->idOrder = OrderedValue(item->id);
            item->row = &row;
            cacheSortValue(*item);
            items_.insert(RowId(id), item);
            listItem(item);
            auto place = [item](Group* leaf) {
                auto p = std::make_unique<Placement>();
                p->parent = leaf;
                p->item = item;
                p->slot = item->textSlot;
                p->key = item->key;
                leaf->all.push_back(p.get());
                item->placements.push_back(std::move(p));
            };
            if (Group* leaf = leafOf(item)) {
                place(leaf);
            } else {
                for (const Path& path : pathsOf(*item)) {
                    place(leafFor(path, nullptr));
                }
            }
        }
    }
    if (!textsUsable()) {
        dropTexts();
    } else if (!textsKept_) {
        keepAllTexts();
    }
    ++filterVersion_;
    // Every group's order, rows sorted, answers and counts.
    const bool ranked = rankAll();
    // The innermost groups are sorted after: those of a few rows a few
    // threads at once when their rows are ranked (each writes its own list
    // only, and a sort by rank reads nothing shared), the large ones one by
    // one, each sorted in parts at once itself (a part must not wait on
    // parts of its own: the threads could all be waiting).
    std::vector<Group*> leaves;
    std::function<void(Group*)> order = [&](Group* group) {
        if (innermost(group)) {
            leaves.push_back(group);
            group->total = static_cast<int>(group->all.size());
            return;
        }
        group->groups.reserve(static_cast<std::size_t>(group->byKey.size()));
        for (Group* below : qAsConst(group->byKey)) {
            group->groups.push_back(below);
        }
        reorderGroups(group);
        group->total = 0;
        for (Group* below : group->groups) {
            order(below);
            group->total += below->total;
        }
    };
    order(&root_);
    std::vector<Group*> small;
    for (Group* leaf : leaves) {
        if (ranked && leaf->all.size() < engine::kWorthParts) {
            small.push_back(leaf);
        } else {
            sortRows(leaf->all, ranked, false);
        }
    }
    engine::inParts(small.size(), static_cast<std::size_t>(root_.total),
                    [&](std::size_t from, std::size_t to) {
                        for (std::size_t i = from; i < to; ++i) {
                            sortRows(small[i]->all, true, false);
                        }
                    });
    if (processGroups_) {
        buildAllCopies();
    }
    refilterAll();
    endResetModel();
}

void ListEngine::refilterAll() {
    // With the copy of the texts, every item is answered first in the
    // copy's order, reading its arrays one after the other, as if no level
    // row's text helped it; a row a level row's text may help (one of the
    // free-text terms matches the group's key) is asked again below. When
    // the copy decides every row alone (no cell outside it, no expression),
    // the answers touch nothing shared and are worked out by a few threads
    // at once, as are the innermost groups' shown rows.
    const bool reads = filtering();
    const bool bySlots = textsKept_ && reads;
    if (bySlots) {
        slotAnswers_.assign(slotItems_.size(), 0);
        auto answer = [this](std::size_t from, std::size_t to) {
            for (std::size_t slot = from; slot < to; ++slot) {
                // The item is read only when a cell is not in the copy.
                if (const Item* item = slotItems_[slot]) {
                    slotAnswers_[slot] =
                        itemAccepted(*item, static_cast<int>(slot), nullptr, 0) ? 1 : 0;
                }
            }
        };
        if (otherCells_ == 0 && evaluator_.decidesFromTexts(filterColumns_)) {
            engine::inParts(slotItems_.size(), slotItems_.size(), answer);
        } else {
            answer(0, slotItems_.size());
        }
    }
    // The innermost groups in order, each with the free-text terms its key
    // matches.
    std::vector<Group*> leaves;
    std::function<void(Group*)> collect = [&](Group* group) {
        if (innermost(group)) {
            leaves.push_back(group);
            return;
        }
        for (Group* below : group->groups) {
            collect(below);
        }
    };
    collect(&root_);
    std::vector<std::uint64_t> leafTerms(leaves.size(), 0);
    if (bySlots) {
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            Group* leaf = leaves[i];
            if (leaf != &root_) {
                if (leaf->termsFor != filterVersion_) {
                    leaf->terms = evaluator_.freeTermsMatchedBy(util::toString(leaf->key));
                    leaf->termsFor = filterVersion_;
                }
                leafTerms[i] = leaf->terms;
            }
        }
    }
    // Every placement's answer again; the shown rows follow from the
    // sorted placements. A group that would ask a row itself (`ask` false:
    // it may not) is left for this thread.
    std::vector<std::uint8_t> left(leaves.size(), 0);
    auto answerLeaf = [&](std::size_t at, bool ask) {
        Group* group = leaves[at];
        const std::uint64_t terms = leafTerms[at];
        if (!ask && (terms != 0 || (reads && !bySlots))) {
            left[at] = 1;
            return;
        }
        group->shownRows.clear();
        const std::vector<Placement*>& all = group->all;
        const std::size_t size = all.size();
        for (std::size_t i = 0; i < size; ++i) {
            if (reads) {
                if (i + 16 < size) {
                    __builtin_prefetch(all[i + 16]);
                }
                if (!bySlots) {
                    if (i + 8 < size) {
                        __builtin_prefetch(all[i + 8]->item);
                    }
                    if (i + 9 < size) {
                        __builtin_prefetch(all[i + 9]->item->row);
                    }
                    engine::prefetchRows([&all](std::size_t j) { return all[j]->item->row; }, i,
                                         size);
                }
            }
            Placement* p = all[i];
            if (bySlots && p->slot >= 0) {
                p->shown = slotAnswers_[static_cast<std::size_t>(p->slot)] != 0 ||
                           (terms != 0 && accepted(*p));
            } else if (!reads) {
                p->shown = true;
            } else if (ask) {
                p->shown = accepted(*p);
            } else {
                // Not in the copy (which must not happen): asked by this
                // thread after the others.
                left[at] = 1;
                return;
            }
            if (p->shown) {
                p->rowHint = static_cast<int>(group->shownRows.size());
                group->shownRows.push_back(p);
            }
        }
        group->count = static_cast<int>(group->shownRows.size());
        if (!reads) {
            std::vector<Placement*>().swap(group->all);
        }
    };
    if (!allKept_) {
        // Without a filter every placement was shown, in order: those are
        // the lists to answer, once (a group left for this thread is
        // answered again from the same list).
        for (Group* leaf : leaves) {
            leaf->all.swap(leaf->shownRows);
        }
    }
    engine::inParts(leaves.size(), static_cast<std::size_t>(root_.total),
                    [&](std::size_t from, std::size_t to) {
                        for (std::size_t at = from; at < to; ++at) {
                            answerLeaf(at, false);
                        }
                    });
    for (std::size_t at = 0; at < leaves.size(); ++at) {
        if (left[at]) {
            answerLeaf(at, true);
        }
    }
    // The groups above, from their counts.
    std::function<int(Group*)> count = [&](Group* group) {
        if (innermost(group)) {
            return group->count;
        }
        int shown = 0;
        group->shownGroups.clear();
        for (Group* below : group->groups) {
            const int n = count(below);
            below->row = -1;
            if (n > 0) {
                below->row = static_cast<int>(group->shownGroups.size());
                group->shownGroups.push_back(below);
            }
            shown += n;
        }
        group->count = shown;
        return shown;
    };
    count(&root_);
    allKept_ = reads;
    if (processGroups_) {
        refilterCopies();
    }
}

}  // namespace model
