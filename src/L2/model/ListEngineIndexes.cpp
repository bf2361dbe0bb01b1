// The list engine's indexes: the item model's view of its groups and
// rows, and what the program asks of a row by its index or its id.
#include "context/RowStore.h"
#include "model/ListEngine.h"
#include "model/ValueText.h"
#include "type/VornItem.h"

namespace model {

// ---------------------------------------------------------------------------
// Indexes

const ListEngine::Entry* ListEngine::entryOf(const QModelIndex& index) const {
    // The internal pointer means something only in an index this model made, so the model is
    // compared before the pointer is cast. Null stands for both an invalid and a foreign index,
    // and callers test for it.
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    return static_cast<const Entry*>(index.internalPointer());
}

// The invalid index stands for the root. A row, a foreign index or a column other than 0 gives
// null, so a group has children below its first column only.
const ListEngine::Group* ListEngine::groupOf(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return &root_;
    }
    const Entry* entry = entryOf(parent);
    return entry && entry->level && parent.column() == 0 ? static_cast<const Group*>(entry)
                                                         : nullptr;
}

// The walk up stops at the first group already marked, which relies on a marked group having all
// its ancestors marked. Code that clears marks must keep that so.
void ListEngine::markSeen(const Group* group) const {
    for (; group && !group->seen; group = group->parent) {
        group->seen = true;
    }
}

void ListEngine::closeGroup(const QModelIndex& parent) {
    // An invalid parent closes nothing here, although groupOf would read it as the root. A group
    // not marked has no marked group below it, so there is nothing to clear.
    const Group* closed = parent.isValid() ? groupOf(parent) : nullptr;
    if (!closed || !closed->seen) {
        return;
    }
    // The groups someone holds an index under stay looked into: the rows
    // before a held row must still be told for it to stay where it is.
    QSet<const Group*> held;
    for (const QModelIndex& index : persistentIndexList()) {
        const Entry* entry = entryOf(index);
        // A member row stands below its leading row, so the groups to keep are those above the
        // leader.
        if (entry && !entry->level && static_cast<const Placement*>(entry)->leader) {
            entry = static_cast<const Placement*>(entry)->leader;
        }
        // Each group goes in together with its ancestors, so meeting one already held ends the
        // walk. This also keeps the marks unbroken upwards when the others are cleared below.
        for (const Group* group = entry ? entry->parent : nullptr; group && !held.contains(group);
             group = group->parent) {
            held.insert(group);
        }
    }
    std::vector<const Group*> below{closed};
    // Bounded by the groups below the closed one, each visited once.
    while (!below.empty()) {
        const Group* group = below.back();
        below.pop_back();
        if (!held.contains(group)) {
            group->seen = false;
        }
        // Goes through all the groups, not just the shown ones, so that a hidden group does not
        // keep an old mark.
        below.insert(below.end(), group->groups.begin(), group->groups.end());
    }
}

QModelIndex ListEngine::indexOfGroup(const Group* group) const {
    if (group == &root_ || group->row < 0) {
        return QModelIndex();
    }
    // The pointer is stored as an Entry because entryOf casts it back to exactly that type; the
    // cast to const void's opposite is needed since createIndex takes a non-const pointer.
    return createIndex(group->row, 0, const_cast<Entry*>(static_cast<const Entry*>(group)));
}

QModelIndex ListEngine::indexOfPlacement(const Placement* p, int row, int column) const {
    return createIndex(row, column, const_cast<Entry*>(static_cast<const Entry*>(p)));
}

QModelIndex ListEngine::index(int row, int column, const QModelIndex& parent) const {
    // Rows below a leading row come from its copies, not from a group, so this is settled before
    // groupOf, which gives null for a row.
    if (const Placement* leader = leaderPlacement(parent)) {
        const std::vector<Placement*>& shown = leader->copies->shown;
        return row >= 0 && column >= 0 && column < titles_.size() &&
                       static_cast<std::size_t>(row) < shown.size()
                   ? indexOfPlacement(shown[static_cast<std::size_t>(row)], row, column)
                   : QModelIndex();
    }
    const Group* group = groupOf(parent);
    if (!group || row < 0 || column < 0 || column >= titles_.size()) {
        return QModelIndex();
    }
    // Handing out a child index counts as looking into the group, and so marks it and its
    // ancestors, even when the row turns out to be past the end.
    markSeen(group);
    const std::size_t at = static_cast<std::size_t>(row);
    if (innermost(group)) {
        return at < group->shownRows.size() ? indexOfPlacement(group->shownRows[at], row, column)
                                            : QModelIndex();
    }
    if (at >= group->shownGroups.size()) {
        return QModelIndex();
    }
    return createIndex(row, column,
                       const_cast<Entry*>(static_cast<const Entry*>(group->shownGroups[at])));
}

QModelIndex ListEngine::parent(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    if (entry && !entry->level) {
        // A member's parent is its leader's row, so this comes before the group is looked at.
        if (const Placement* leader = static_cast<const Placement*>(entry)->leader) {
            return indexOfShownPlacement(leader);
        }
    }
    if (!entry || !entry->parent || entry->parent == &root_) {
        return QModelIndex();
    }
    return indexOfGroup(entry->parent);
}

int ListEngine::rowCount(const QModelIndex& parent) const {
    if (const Placement* leader = leaderPlacement(parent)) {
        return static_cast<int>(leader->copies->shown.size());
    }
    // Counting does not mark the group as seen; only asking for an index does.
    const Group* group = groupOf(parent);
    if (!group) {
        return 0;
    }
    return static_cast<int>(innermost(group) ? group->shownRows.size() : group->shownGroups.size());
}

int ListEngine::columnCount(const QModelIndex&) const {
    return titles_.size();
}

bool ListEngine::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant ListEngine::data(const QModelIndex& index, int role) const {
    const Entry* entry = entryOf(index);
    if (!entry) {
        return QVariant();
    }
    if (entry->level) {
        const auto* group = static_cast<const Group*>(entry);
        if (role == Qt::BackgroundRole) {
            // A group has no record, so the background function is called with null and must
            // accept it.
            return background_ ? background_(nullptr) : QVariant();
        }
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.column() == 0) {
            // The number adds the copies' rows to the group's own: key "A" with count 3 and
            // copyRows 2 reads "A (5)".
            return QStringLiteral("%1 (%2)")
                .arg(group->key.toString())
                .arg(group->count + group->copyRows);
        }
        return QVariant();
    }
    const Item& item = *static_cast<const Placement*>(entry)->item;
    if (role == Qt::BackgroundRole) {
        return background_ ? background_(item.row) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return QVariant();
    }
    return value(item, index.column());
}

QVariant ListEngine::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < titles_.size()) {
        return titles_.at(section);
    }
    return QVariant();
}

Qt::ItemFlags ListEngine::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemFlags();
    }
    // A row of a job or worker never has rows below it: views need not ask.
    // Without levels every row is one, and its entry is not read (a view
    // laying out a re-sorted list asks for every row, whose entries then
    // lie all over memory).
    // With process grouping a leading job's row has its members below it.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (levels_.isEmpty() && !processGroups_) {
        return flags | Qt::ItemNeverHasChildren;
    }
    const Entry* entry = entryOf(index);
    if (entry && !entry->level && processGroups_) {
        // A row without a leader may have members, so the flag is left off even if it has none at
        // present; rowCount then tells.
        return static_cast<const Placement*>(entry)->leader ? flags | Qt::ItemNeverHasChildren
                                                            : flags;
    }
    return entry && !entry->level ? flags | Qt::ItemNeverHasChildren : flags;
}

QModelIndex ListEngine::indexOfId(const QVariant& id, int column) const {
    const Item* item = items_.value(RowId(id), nullptr);
    if (!item) {
        return QModelIndex();
    }
    // An item may stand in several groups: the first placement that is shown and found gives the
    // index, and its groups are marked as seen, as in index().
    for (const auto& p : item->placements) {
        if (p->shown) {
            const int row = findShown(p.get());
            if (row >= 0) {
                markSeen(p->parent);
                return indexOfPlacement(p.get(), row, column);
            }
        }
    }
    return QModelIndex();
}

QVariant ListEngine::idOf(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    return entry && !entry->level ? static_cast<const Placement*>(entry)->item->id : QVariant();
}

const type::VornItemData* ListEngine::rowOf(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    return entry && !entry->level ? static_cast<const Placement*>(entry)->item->row : nullptr;
}

bool ListEngine::isLevel(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    return entry && entry->level;
}

// An invalid result may also be the key of a group of rows without a value; isLevel tells the two
// apart.
QVariant ListEngine::levelKey(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    return entry && entry->level ? static_cast<const Group*>(entry)->key : QVariant();
}

// The invalid index gives the root's count, while a row or a group's index outside column 0 gives
// 0. The sum is the one data() puts in the group's text.
int ListEngine::shownCount(const QModelIndex& level) const {
    const Group* group = groupOf(level);
    return group ? group->count + group->copyRows : 0;
}

}  // namespace model
