// The list engine's counts and the level rows they show: a group's shown
// and total rows, and the rows and level rows shown, hidden and moved.
#include <algorithm>

#include "context/RowStore.h"
#include "model/ListEngine.h"

namespace model {

// ---------------------------------------------------------------------------
// Counts and the level rows they show

void ListEngine::addCount(Group* from, int delta) {
    for (Group* group = from; group; group = group->parent) {
        if (group->touched != batch_) {
            group->touched = batch_;
            group->countBefore = group->count;
            touched_.push_back(group);
        }
        group->count += delta;
    }
}

void ListEngine::addTotal(Group* from, int delta) {
    for (Group* group = from; group; group = group->parent) {
        group->total += delta;
    }
}

void ListEngine::showChain(Group* leaf) {
    // The highest group of the chain that is not shown comes in as one
    // row, with the groups below it already in place.
    Group* top = nullptr;
    for (Group* group = leaf; group != &root_ && group->row < 0; group = group->parent) {
        top = group;
    }
    if (!top) {
        return;
    }
    for (Group* group = leaf; group != top; group = group->parent) {
        Group* above = group->parent;
        const auto at =
            std::lower_bound(above->shownGroups.begin(), above->shownGroups.end(), group,
                             [](const Group* a, const Group* b) { return a->order < b->order; });
        const std::size_t place = static_cast<std::size_t>(at - above->shownGroups.begin());
        above->shownGroups.insert(at, group);
        renumber(above, place);
    }
    Group* above = top->parent;
    const auto at =
        std::lower_bound(above->shownGroups.begin(), above->shownGroups.end(), top,
                         [](const Group* a, const Group* b) { return a->order < b->order; });
    const int row = static_cast<int>(at - above->shownGroups.begin());
    const bool told = tells(above->seen);
    if (told) {
        beginInsertRows(indexOfGroup(above), row, row);
    }
    above->shownGroups.insert(at, top);
    renumber(above, static_cast<std::size_t>(row));
    if (told) {
        endInsertRows();
    }
}

void ListEngine::hideEmptyChain(Group* leaf, bool lastRow) {
    // A shown innermost group left without shown rows (or about to lose
    // its last one, `lastRow`) goes, as one row with the groups above it
    // that held nothing else.
    if (leaf == &root_ || leaf->row < 0 || leaf->shownRows.size() != (lastRow ? 1u : 0u)) {
        return;
    }
    Group* top = leaf;
    while (top->parent != &root_ && top->parent->shownGroups.size() == 1) {
        top = top->parent;
    }
    Group* above = top->parent;
    const int row = top->row;
    const bool told = tells(above->seen);
    if (told) {
        beginRemoveRows(indexOfGroup(above), row, row);
    }
    above->shownGroups.erase(above->shownGroups.begin() + row);
    renumber(above, static_cast<std::size_t>(row));
    leaf->shownRows.clear();
    for (Group* group = leaf; group != above; group = group->parent) {
        group->row = -1;
        if (group != top) {
            group->parent->shownGroups.clear();
        }
    }
    if (told) {
        endRemoveRows();
    }
}

void ListEngine::insertShown(Placement* p) {
    Group* leaf = p->parent;
    const int row = insertionPoint(leaf->shownRows, *p->item);
    const bool leafShown = leaf == &root_ || leaf->row >= 0;
    const bool told = tells(leafShown && leaf->seen);
    if (told) {
        beginInsertRows(indexOfGroup(leaf), row, row);
    }
    leaf->shownRows.insert(leaf->shownRows.begin() + row, p);
    p->rowHint = row;
    p->shown = true;
    if (told) {
        endInsertRows();
    } else if (!leafShown) {
        showChain(leaf);
    }
    addCount(leaf, 1);
    if (p->copies) {
        addCopyRows(leaf, copyExtra(p));
    }
}

void ListEngine::removeShown(Placement* p, int row) {
    Group* leaf = p->parent;
    if (row < 0) {
        return;
    }
    if (p->copies) {
        addCopyRows(leaf, -copyExtra(p));
    }
    p->shown = false;
    addCount(leaf, -1);
    if (leaf != &root_ && leaf->shownRows.size() == 1) {
        // The group's last shown row: the group goes with it.
        hideEmptyChain(leaf, true);
        return;
    }
    const bool told = tells(leaf->seen);
    if (told) {
        beginRemoveRows(indexOfGroup(leaf), row, row);
    }
    leaf->shownRows.erase(leaf->shownRows.begin() + row);
    if (told) {
        endRemoveRows();
    }
}

void ListEngine::repositionShown(Placement* p, int row) {
    // The item's order has changed; its neighbours tell whether it moves.
    std::vector<Placement*>& rows = p->parent->shownRows;
    const Item& item = *p->item;
    int to = row;
    const auto at = static_cast<std::size_t>(row);
    if (row > 0 && beforePlaced(item, *rows[at - 1])) {
        to = insertionPoint(rows, item, 0, at);
    } else if (at + 1 < rows.size() && placedBefore(*rows[at + 1], item)) {
        to = insertionPoint(rows, item, at + 1, rows.size()) - 1;
    }
    if (to == row) {
        return;
    }
    const bool told = tells(p->parent->seen);
    if (told) {
        const QModelIndex parent = indexOfGroup(p->parent);
        beginMoveRows(parent, row, row, parent, to > row ? to + 1 : to);
    }
    if (to > row) {
        std::rotate(rows.begin() + row, rows.begin() + row + 1, rows.begin() + to + 1);
    } else {
        std::rotate(rows.begin() + to, rows.begin() + row, rows.begin() + row + 1);
    }
    p->rowHint = to;
    if (told) {
        endMoveRows();
    }
}

void ListEngine::moveShown(Placement* p, Group* to) {
    // A shown row whose level key changed, into the shown leaf `to`: one
    // move, so that views keep it (and its selection); the groups it
    // leaves empty go after it, those it comes to are shown before.
    Group* from = p->parent;
    const int row = p->oldRow;
    // The group it comes to is looked into only when someone holds the
    // row: Qt's end of the move asks for the new index of each persistent
    // index of it (index() notes the group), and a batch told as one
    // change of layout finds the held rows' groups at its end. Any other
    // row passes into a group nobody looks into. Taken as looked into
    // whenever the row left an open one, groups nobody opened were told
    // row by row more and more over a session (each row that left an
    // open group opened one more), and so was every batch.
    showChain(to);
    const int dest = insertionPoint(to->shownRows, *p->item);
    const bool moves = tells(from->seen);
    const bool comes = !quiet_ && !moves && tells(to->seen);
    if (moves) {
        beginMoveRows(indexOfGroup(from), row, row, indexOfGroup(to), dest);
    } else if (comes) {
        beginInsertRows(indexOfGroup(to), dest, dest);
    }
    from->shownRows.erase(from->shownRows.begin() + row);
    to->shownRows.insert(to->shownRows.begin() + dest, p);
    p->rowHint = dest;
    p->parent = to;
    if (moves) {
        endMoveRows();
    } else if (comes) {
        endInsertRows();
    }
    addCount(from, -1);
    addCount(to, 1);
    if (p->copies) {
        addCopyRows(from, -copyExtra(p));
        addCopyRows(to, copyExtra(p));
    }
    hideEmptyChain(from, false);
}

void ListEngine::keepInAll(Group* leaf, Placement* p) {
    if (allKept_) {
        leaf->all.insert(leaf->all.begin() + insertionPoint(leaf->all, *p->item), p);
    }
}

void ListEngine::dropFromAll(Group* leaf, Placement* p) {
    if (allKept_) {
        const int at = findIn(leaf->all, p);
        if (at >= 0) {
            leaf->all.erase(leaf->all.begin() + at);
        }
    }
}

void ListEngine::dropEmptyGroups(Group* leaf) {
    // Groups with no placement left below go (none of them is shown).
    Group* group = leaf;
    while (group != &root_ && group->total == 0) {
        Group* above = group->parent;
        above->byKey.remove(group->keyId);
        above->groups.erase(std::find(above->groups.begin(), above->groups.end(), group));
        group->parent = nullptr;
        dead_.push_back(group);
        group = above;
    }
}

}  // namespace model
