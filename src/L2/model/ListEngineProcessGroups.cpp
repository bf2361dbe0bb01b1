// The list engine's process grouping: the member jobs of each process group
// shown again below every row of the group's leading job, kept in place as
// the rows change.
#include <algorithm>

#include "model/ListEngine.h"
#include "model/ListEngineHelpers.h"
#include "model/ValueText.h"
#include "type/VornJob.h"

namespace model {

// The copies are owned by `all`; `shown` lists the same pointers and frees nothing. A copy taken
// out of `all` must therefore be deleted or handed to another owner by whoever took it, as
// leaveLeader and detachCopies do.
ListEngine::Copies::~Copies() {
    for (Placement* copy : all) {
        delete copy;
    }
}

namespace {

// Where the copy of `item` stands among a leading row's copies: at `guess`
// (where its order puts it) or, when its value changed since it was placed,
// wherever it is; all.size() when it has none there.
template <typename Placement, typename Item>
std::size_t copyOf(const std::vector<Placement*>& all, std::size_t guess, const Item* item) {
    // The guess may be one past the end, when the item sorts behind all the copies, so the bound
    // is tested first.
    if (guess < all.size() && all[guess]->item == item) {
        return guess;
    }
    return static_cast<std::size_t>(
        std::find_if(all.begin(), all.end(),
                     [item](const Placement* c) { return c->item == item; }) -
        all.begin());
}

}  // namespace

// Switches the member rows on or off as a layout change rather than a reset, so views keep their
// persistent indexes to the ordinary rows. Setting the value already held does nothing.
void ListEngine::setProcessGrouping(bool on) {
    if (on == processGroups_) {
        return;
    }
    // The rows shown keep their places: only member rows come or go, and
    // those held by anyone go with them.
    emit layoutAboutToBeChanged();
    // Read and mapped before any copy is dropped: telling a member row from an ordinary one reads
    // its placement, which dropAllCopies frees.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        // An entry is a placement only when it is not a level row, so `level` is tested before the
        // cast. A placement with a leader is a copy, and its index becomes invalid.
        const Entry* entry = entryOf(index);
        const bool copy = entry && !entry->level && static_cast<const Placement*>(entry)->leader;
        after.append(copy ? QModelIndex() : index);
    }
    if (on) {
        processGroups_ = true;
        buildAllCopies();
        refilterCopies();
    } else {
        // The flag is cleared after this call, because dropAllCopies returns at once when grouping
        // is off and no members are recorded.
        dropAllCopies();
        processGroups_ = false;
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// Answers whether the item's job belongs below another job, and writes that job's id. A job 412
// with pgrp 400 gives 400; job 400 with pgrp 400 leads itself and gives false, as does a row that
// is not a job. On false `leader` is left untouched, so callers set it to 0 beforehand.
bool ListEngine::leaderOf(const Item& item, int* leader) {
    const type::VornJob* job = item.row && item.row->element ? item.row->element->asJob() : nullptr;
    if (!job || job->pgrp == job->id) {
        return false;
    }
    *leader = job->pgrp;
    return true;
}

// Null when no row with this id is held. Members may be recorded under such an id all the same:
// they stay in members_ until the leading job's row comes and attachCopies looks them up.
ListEngine::Item* ListEngine::leaderItem(int leader) const {
    return items_.value(RowId(QVariant(leader)), nullptr);
}

// The placement whose member rows lie below `parent`, or null. Only column 0 of an ordinary row
// can have them; a copy has a leader itself and is refused, so the nesting stays one deep.
const ListEngine::Placement* ListEngine::leaderPlacement(const QModelIndex& parent) const {
    const Entry* entry = entryOf(parent);
    if (!entry || entry->level || parent.column() != 0) {
        return nullptr;
    }
    const auto* p = static_cast<const Placement*>(entry);
    return !p->leader && p->copies ? p : nullptr;
}

QModelIndex ListEngine::indexOfShownPlacement(const Placement* p, int column) const {
    // By its row alone: views ask for the parents of member rows while a
    // leading job's row is on its way out, marked hidden already.
    if (!p->parent) {
        return QModelIndex();
    }
    // The remembered row is only a hint: rows that came or went above it shift it, so it is used
    // only if the list still holds `p` there. Otherwise the row is searched for and remembered
    // again. A copy has no parent group and got an invalid index above.
    const std::vector<Placement*>& rows = p->parent->shownRows;
    const int hint = p->copies ? p->copies->leaderRow : -1;
    if (hint >= 0 && static_cast<std::size_t>(hint) < rows.size() &&
        rows[static_cast<std::size_t>(hint)] == p) {
        return indexOfPlacement(p, hint, column);
    }
    const int row = findIn(rows, p);
    if (p->copies) {
        p->copies->leaderRow = row;
    }
    return row < 0 ? QModelIndex() : indexOfPlacement(p, row, column);
}

// The filter's answer for a member row, which can differ from the same item's answer as an
// ordinary row because the row above it is another. `copy.leader` must be set before the call: its
// item's id is read for the free-text terms.
bool ListEngine::copyAccepted(const Placement& copy) const {
    const Item& item = *copy.item;
    // Statuses and forced rows are asked first and hold even when there is no pattern.
    if (!passesStatusesAndForced(item)) {
        return false;
    }
    if (pattern_.isEmpty()) {
        return true;
    }
    const auto cell = [this, &item](int column, bool) -> const QVariant& {
        return value(item, column);
    };
    // The row above a member row is its leading job's: its id helps the
    // free-text terms.
    const QVariant& leaderId = copy.leader->item->id;
    const auto parentText = [&leaderId](QString* text) {
        *text = util::toString(leaderId);
        return true;
    };
    return evaluator_.acceptsPrepared(filterColumns_, cell, parentText);
}

// The number of shown member rows beyond the first: none or one gives 0, three give 2. Group
// counts are kept in this measure, so callers changing a shown list take it before and after and
// pass on the difference.
int ListEngine::copyExtra(const Placement* leader) {
    return leader->copies && !leader->copies->shown.empty()
               ? static_cast<int>(leader->copies->shown.size()) - 1
               : 0;
}

// Adds the difference to the group and to all those above it up to the root. Each group enters
// touched_ once per batch, since its `touched` mark is compared with the current batch number.
void ListEngine::addCopyRows(Group* from, int delta) {
    if (delta == 0) {
        return;
    }
    for (Group* group = from; group; group = group->parent) {
        group->copyRows += delta;
        if (group->touched != batch_) {
            group->touched = batch_;
            touched_.push_back(group);
        }
    }
}

// ---------------------------------------------------------------------------
// Rows that come and go

void ListEngine::attachCopies(Placement* leader) {
    // A new place of a leading job: its member rows are made, sorted at
    // once, and those shown announced as one block. Members name their
    // leading job by its id, a number.
    if (leader->copies && !leader->copies->all.empty()) {
        // Member rows already there are kept; making them twice would show each member twice.
        return;
    }
    // A string id is refused before the conversion, because QVariant would turn the text "400"
    // into the number 400 and find the members of a job that this row is not.
    const QVariant& key = leader->item->id;
    bool number = false;
    const int id = key.userType() == QMetaType::QString ? 0 : key.toInt(&number);
    const auto found = number ? members_.constFind(id) : members_.cend();
    if (found == members_.cend() || found.value().isEmpty()) {
        return;
    }
    leader->copies = std::make_unique<Copies>();
    Copies& copies = *leader->copies;
    for (Item* member : found.value()) {
        if (member == leader->item) {
            continue;
        }
        auto* copy = new Placement;
        copy->item = member;
        copy->leader = leader;
        copies.all.push_back(copy);
    }
    // The members come from a set without a useful order, so the copies are sorted here, before
    // the shown ones are picked in that same order.
    std::sort(copies.all.begin(), copies.all.end(), [this](const Placement* a, const Placement* b) {
        return before(*a->item, *b->item);
    });
    // Gathered apart from copies.shown, which must stay empty until beginInsertRows has been
    // called: views may still ask for the old row count until then.
    std::vector<Placement*> shown;
    for (Placement* copy : copies.all) {
        copy->shown = copyAccepted(*copy);
        if (copy->shown) {
            shown.push_back(copy);
        }
    }
    if (shown.empty()) {
        return;
    }
    // Below a hidden leading row nothing is announced or counted, yet the list is filled, so that
    // it is right when the row is shown.
    if (!leader->shown) {
        copies.shown.swap(shown);
        return;
    }
    beginInsertRows(indexOfShownPlacement(leader), 0, static_cast<int>(shown.size()) - 1);
    copies.shown.swap(shown);
    endInsertRows();
    // The list was empty before, so the whole extra is the difference: three shown members add 2.
    addCopyRows(leader->parent, copyExtra(leader));
}

// Records a new item as a member and puts a copy of it below the leading job's places. It is
// recorded even when the leading job has no row yet; attachCopies then makes the copy later.
void ListEngine::joinLeader(Item* item) {
    int leader = 0;
    item->member = leaderOf(*item, &leader);
    item->leader = leader;
    if (!item->member) {
        return;
    }
    members_[leader].insert(item);
    Item* head = leaderItem(leader);
    if (!head || head == item) {
        return;
    }
    // A job listed in several groups has several placements, and each gets a copy of its own.
    for (const auto& p : head->placements) {
        auto copy = std::make_unique<Placement>();
        copy->item = item;
        insertCopy(p.get(), std::move(copy));
    }
}

// Undoes joinLeader, going by the leader recorded in the item and not by its row, whose job may
// name another one by now.
void ListEngine::leaveLeader(Item* item) {
    if (!item->member) {
        return;
    }
    item->member = false;
    const auto members = members_.find(item->leader);
    if (members != members_.end()) {
        members.value().remove(item);
        if (members.value().isEmpty()) {
            // Empty sets are removed, so that members_ holds an id only while it has members and
            // dropAllCopies can tell from an empty map that there is nothing recorded.
            members_.erase(members);
        }
    }
    Item* head = leaderItem(item->leader);
    if (!head || head == item) {
        return;
    }
    for (const auto& p : head->placements) {
        if (!p->copies) {
            continue;
        }
        std::vector<Placement*>& all = p->copies->all;
        const std::size_t at =
            copyOf(all, static_cast<std::size_t>(insertionPoint(all, *item)), item);
        if (at >= all.size()) {
            continue;
        }
        Placement* copy = all[at];
        // Hidden first, while the copy is still alive and in its list, so views are told of the
        // removal before the memory goes.
        if (copy->shown) {
            hideCopy(copy, findIn(p->copies->shown, copy));
        }
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(at));
        delete copy;
    }
}

// Takes over a new copy, files it in order and shows it if the filter accepts it. From the release
// on, the leader's Copies owns it.
void ListEngine::insertCopy(Placement* leader, std::unique_ptr<Placement> made) {
    if (!leader->copies) {
        leader->copies = std::make_unique<Copies>();
    }
    Placement* copy = made.release();
    copy->leader = leader;
    copy->parent = nullptr;
    // Starts hidden whatever the answer; showCopy alone sets the flag, together with the shown
    // list and the counts.
    copy->shown = false;
    std::vector<Placement*>& all = leader->copies->all;
    all.insert(all.begin() + insertionPoint(all, *copy->item), copy);
    if (copyAccepted(*copy)) {
        showCopy(copy);
    }
}

// Puts a copy into its leader's shown list at its sorted place. Views hear of it only when the
// leading row is shown itself. The second shown member raises the extra from 0 to 1; the first
// leaves it at 0.
void ListEngine::showCopy(Placement* copy) {
    Placement* leader = copy->leader;
    std::vector<Placement*>& shown = leader->copies->shown;
    const int row = insertionPoint(shown, *copy->item);
    const int extra = copyExtra(leader);
    const bool told = leader->shown;
    if (told) {
        beginInsertRows(indexOfShownPlacement(leader), row, row);
    }
    shown.insert(shown.begin() + row, copy);
    copy->shown = true;
    if (told) {
        endInsertRows();
        addCopyRows(leader->parent, copyExtra(leader) - extra);
    }
}

// Takes a copy out of its leader's shown list; it stays in `all`, or with whoever detached it.
// `row` must be its present row there.
void ListEngine::hideCopy(Placement* copy, int row) {
    Placement* leader = copy->leader;
    std::vector<Placement*>& shown = leader->copies->shown;
    // When the copy is not at that row, as with -1 from a failed search, only its flag is cleared:
    // no row is removed and no signal sent.
    if (row < 0 || static_cast<std::size_t>(row) >= shown.size() ||
        shown[static_cast<std::size_t>(row)] != copy) {
        copy->shown = false;
        return;
    }
    const int extra = copyExtra(leader);
    const bool told = leader->shown;
    if (told) {
        beginRemoveRows(indexOfShownPlacement(leader), row, row);
    }
    shown.erase(shown.begin() + row);
    copy->shown = false;
    if (told) {
        endRemoveRows();
        addCopyRows(leader->parent, copyExtra(leader) - extra);
    }
}

// ---------------------------------------------------------------------------
// A changed row's member rows

std::vector<std::unique_ptr<ListEngine::Placement>> ListEngine::detachCopies(Item* item) {
    // Call this before the item's row is changed, as the searches go by the old sort value. The
    // copies leave `all` but remain in their leaders' shown lists, so views see no change yet. The
    // result must go to reattachCopies: destroying it earlier would leave freed pointers in those
    // lists.
    std::vector<std::unique_ptr<Placement>> detached;
    Item* head = item->member ? leaderItem(item->leader) : nullptr;
    if (!head || head == item) {
        return detached;
    }
    for (const auto& p : head->placements) {
        if (!p->copies) {
            continue;
        }
        std::vector<Placement*>& all = p->copies->all;
        const std::size_t at =
            copyOf(all, static_cast<std::size_t>(insertionPoint(all, *item)), item);
        if (at >= all.size()) {
            continue;
        }
        Placement* copy = all[at];
        // Its shown row, found by the order it has before the change.
        copy->oldRow = copy->shown ? findIn(p->copies->shown, copy) : -1;
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(at));
        detached.emplace_back(copy);
    }
    return detached;
}

// Second half of a change, after detachCopies and the new values. It moves the item to its new
// leader's members, pairs the detached copies with that leader's places, moves, shows or hides
// them, frees those left over and makes those lacking. `columns` is the mask of changed columns to
// announce.
void ListEngine::reattachCopies(Item* item, std::vector<std::unique_ptr<Placement>> detached,
                                quint64 columns) {
    int leader = 0;
    const bool member = leaderOf(*item, &leader);
    if (member != item->member || (member && leader != item->leader)) {
        // Uses the old leader still recorded in the item, so it must run before the two
        // assignments below.
        if (item->member) {
            const auto members = members_.find(item->leader);
            if (members != members_.end()) {
                members.value().remove(item);
                if (members.value().isEmpty()) {
                    members_.erase(members);
                }
            }
        }
        if (member) {
            members_[leader].insert(item);
        }
    }
    item->member = member;
    item->leader = leader;
    // Stays empty when the item is no member now or its leading job has no row; all the detached
    // copies are then left over and removed below.
    std::vector<Placement*> targets;
    if (member) {
        Item* head = leaderItem(leader);
        if (head && head != item) {
            for (const auto& p : head->placements) {
                targets.push_back(p.get());
            }
        }
    }
    // Each member row goes to a place of the leading job, in the same group
    // where it can, a shown row before a hidden one: a move where it is
    // shown before and after, else out and in.
    std::vector<int> pairs(targets.size(), -1);
    std::vector<char> taken(detached.size(), 0);
    for (std::size_t t = 0; t < targets.size(); ++t) {
        for (std::size_t d = 0; d < detached.size(); ++d) {
            if (!taken[d] && detached[d]->leader->parent == targets[t]->parent) {
                pairs[t] = static_cast<int>(d);
                taken[d] = 1;
                break;
            }
        }
    }
    // Targets still without a copy take one whose row is really on view first, as only that can
    // become a move; the second round takes whatever is left.
    for (const bool visibleOnly : {true, false}) {
        for (std::size_t t = 0; t < targets.size(); ++t) {
            for (std::size_t d = 0; d < detached.size() && pairs[t] < 0; ++d) {
                const Placement* copy = detached[d].get();
                if (!taken[d] && (!visibleOnly || (copy->shown && copy->leader->shown))) {
                    pairs[t] = static_cast<int>(d);
                    taken[d] = 1;
                }
            }
        }
    }
    for (std::size_t t = 0; t < targets.size(); ++t) {
        if (pairs[t] < 0) {
            continue;
        }
        Placement* copy = detached[static_cast<std::size_t>(pairs[t])].release();
        Placement* from = copy->leader;
        Placement* to = targets[t];
        if (!to->copies) {
            to->copies = std::make_unique<Copies>();
        }
        std::vector<Placement*>& all = to->copies->all;
        // The new leader is set just for the filter's question, which reads its id, then put back:
        // hideCopy and the moves below find the old shown list through `copy->leader`.
        copy->leader = to;
        const bool now = copyAccepted(*copy);
        copy->leader = from;
        all.insert(all.begin() + insertionPoint(all, *item), copy);
        const int row = copy->oldRow;
        // Same place, shown before and after: the row moves at most within its list, so no count
        // changes.
        if (copy->shown && now && from == to) {
            std::vector<Placement*>& rows = to->copies->shown;
            // The list still holds the copy at its old row, where its new value may break the
            // order. The neighbours tell which way it must go, and the binary search covers only
            // that side, which is sorted without it.
            int dest = row;
            if (row > 0 && before(*item, *rows[static_cast<std::size_t>(row - 1)]->item)) {
                dest = static_cast<int>(
                    std::lower_bound(rows.begin(), rows.begin() + row, item,
                                     [this](const Placement* q, const Item* wanted) {
                                         return before(*q->item, *wanted);
                                     }) -
                    rows.begin());
            } else if (row + 1 < static_cast<int>(rows.size()) &&
                       before(*rows[static_cast<std::size_t>(row + 1)]->item, *item)) {
                // The search counts the copy's old row too, hence the 1 taken off. From row 1 in a
                // list of five, a search result of 4 means the copy ends in row 3.
                dest = static_cast<int>(
                           std::lower_bound(rows.begin() + row + 1, rows.end(), item,
                                            [this](const Placement* q, const Item* wanted) {
                                                return before(*q->item, *wanted);
                                            }) -
                           rows.begin()) -
                       1;
            }
            if (dest != row) {
                const bool told = to->shown;
                if (told) {
                    const QModelIndex parent = indexOfShownPlacement(to);
                    // Qt wants the destination as a row before the move, so moving down needs one
                    // more: from row 1 to a final row 3, it is given 4.
                    beginMoveRows(parent, row, row, parent, dest > row ? dest + 1 : dest);
                }
                // One rotation shifts the rows between by one. From 1 to 3, a X c d e becomes a c
                // d X e.
                if (dest > row) {
                    std::rotate(rows.begin() + row, rows.begin() + row + 1,
                                rows.begin() + dest + 1);
                } else {
                    std::rotate(rows.begin() + dest, rows.begin() + row, rows.begin() + row + 1);
                }
                if (told) {
                    endMoveRows();
                }
            }
        } else if (copy->shown && now && from->shown && to->shown) {
            // Into another leading job's row: one move, so views keep it.
            std::vector<Placement*>& source = from->copies->shown;
            std::vector<Placement*>& target = to->copies->shown;
            // Source and target are different lists here, so the insertion point is both Qt's
            // destination and the final row, with no correction for the row taken out.
            const int dest = insertionPoint(target, *item);
            const int fromExtra = copyExtra(from);
            const int toExtra = copyExtra(to);
            beginMoveRows(indexOfShownPlacement(from), row, row, indexOfShownPlacement(to), dest);
            source.erase(source.begin() + row);
            target.insert(target.begin() + dest, copy);
            copy->leader = to;
            endMoveRows();
            // Both differences are needed: if the old leader goes from three shown members to two
            // and the new one from none to one, they are -1 and 0.
            addCopyRows(from->parent, copyExtra(from) - fromExtra);
            addCopyRows(to->parent, copyExtra(to) - toExtra);
        } else {
            if (copy->shown) {
                // Must come before the leader is changed, since hideCopy looks in the list of the
                // copy's present leader.
                hideCopy(copy, row);
            }
            copy->leader = to;
            if (now) {
                showCopy(copy);
            }
        }
        copy->leader = to;
        copy->oldRow = -1;
    }
    for (std::unique_ptr<Placement>& copy : detached) {
        // Paired copies were released and are null here. A leftover still shown must leave its
        // leader's list before clear() frees it.
        if (copy && copy->shown) {
            hideCopy(copy.get(), copy->oldRow);
        }
    }
    detached.clear();
    // Targets that got no detached copy, as when the leading job lies in more groups than before,
    // get a new one.
    for (std::size_t t = 0; t < targets.size(); ++t) {
        if (pairs[t] < 0) {
            auto copy = std::make_unique<Placement>();
            copy->item = item;
            insertCopy(targets[t], std::move(copy));
        }
    }
    // With the copies in their final places, the changed cells are announced. A copy now stands
    // where its new value sorts, so its insertion point finds it.
    for (Placement* to : targets) {
        if (!to->copies) {
            continue;
        }
        const std::vector<Placement*>& all = to->copies->all;
        const int at = insertionPoint(all, *item);
        if (at < static_cast<int>(all.size()) && all[static_cast<std::size_t>(at)]->item == item) {
            announceCopyCells(all[static_cast<std::size_t>(at)], columns);
        }
    }
}

// Tells views which cells of a shown member row changed. Nothing is sent when its leading row is
// hidden, for then views do not know the row.
void ListEngine::announceCopyCells(const Placement* copy, quint64 columns) {
    if (columns == 0 || !copy->shown || !copy->leader->shown) {
        return;
    }
    const int row = findIn(copy->leader->copies->shown, copy);
    if (row < 0) {
        return;
    }
    // One range from the first to the last changed column is sent: columns 2 and 5 give 2 to 5,
    // including the unchanged ones between.
    int first = -1;
    int last = -1;
    for (int column = 0; column < titles_.size(); ++column) {
        if ((columns & context::StoreChange::columnBit(column)) != 0) {
            first = first < 0 ? column : first;
            last = column;
        }
    }
    if (first >= 0 && background_) {
        // Its colour, made of the whole record, is in every cell.
        emit dataChanged(indexOfPlacement(copy, row, 0),
                         indexOfPlacement(copy, row, titles_.size() - 1), engine::rowColourRoles());
    } else if (first >= 0) {
        emit dataChanged(indexOfPlacement(copy, row, first), indexOfPlacement(copy, row, last),
                         {Qt::DisplayRole, Qt::EditRole});
    }
}

// ---------------------------------------------------------------------------
// Whole passes

template <typename Visit>
void ListEngine::forEachLeaderPlacement(Visit visit) {
    // Reaches leading jobs through the recorded members, so the cost follows the number of groups
    // and not of rows. `visit` must not change members_, which is being walked.
    for (auto it = members_.cbegin(); it != members_.cend(); ++it) {
        Item* head = leaderItem(it.key());
        if (!head) {
            continue;
        }
        for (const auto& p : head->placements) {
            if (p->copies) {
                visit(p.get());
            }
        }
    }
}

// Makes the members and copies from nothing without any signal, so it belongs inside a model reset
// or layout change. Copies are sorted but not yet filtered: refilterCopies must follow.
void ListEngine::buildAllCopies() {
    members_.clear();
    // All members are recorded before the first copy is made, since a member can come later in the
    // list than its leading job.
    for (Item* item : list_) {
        int leader = 0;
        item->member = leaderOf(*item, &leader);
        item->leader = leader;
        if (item->member) {
            members_[leader].insert(item);
        }
    }
    // Every member row of every leading job's place, in order; what the
    // filter shows of them follows (refilterCopies).
    for (auto it = members_.cbegin(); it != members_.cend(); ++it) {
        Item* head = leaderItem(it.key());
        if (!head) {
            continue;
        }
        for (const auto& p : head->placements) {
            // Replacing the holder frees any copies it had. A leading job in two groups with three
            // members gets six copies in all.
            p->copies = std::make_unique<Copies>();
            std::vector<Placement*>& all = p->copies->all;
            all.reserve(static_cast<std::size_t>(it.value().size()));
            for (Item* member : it.value()) {
                if (member == head) {
                    continue;
                }
                auto* copy = new Placement;
                copy->item = member;
                copy->leader = p.get();
                all.push_back(copy);
            }
            std::sort(all.begin(), all.end(), [this](const Placement* a, const Placement* b) {
                return before(*a->item, *b->item);
            });
        }
    }
}

// Frees the copies without a signal. It walks the items and groups, so rebuildWith calls it before
// clearing either.
void ListEngine::dropAllCopies() {
    if (!processGroups_ && members_.isEmpty()) {
        return;
    }
    for (Item* item : list_) {
        // `leader` keeps its old value; it counts only while `member` is true.
        item->member = false;
        for (const auto& p : item->placements) {
            p->copies.reset();
        }
    }
    members_.clear();
    std::function<void(Group*)> zero = [&zero](Group* group) {
        group->copyRows = 0;
        for (Group* below : group->groups) {
            zero(below);
        }
    };
    zero(&root_);
}

// Answers every copy afresh and counts the groups' extra rows again from zero, without signals.
// The leading rows' own answers must be up to date, which is why refilterAll calls this last.
void ListEngine::refilterCopies() {
    std::function<void(Group*)> zero = [&zero](Group* group) {
        group->copyRows = 0;
        for (Group* below : group->groups) {
            zero(below);
        }
    };
    zero(&root_);
    forEachLeaderPlacement([this](Placement* leader) {
        Copies& copies = *leader->copies;
        copies.shown.clear();
        for (Placement* copy : copies.all) {
            copy->shown = copyAccepted(*copy);
            if (copy->shown) {
                // Taken in the order of `all`, so the shown list needs no sort.
                copies.shown.push_back(copy);
            }
        }
        // Copies below a hidden leading row are answered too but not counted, matching showCopy
        // and hideCopy.
        if (leader->shown) {
            const int extra = copyExtra(leader);
            for (Group* group = leader->parent; group; group = group->parent) {
                group->copyRows += extra;
            }
        }
    });
}

// Puts the copies in order after the sorting changed. The filter's answers are kept, so the shown
// lists hold the same copies and the groups' counts stay right. No signal is sent from here.
void ListEngine::resortCopies() {
    forEachLeaderPlacement([this](Placement* leader) {
        Copies& copies = *leader->copies;
        const auto less = [this](const Placement* a, const Placement* b) {
            return before(*a->item, *b->item);
        };
        std::sort(copies.all.begin(), copies.all.end(), less);
        copies.shown.clear();
        for (Placement* copy : copies.all) {
            if (copy->shown) {
                copies.shown.push_back(copy);
            }
        }
    });
}

}  // namespace model
