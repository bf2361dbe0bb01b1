/*
 * Holds a flat, editable table whose rows live in numbered slots, so that removing a row leaves a
 * gap and does not shift the rows behind it. A Fenwick tree in counts_ turns row numbers into
 * slots and back in logarithmic time, and a hash from id to slot lets batches find their rows.
 * Batches append unknown ids and write cells one by one, while both ways of removing rows end in
 * takeRows, which empties slots and packs them when over half are gaps. The slot, id, hash and
 * count tables describe the same rows and must change together, between the model's begin and end
 * signals. The root node holds the titles and sets the column count.
 */
#include "model/VornItemModel.h"

#include <algorithm>

#include "model/ItemModelDefaults.h"

namespace model {

VornItemModel::VornItemModel(const QStringList& titles, QObject* parent)
    : QAbstractItemModel(parent), background_(noBackground) {
    for (const QString& title : titles) {
        titles_.append(title);
    }
    root_ = std::make_shared<type::VornItem>(titles_, nullptr);
    // Entry 0 is a placeholder: the tree counts from 1, so slot s belongs to entry s + 1.
    counts_.assign(1, 0);
}

VornItemModel::~VornItemModel() = default;

void VornItemModel::update(const type::UpdateDetail& detail) {
    const int columns = columnCount();
    const QMap<QVariant, type::VornItemData>& rows = detail.details();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const RowId id(it.key());
        const auto found = slotById_.constFind(id);
        int slot = found == slotById_.cend() ? -1 : found.value();
        if (slot < 0) {
            // Inserting at the end takes the append path of insertRows, so the new row is in the
            // last slot. It arrives with a blank id, which is bound to the slot right after.
            insertRows(rowCount(), 1);
            slot = static_cast<int>(slots_.size()) - 1;
            ids_[static_cast<size_t>(slot)] = id;
            slotById_.insert(id, slot);
        }
        const int row = rowOfSlot(slot);
        // A copy: a slot connected to dataChanged may change the rows.
        const Node node = slots_[static_cast<size_t>(slot)];
        const type::VornItemData& data = it.value();
        for (auto value = data.values.cbegin(); value != data.values.cend(); ++value) {
            const int column = value.key();
            if (column < 0 || column >= columns) {
                continue;
            }
            // A cell is announced only when setData reports that it took the value.
            if (node->setData(column, value.value())) {
                const QModelIndex cell = createIndex(row, column, node.get());
                emit dataChanged(cell, cell, kDisplayAndEdit);
            }
        }
        // The record is passed on as it comes, even when it is null, and has no signal of its own.
        node->setElement(data.element);
    }
}

// Reduces a batch to the cells that differ from the held ones, so it has to run before update()
// stores them. Unknown ids keep all their values, and a known row stays in the result even with no
// values left. Column 0 can be dropped as well, which leaves the map key to identify the row.
type::UpdateDetail VornItemModel::changesOf(const type::UpdateDetail& detail) const {
    QMap<QVariant, type::VornItemData> rows = detail.details();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const auto found = slotById_.constFind(RowId(it.key()));
        if (found == slotById_.cend()) {
            continue;
        }
        const Node& node = slots_[static_cast<size_t>(found.value())];
        QMap<int, QVariant>& values = it.value().values;
        for (auto value = values.begin(); value != values.end();) {
            const int column = value.key();
            const bool held =
                column >= 0 && column < node->columnCount() && node->data(column) == value.value();
            // erase() returns the following entry, so the iterator must not be advanced a second
            // time.
            value = held ? values.erase(value) : std::next(value);
        }
    }
    return type::UpdateDetail(rows);
}

int VornItemModel::rowOf(const RowId& id) const {
    const auto found = slotById_.constFind(id);
    return found == slotById_.cend() ? -1 : rowOfSlot(found.value());
}

// Expects a row from 0 to rowCount_ - 1. Take five slots with slot 1 empty, so entries 1 to 5 hold
// 1, 1, 1, 3, 1. For row 2, left is 3: step 4 is refused as 3 < 3 fails, step 2 moves to slot 2
// with left 2, step 1 moves to slot 3 with left 1. The comparison must stay strict, or the search
// would run past the wanted slot.
int VornItemModel::slotOfRow(int row) const {
    // Down the tree: the last slot before which `row` rows stand.
    const int size = static_cast<int>(slots_.size());
    int slot = 0;
    int left = row + 1;
    int step = 1;
    while (step * 2 <= size) {
        step *= 2;
    }
    for (; step > 0; step /= 2) {
        const int next = slot + step;
        if (next <= size && counts_[static_cast<size_t>(next)] < left) {
            slot = next;
            left -= counts_[static_cast<size_t>(next)];
        }
    }
    return slot;
}

// Sums the entries that together cover slots 0 to this one; i & -i is the lowest set bit, the
// number of slots an entry covers. Slot -1 gives -1, which appendSlot relies on. For an empty slot
// the result is the row before it.
int VornItemModel::rowOfSlot(int slot) const {
    // The rows in the slots up to this one, less one.
    int rows = 0;
    for (int i = slot + 1; i > 0; i -= i & -i) {
        rows += counts_[static_cast<size_t>(i)];
    }
    return rows - 1;
}

// Adds a filled slot at the end with a blank id. It emits nothing, so the caller must have begun
// the insertion.
void VornItemModel::appendSlot(Node node) {
    slots_.push_back(std::move(node));
    ids_.emplace_back();
    // The new entry counts its own row and the slots its range shares with
    // the entries before it.
    const int i = static_cast<int>(slots_.size());
    const int from = i - (i & -i);
    // The -1 in both rowOfSlot results cancels out, leaving the number of filled slots from `from`
    // to i - 2. With i = 4 and slots 0 to 2 filled, empty, filled, that is 1 + 1 - (-1) = 3.
    counts_.push_back(1 + rowOfSlot(i - 2) - rowOfSlot(from - 1));
    ++rowCount_;
}

// The slot must be filled: emptying it twice would lower the counts twice. Later slots keep their
// numbers, so slots gathered beforehand stay usable.
void VornItemModel::emptySlot(int slot) {
    const size_t at = static_cast<size_t>(slot);
    if (ids_[at].isValid()) {
        slotById_.remove(ids_[at]);
    }
    slots_[at].reset();
    ids_[at] = RowId();
    // Every entry that covers the slot loses one. The term i & (~i + 1) is the lowest set bit
    // again, written for an unsigned type. Slot 1 of five touches entries 2 and 4.
    for (size_t i = at + 1; i < counts_.size(); i += i & (~i + 1)) {
        --counts_[i];
    }
    --rowCount_;
}

// Closes the gaps in row order and rebuilds the hash and the counts from slots_ and ids_ alone.
// That is why reset() and insertRows() can edit those two and then call it.
void VornItemModel::compact() {
    size_t kept = 0;
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
        if (!slots_[slot]) {
            continue;
        }
        if (kept != slot) {
            slots_[kept] = std::move(slots_[slot]);
            ids_[kept] = std::move(ids_[slot]);
        }
        ++kept;
    }
    slots_.resize(kept);
    ids_.resize(kept);
    slotById_.clear();
    slotById_.reserve(static_cast<int>(kept));
    counts_.assign(kept + 1, 0);
    for (size_t slot = 0; slot < kept; ++slot) {
        if (ids_[slot].isValid()) {
            slotById_.insert(ids_[slot], static_cast<int>(slot));
        }
        // Each entry passes its count on to the next entry that covers it.
        const size_t i = slot + 1;
        // Going upwards, an entry is complete before it passes its count on, so one pass is
        // enough. With four slots, entry 1 gives 1 to entry 2, entry 2 gives 2 to entry 4, entry 3
        // gives 1 to entry 4, which ends at 4.
        counts_[i] += 1;
        const size_t up = i + (i & (~i + 1));
        if (up <= kept) {
            counts_[up] += counts_[i];
        }
    }
    rowCount_ = static_cast<int>(kept);
}

void VornItemModel::removeIds(const QList<QVariant>& ids) {
    if (ids.isEmpty()) {
        return;
    }
    std::vector<int> rows;
    for (const QVariant& id : ids) {
        // All ids are resolved before anything is removed, since row numbers shift with the first
        // removal.
        const int row = rowOf(RowId(id));
        if (row >= 0) {
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        // Ids that name no row still announce an empty layout change: the
        // views and proxies hear of every removal the list was given.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        return;
    }
    std::sort(rows.begin(), rows.end());
    // An id given twice would yield its row twice, and takeRows needs distinct rows in ascending
    // order.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    takeRows(rows);
}

// Expects a non-empty, ascending list without duplicates. A single run is announced as a row
// removal, scattered rows as one layout change in place of many separate removals.
void VornItemModel::takeRows(const std::vector<int>& rows) {
    // The slots of the rows that go, before anything moves.
    std::vector<int> taken;
    taken.reserve(rows.size());
    for (int row : rows) {
        taken.push_back(slotOfRow(row));
    }
    // Rows 3, 4, 5 give 5 - 3 + 1 = 3, the size of the list, so they form a run. Rows 3 and 5 give
    // 3 against a size of 2.
    const bool oneRun = rows.back() - rows.front() + 1 == static_cast<int>(rows.size());
    QModelIndexList before;
    std::vector<int> slotsBefore;
    if (oneRun) {
        beginRemoveRows(QModelIndex(), rows.front(), rows.back());
    } else {
        emit layoutAboutToBeChanged();
        before = persistentIndexList();
        slotsBefore.reserve(static_cast<size_t>(before.size()));
        for (const QModelIndex& index : before) {
            const bool valid = index.row() >= 0 && index.row() < rowCount_;
            // Persistent indexes are remembered by slot, because their row numbers will no longer
            // hold once slots are emptied.
            slotsBefore.push_back(valid ? slotOfRow(index.row()) : -1);
        }
    }
    for (int slot : taken) {
        emptySlot(slot);
    }
    if (oneRun) {
        endRemoveRows();
    } else {
        QModelIndexList after;
        after.reserve(before.size());
        for (size_t i = 0; i < slotsBefore.size(); ++i) {
            const int slot = slotsBefore[i];
            const Node* node = slot < 0 ? nullptr : &slots_[static_cast<size_t>(slot)];
            // An index on a removed row becomes invalid, the others get their new row number: with
            // rows 1 and 3 gone, an index on row 4 moves to row 2.
            after.append(node == nullptr || !*node
                             ? QModelIndex()
                             : createIndex(rowOfSlot(slot), before[static_cast<int>(i)].column(),
                                           node->get()));
        }
        // Has to come before layoutChanged, since receivers expect their persistent indexes to be
        // up to date by then.
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
    // Rows keep their numbers: dropping the empty slots changes no index.
    if (slots_.size() > 64 && static_cast<size_t>(rowCount_) < slots_.size() / 2) {
        compact();
    }
}

QVector<std::shared_ptr<type::VornItem>> VornItemModel::items() const {
    QVector<Node> nodes;
    nodes.reserve(rowCount_);
    for (const Node& node : slots_) {
        if (node) {
            nodes.append(node);
        }
    }
    return nodes;
}

// The new root is made from titles_, so edited headings and added or removed columns go back to
// the titles set at construction.
void VornItemModel::reset() {
    beginResetModel();
    root_ = std::make_shared<type::VornItem>(titles_, nullptr);
    slots_.clear();
    ids_.clear();
    // With both lists empty this clears the hash, the counts and the row count.
    compact();
    endResetModel();
}

void VornItemModel::setBackgroundRoleFunction(BackgroundFunction function) {
    // An empty function is replaced by the default, so data() can call background_ without a test.
    background_ = function ? std::move(function) : BackgroundFunction(noBackground);
}

// An invalid index or one of another model yields the root, that is the header node, never null.
std::shared_ptr<type::VornItem> VornItemModel::getItem(const QModelIndex& index) const {
    if (index.isValid() && index.row() >= 0 && index.column() >= 0 && index.model() == this) {
        // The index holds a raw pointer that does not keep the node alive, so an index from before
        // a removal must not be used here. shared_from_this joins the existing ownership.
        if (auto* node = static_cast<type::VornItem*>(index.internalPointer())) {
            return node->shared_from_this();
        }
    }
    return root_;
}

QModelIndex VornItemModel::index(int row, int column, const QModelIndex& parent) const {
    // Rows have no children here (see the class comment).
    if (parent.isValid() || column < 0 || column >= columnCount()) {
        return QModelIndex();
    }
    if (row < 0 || row >= rowCount_) {
        return QModelIndex();
    }
    return createIndex(row, column, slots_[static_cast<size_t>(slotOfRow(row))].get());
}

QModelIndex VornItemModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

int VornItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_;
}

// The root sets the width for all rows, which is why column changes are applied to the root and to
// each row node alike.
int VornItemModel::columnCount(const QModelIndex&) const {
    return root_->columnCount();
}

QVariant VornItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return QVariant();
    }
    if (role == Qt::BackgroundRole) {
        return background_(getItem(index));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return QVariant();
    }
    // Unlike getItem, this does not check the model, so the index must be one of this model's own.
    return static_cast<const type::VornItem*>(index.internalPointer())->data(index.column());
}

bool VornItemModel::setData(const QModelIndex& index, const QVariant& value, int) {
    if (!getItem(index)->setData(index.column(), value)) {
        return false;
    }
    emit dataChanged(index, index, kDisplayAndEdit);
    return true;
}

QVariant VornItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return root_->data(section);
    }
    return QVariant();
}

bool VornItemModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || role != Qt::EditRole) {
        return false;
    }
    if (!root_->setData(section, value)) {
        return false;
    }
    emit headerDataChanged(orientation, section, section);
    return true;
}

// New rows are blank, as wide as the header and without an id. removeIds cannot find such rows;
// only update() binds an id.
bool VornItemModel::insertRows(int position, int rows, const QModelIndex& parent) {
    if (parent.isValid() || position < 0 || position > rowCount() || rows <= 0) {
        return false;
    }
    beginInsertRows(QModelIndex(), position, position + rows - 1);
    const QVector<QVariant> values(columnCount());
    std::vector<Node> added;
    added.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        added.push_back(std::make_shared<type::VornItem>(values, root_));
    }
    if (position == rowCount_) {
        for (Node& node : added) {
            appendSlot(std::move(node));
        }
    } else {
        // Inserted between rows: the slots are laid out afresh.
        compact();
        slots_.insert(slots_.begin() + position, added.begin(), added.end());
        ids_.insert(ids_.begin() + position, static_cast<size_t>(rows), RowId());
        compact();
    }
    endInsertRows();
    return true;
}

bool VornItemModel::removeRows(int position, int rows, const QModelIndex& parent) {
    // Added up in 64 bits, because position + rows could overflow an int and slip past the check.
    if (parent.isValid() || position < 0 || rows <= 0 || qint64(position) + rows > rowCount()) {
        return false;
    }
    std::vector<int> taken(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        taken[static_cast<size_t>(i)] = position + i;
    }
    takeRows(taken);
    return true;
}

bool VornItemModel::insertColumns(int position, int columns, const QModelIndex& parent) {
    if (parent.isValid() || position < 0 || position > columnCount() || columns <= 0) {
        return false;
    }
    beginInsertColumns(QModelIndex(), position, position + columns - 1);
    const bool done = root_->insertColumns(position, columns);
    // Empty slots hold null and are passed over, here and when columns are removed.
    for (const Node& node : slots_) {
        if (node) {
            node->insertColumns(position, columns);
        }
    }
    endInsertColumns();
    return done;
}

bool VornItemModel::removeColumns(int position, int columns, const QModelIndex& parent) {
    if (parent.isValid() || position < 0 || columns <= 0 ||
        qint64(position) + columns > columnCount()) {
        return false;
    }
    beginRemoveColumns(QModelIndex(), position, position + columns - 1);
    const bool done = root_->removeColumns(position, columns);
    for (const Node& node : slots_) {
        if (node) {
            node->removeColumns(position, columns);
        }
    }
    endRemoveColumns();
    // Rows without any column are not kept. They go as a removal of their own, after the column
    // removal has been closed.
    if (done && columnCount() == 0 && rowCount() > 0) {
        removeRows(0, rowCount());
    }
    return done;
}

Qt::ItemFlags VornItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemFlags();
    }
    return QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
}

}  // namespace model
