// How the grouping model follows the list after its first build: batches,
// removed ids and the poll loop's staleness question.
#include <algorithm>
#include <limits>

#include "config/Constants.h"
#include "core/VnTime.h"
#include "logging/LogManager.h"
#include "model/RowTimes.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "type/VornJob.h"

namespace model {

namespace {

// Computed by the main window, never taken from a batch for an existing row.
constexpr int kEtaColumn = 6;
constexpr int kAverageColumn = 9;

// Types are compared as well because QVariant's == may convert: an int 5 and a double 5.0 are
// equal to it, yet count as a change here.
bool sameValue(const QVariant& a, const QVariant& b) {
    return a.userType() == b.userType() && a == b;
}

}  // namespace

// Column 0 of the batch decides the id. The map key only stands in when the batch leaves column 0
// out, as a batch of changed cells may do.
RowId VornItemCustomTreeProxyModel::rowIdOf(const QVariant& key, const type::VornItemData& data) {
    const auto column0 = data.values.constFind(0);
    return RowId(column0 == data.values.cend() ? key : column0.value());
}

// The node starts without a parent; it gets one when it is appended to the tree. Values whose
// column falls outside the width are dropped.
VornItemCustomTreeProxyModel::Node VornItemCustomTreeProxyModel::nodeFromRow(
    const type::VornItemData& data, int columns) const {
    int size = columns;
    // Without a column count the row sets its own width. QMap keeps its keys sorted, so lastKey()
    // is the highest: keys 0 and 4 give five columns.
    if (size <= 0 && !data.values.isEmpty()) {
        size = std::max(data.values.lastKey() + 1, 1);
    }
    QVector<QVariant> values(std::max(size, 0));
    for (auto it = data.values.cbegin(); it != data.values.cend(); ++it) {
        if (it.key() >= 0 && it.key() < values.size()) {
            values[it.key()] = it.value();
        }
    }
    auto node = std::make_shared<type::VornItem>(values, nullptr);
    node->setElement(data.element);
    return node;
}

// The first batch that holds rows builds the whole tree. Later batches change known rows in place
// and queue the new places, which are inserted together once every row has been seen.
void VornItemCustomTreeProxyModel::update(const type::UpdateDetail& detail) {
    const QMap<QVariant, type::VornItemData>& details = detail.details();
    if (details.isEmpty()) {
        return;
    }
    QSet<int> leaders;
    // An empty batch has already returned above, so it does not use up the first build.
    if (awaitingFirstUpdate_) {
        for (const type::VornItemData& data : details) {
            registerProcessGroup(data, leaders);
        }
        // With a source attached the tree is built from the source's nodes, and the batch itself
        // only adds to the process groups.
        if (source_) {
            buildModel(sourceNodes());
        } else {
            QVector<Node> nodes;
            for (const type::VornItemData& data : details) {
                nodes.append(nodeFromRow(data, columnCount()));
            }
            buildModel(nodes);
        }
        awaitingFirstUpdate_ = false;
        return;
    }

    const int columns = columnCount();
    const int last = std::max(columns - 1, 0);
    QVector<PendingAppend> appends;
    QVector<Node> emptied;
    for (auto it = details.cbegin(); it != details.cend(); ++it) {
        const type::VornItemData& data = it.value();
        const RowId id = rowIdOf(it.key(), data);
        registerProcessGroup(data, leaders);
        auto found = rows_.find(id);
        if (found == rows_.end()) {
            // This applies to grouped trees only. Without levels a row lacking a record is still
            // accepted and goes straight under the root.
            if (!levels_.isEmpty() && !data.element) {
                VN_LOG_WARNING(QStringLiteral("Row %1 of a batch has no record and is skipped")
                                   .arg(id.value().toString()));
                continue;
            }
            Rows& rows = rows_[id];
            placeNew(rows, nodeFromRow(data, columns), appends);
            // The new row may lead a group whose members arrived earlier, so it is checked for
            // copies at the end. ensureCopies returns at once for an id that has no members.
            leaders.insert(id.value().toInt());
            continue;
        }
        Rows& rows = found.value();
        bool computed = false;
        for (const Node& node : rows.placed) {
            // The call stands left of the || on purpose: the other way round, the first node that
            // reports a change would keep the remaining nodes from being updated.
            computed = applyValues(node, data, columns) || computed;
        }
        for (const Node& node : rows.copies) {
            computed = applyValues(node, data, columns) || computed;
        }
        if (rows.spare) {
            // The result is not needed, since a spare node is outside the tree and no view has to
            // hear of it.
            applyValues(rows.spare, data, columns);
        }
        if (!levels_.isEmpty()) {
            // Regrouping runs after the new values are in, because the paths are worked out from
            // the node, and before the announcements, so that a node waiting for its new place is
            // not announced at the old one.
            replaceIfNeeded(id, rows, appends, emptied, leaders);
        }
        // Announced row by row as each row changes: a sorting view above
        // re-places one changed row among rows that are all in order. Told
        // of many changed rows at once, it would look for each one's place
        // among the others' stale positions and leave rows out of order.
        for (const Node& node : rows.placed) {
            announceChanged(node, data, last, computed);
        }
        for (const Node& node : rows.copies) {
            announceChanged(node, data, last, computed);
        }
    }
    // The order of these steps matters. Sweeping first could remove a level row that lost its last
    // row but is about to receive another, and flushAppends would then drop the queued rows
    // because their parent is no longer in the tree. Copies come last because ensureCopies only
    // serves leaders already in the tree.
    flushAppends(appends);
    sweepEmptyLevels(emptied);
    if (groupByProcessGroup_) {
        for (int leader : leaders) {
            ensureCopies(leader);
        }
    }
}

void VornItemCustomTreeProxyModel::announceChanged(const Node& node, const type::VornItemData& data,
                                                   int lastColumn, bool computed) {
    // A row waiting to be appended is announced by its insertion.
    if (!inTree(node)) {
        return;
    }
    const QModelIndex first = indexOfNode(node, 0);
    if (!first.isValid()) {
        return;
    }
    // Shaded rows take their colour from the record: the whole row. Else
    // the columns the batch brings, from the first to the last, so that a
    // view repaints those cells only (one cell is the common case of a feed).
    int from = shadedRows_ ? 0 : -1;
    int to = shadedRows_ ? lastColumn : -1;
    if (!shadedRows_) {
        for (auto it = data.values.cbegin(); it != data.values.cend(); ++it) {
            if (it.key() >= 0 && it.key() <= lastColumn) {
                // The keys come in ascending order, so the first one in range fixes the start and
                // the last one in range the end.
                from = from < 0 ? it.key() : from;
                to = it.key();
            }
        }
        // The record's carry-over rewrote the ETA or Average cell, which the
        // batch's values do not bring: a view sorted by it re-places the row.
        if (computed && kEtaColumn <= lastColumn) {
            // For example, a batch with columns 2 and 5 in a model whose last column is 12 widens
            // from 2..5 to 2..9. In a model that ends at column 7 the range stops at 7.
            from = from < 0 ? kEtaColumn : std::min(from, kEtaColumn);
            to = std::max(to, std::min(kAverageColumn, lastColumn));
        }
    }
    // The start is still -1 when an unshaded row got nothing but a record that left both computed
    // cells alone; nothing is emitted then.
    if (from >= 0) {
        emit dataChanged(createIndex(first.row(), from, node.get()),
                         createIndex(first.row(), to, node.get()), kDisplayAndEditRoles());
    }
}

const QVector<int>& VornItemCustomTreeProxyModel::kDisplayAndEditRoles() {
    static const QVector<int> roles{Qt::DisplayRole, Qt::EditRole};
    return roles;
}

// Returns whether the new record changed one of the two computed cells, which announceChanged
// needs to know because the batch's own values do not show it.
bool VornItemCustomTreeProxyModel::applyValues(const Node& node, const type::VornItemData& data,
                                               int columns) const {
    // A row that comes without its record keeps the one it has.
    bool computed = false;
    if (data.element) {
        // Both cells are copied before setElement, which can rewrite them; read afterwards, there
        // would be nothing to compare with.
        const QVariant eta = node->data(kEtaColumn);
        const QVariant average = node->data(kAverageColumn);
        node->setElement(data.element);
        computed = !sameValue(node->data(kEtaColumn), eta) ||
                   !sameValue(node->data(kAverageColumn), average);
    }
    for (auto it = data.values.cbegin(); it != data.values.cend(); ++it) {
        const int column = it.key();
        if (column == kEtaColumn || column == kAverageColumn || column < 0 || column >= columns) {
            continue;
        }
        node->setData(column, it.value());
    }
    return computed;
}

// Gives a new row its places. Each path needs a node of its own, since a node has one parent:
// three paths take the original and two copies, all listed in placed.
void VornItemCustomTreeProxyModel::placeNew(Rows& rows, const Node& node,
                                            QVector<PendingAppend>& appends) {
    if (levels_.isEmpty()) {
        rows.placed.append(node);
        queueAppend(root_, node, appends);
        return;
    }
    const QVector<Path> paths = pathsOf(node);
    if (paths.isEmpty()) {
        // A row that belongs to no group is kept as the spare, so later batches still find it by
        // id and can place it once its keys yield a path.
        rows.spare = node;
        return;
    }
    for (const Path& path : paths) {
        const Node placed = rows.placed.isEmpty() ? node : makeCopy(node);
        rows.placed.append(placed);
        // A missing level row is created and announced at once, while the row itself waits in the
        // queue.
        queueAppend(levelRowFor(path), placed, appends);
    }
}

// Paths match only with equal length and equal keys in the same order. Keys are compared as RowId,
// the form that also keys rows_.
bool VornItemCustomTreeProxyModel::samePath(const Path& a, const Path& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (RowId(a.at(i)) != RowId(b.at(i))) {
            return false;
        }
    }
    return true;
}

// Compares where the row stands with where its keys now put it, and moves only the difference. Say
// it stands under A and B and now belongs under B and C: B stays and A is dropped. If the main
// node was under A it moves to C; if it was under B it stays, and a copy goes to C.
void VornItemCustomTreeProxyModel::replaceIfNeeded(const RowId& id, Rows& rows,
                                                   QVector<PendingAppend>& appends,
                                                   QVector<Node>& emptied, QSet<int>& leaders) {
    const Node main = rows.main();
    if (!main) {
        return;
    }
    const QVector<Path> wanted = pathsOf(main);
    // Each wanted path is used up by one node, so two nodes on the same path cannot both count as
    // placed correctly.
    QVector<bool> taken(wanted.size(), false);
    QVector<Node> keep;
    QVector<Node> drop;
    for (const Node& node : rows.placed) {
        const Path current = pathInTree(node);
        bool stays = false;
        for (int i = 0; i < wanted.size() && !stays; ++i) {
            if (!taken[i] && samePath(current, wanted[i])) {
                taken[i] = true;
                stays = true;
            }
        }
        (stays ? keep : drop).append(node);
    }
    if (drop.isEmpty() && !taken.contains(false)) {
        // The keys did not change: the row stays where it is. Taken out and
        // put back, it would jump to the end of its group at every change.
        return;
    }
    for (const Node& node : drop) {
        // The parent has to be read first, because takeOut resets it. It is remembered since it
        // may now be an empty level row.
        const Node parent = node->parent();
        takeOut(node);
        if (parent) {
            emptied.append(parent);
        }
        // The main node may go back in elsewhere with its children, so they stay registered.
        // Another dropped node is let go, and the copies under it must leave rows_ with it.
        if (node != main) {
            forgetCopiesBelow(node);
        }
    }
    rows.placed = keep;
    bool mainFree = !keep.contains(main);
    for (int i = 0; i < wanted.size(); ++i) {
        if (taken[i]) {
            continue;
        }
        Node node = main;
        if (!mainFree) {
            node = makeCopy(main);
            // The fresh copy may stand for a group leader, so ensureCopies has to visit this id
            // after the flush.
            leaders.insert(id.value().toInt());
        }
        mainFree = false;
        rows.placed.append(node);
        queueAppend(levelRowFor(wanted[i]), node, appends);
    }
    // No path is left: the main node goes on as the spare, without children, and the copies that
    // stood below it are forgotten first, while they can still be listed.
    if (rows.placed.isEmpty()) {
        forgetCopiesBelow(main);
        main->removeChildren();
        rows.spare = main;
    } else {
        rows.spare.reset();
    }
}

// Keeps one entry per parent, in order of arrival, so that flushAppends can announce all new rows
// of a parent as a single insertion.
void VornItemCustomTreeProxyModel::queueAppend(const Node& parent, const Node& node,
                                               QVector<PendingAppend>& appends) {
    for (PendingAppend& pending : appends) {
        if (pending.parent == parent) {
            pending.nodes.append(node);
            return;
        }
    }
    appends.append(PendingAppend{parent, {node}});
}

// Walks down from the root, one level row per key, and creates those that are missing. An empty
// path yields the root.
VornItemCustomTreeProxyModel::Node VornItemCustomTreeProxyModel::levelRowFor(const Path& path) {
    Node parent = root_;
    // At least one column is needed, because the key is stored in column 0.
    const int columns = std::max(columnCount(), 1);
    for (const QVariant& key : path) {
        Node level = findLevelRow(parent, key);
        if (!level) {
            QVector<QVariant> values(columns);
            values[0] = key;
            level = std::make_shared<type::VornItem>(values, nullptr);
            const QModelIndex parentIndex = indexOfNode(parent);
            const int row = parent->childCount();
            beginInsertRows(parentIndex, row, row);
            parent->appendChild(level);
            endInsertRows();
            // Emitted after endInsertRows, when the index of the new level row is valid for
            // receivers.
            emit newLevel(index(row, 0, parentIndex));
        }
        parent = level;
    }
    return parent;
}

void VornItemCustomTreeProxyModel::flushAppends(QVector<PendingAppend>& appends) {
    for (PendingAppend& pending : appends) {
        if (pending.nodes.isEmpty() || !inTree(pending.parent)) {
            continue;
        }
        // Counted now and not when queued, since level rows may have been added to the same parent
        // meanwhile. The last row is inclusive: three nodes after four children occupy rows 4 to
        // 6.
        const int first = pending.parent->childCount();
        beginInsertRows(indexOfNode(pending.parent), first, first + pending.nodes.size() - 1);
        for (const Node& node : pending.nodes) {
            pending.parent->appendChild(node);
        }
        endInsertRows();
    }
    appends.clear();
}

// Returns true only when a removal was announced. A node without a parent, or below a parent that
// is outside the tree, is left as it is.
bool VornItemCustomTreeProxyModel::takeOut(const Node& node) {
    const Node parent = node->parent();
    const int row = parent ? parent->indexOf(node) : -1;
    if (row < 0 || !inTree(parent)) {
        return false;
    }
    beginRemoveRows(indexOfNode(parent), row, row);
    parent->removeChildren(row, 1);
    node->resetParent();
    endRemoveRows();
    return true;
}

// Removes the direct children of the node from the copies lists of their own rows, found by the id
// in column 0. The children themselves stay attached; the caller discards them.
void VornItemCustomTreeProxyModel::forgetCopiesBelow(const Node& node) {
    for (int row = 0; row < node->childCount(); ++row) {
        const Node copy = node->child(row);
        auto found = rows_.find(RowId(copy->data(0)));
        if (found != rows_.end()) {
            found.value().copies.removeAll(copy);
        }
    }
}

// A level row counts as empty when nothing but empty level rows stands below it, at any depth. One
// row that is not a level makes the whole branch count as filled.
bool VornItemCustomTreeProxyModel::isEmptyLevel(const Node& node) {
    if (!node->isLevel()) {
        return false;
    }
    for (int row = 0; row < node->childCount(); ++row) {
        if (!isEmptyLevel(node->child(row))) {
            return false;
        }
    }
    return true;
}

// Takes the list by value because it adds to it. Without candidates from a move it returns early,
// and the level rows emptied by removals stay for a later call.
void VornItemCustomTreeProxyModel::sweepEmptyLevels(QVector<Node> candidates) {
    if (candidates.isEmpty()) {
        return;
    }
    // A move also sweeps the level rows that earlier removals emptied.
    for (const auto& weak : emptiedByRemoval_) {
        if (const Node node = weak.lock()) {
            candidates.append(node);
        }
    }
    emptiedByRemoval_.clear();
    for (Node node : candidates) {
        // Climbs as long as removals leave the parent empty: when the only row under A > B moves
        // away, B goes and then A. The inTree test skips a candidate listed twice or already gone
        // with its parent.
        while (node && node != root_ && isEmptyLevel(node) && inTree(node)) {
            const Node parent = node->parent();
            takeOut(node);
            node = parent;
        }
    }
}

void VornItemCustomTreeProxyModel::registerProcessGroup(const type::VornItemData& data,
                                                        QSet<int>& touchedLeaders) {
    const type::VornJob* job = data.element ? data.element->asJob() : nullptr;
    // A job whose id equals its pgrp is the leader and is not listed as its own member.
    if (!job || job->id == job->pgrp) {
        return;
    }
    // The set answers whether a member is known, the list keeps the order of arrival. Both must be
    // filled together, and a leader is reported only when it gains a member.
    QSet<int>& known = processGroupMemberSets_[job->pgrp];
    if (!known.contains(job->id)) {
        known.insert(job->id);
        processGroupMembers_[job->pgrp].append(job->id);
        touchedLeaders.insert(job->pgrp);
    }
}

void VornItemCustomTreeProxyModel::ensureCopies(int leader) {
    if (!processGroupMembers_.contains(leader)) {
        return;
    }
    const auto found = rows_.constFind(RowId(QVariant(leader)));
    if (found == rows_.cend()) {
        return;
    }
    // Held by value, so the loop stays valid should rows_ change while copies are added.
    const QVector<Node> placed = found.value().placed;
    for (const Node& node : placed) {
        if (inTree(node)) {
            addCopies(node, true);
        }
    }
}

// An id given twice is harmless: its entry is gone after the first pass and the second finds
// nothing.
void VornItemCustomTreeProxyModel::removeIds(const QList<QVariant>& ids) {
    bool tookAny = false;
    for (const QVariant& id : ids) {
        auto found = rows_.find(RowId(id));
        if (found == rows_.end()) {
            continue;
        }
        // A copy, because the entry is erased next while its nodes are still needed below.
        const Rows rows = found.value();
        rows_.erase(found);
        for (const Node& node : rows.placed) {
            forgetCopiesBelow(node);
            const Node parent = node->parent();
            tookAny = takeOut(node) || tookAny;
            // Level rows stay until a later move sweeps them or the next build.
            if (parent && parent != root_ && parent->childCount() == 0) {
                emptiedByRemoval_.append(parent);
            }
        }
        // The row's copies stand below other rows, so they have to be taken out one by one.
        for (const Node& copy : rows.copies) {
            tookAny = takeOut(copy) || tookAny;
        }
    }
    if (!ids.isEmpty() && !tookAny) {
        // Ids that name no row still announce an empty layout change: the
        // views and proxies hear of every removal the list was given.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

// An id without a row counts as stale, so the caller asks for it. Otherwise one node with an
// outdated record is enough, and the id is listed once.
QList<QVariant> VornItemCustomTreeProxyModel::checkLastUpdates(
    const QMap<QVariant, int>& lastUpdates) const {
    QList<QVariant> stale;
    for (auto it = lastUpdates.cbegin(); it != lastUpdates.cend(); ++it) {
        const auto found = rows_.constFind(RowId(it.key()));
        if (found == rows_.cend()) {
            stale.append(it.key());
            continue;
        }
        QVector<Node> nodes = found.value().placed + found.value().copies;
        // The spare is asked too, so a row that currently belongs to no group is still checked.
        if (found.value().spare) {
            nodes.append(found.value().spare);
        }
        for (const Node& node : nodes) {
            const type::VornElement* element = node->element().get();
            // A node without a record has no time to compare; a row with only such nodes is not
            // reported.
            if (!element) {
                continue;
            }
            if (util::olderThanFarmTime(element->lastUpdate, it.value())) {
                stale.append(it.key());
                break;
            }
        }
    }
    return stale;
}

}  // namespace model
