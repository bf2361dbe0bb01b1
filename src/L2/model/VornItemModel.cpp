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
}

VornItemModel::~VornItemModel() = default;

void VornItemModel::update(const type::UpdateDetail& detail) {
    const int columns = columnCount();
    const QMap<QVariant, type::VornItemData>& rows = detail.details();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const RowId id(it.key());
        int row = rowOf(id);
        if (row < 0) {
            row = rowCount();
            insertRows(row, 1);
            ids_[static_cast<size_t>(row)] = id;
            numberById_.insert(id, numbers_[static_cast<size_t>(row)]);
        }
        const Node& node = rows_[static_cast<size_t>(row)];
        const type::VornItemData& data = it.value();
        for (auto value = data.values.cbegin(); value != data.values.cend(); ++value) {
            const int column = value.key();
            if (column < 0 || column >= columns) {
                continue;
            }
            if (node->setData(column, value.value())) {
                const QModelIndex cell = createIndex(row, column, node.get());
                emit dataChanged(cell, cell, kDisplayAndEdit);
            }
        }
        node->setElement(data.element);
    }
}

int VornItemModel::rowOf(const RowId& id) const {
    const auto found = numberById_.constFind(id);
    if (found == numberById_.cend()) {
        return -1;
    }
    const int number = found.value();
    const auto below = std::lower_bound(removedNumbers_.begin(), removedNumbers_.end(), number);
    return number - static_cast<int>(below - removedNumbers_.begin());
}

void VornItemModel::renumber() {
    numberById_.clear();
    numberById_.reserve(static_cast<int>(ids_.size()));
    for (size_t row = 0; row < ids_.size(); ++row) {
        numbers_[row] = static_cast<int>(row);
        if (ids_[row].isValid()) {
            numberById_.insert(ids_[row], static_cast<int>(row));
        }
    }
    removedNumbers_.clear();
    nextNumber_ = static_cast<int>(ids_.size());
}

void VornItemModel::removeIds(const QList<QVariant>& ids) {
    std::vector<int> rows;
    for (const QVariant& id : ids) {
        const int row = rowOf(RowId(id));
        if (row >= 0) {
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        return;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    takeRows(rows);
}

void VornItemModel::takeRows(const std::vector<int>& rows) {
    // The numbers of the rows that go, before anything moves.
    std::vector<int> numbers;
    numbers.reserve(rows.size());
    for (int row : rows) {
        numbers.push_back(numbers_[static_cast<size_t>(row)]);
        const RowId& id = ids_[static_cast<size_t>(row)];
        if (id.isValid()) {
            numberById_.remove(id);
        }
    }
    const bool oneRun = rows.back() - rows.front() + 1 == static_cast<int>(rows.size());
    QModelIndexList before;
    QModelIndexList after;
    if (oneRun) {
        beginRemoveRows(QModelIndex(), rows.front(), rows.back());
    } else {
        emit layoutAboutToBeChanged();
        before = persistentIndexList();
    }
    // One pass keeps the rows that stay, in order.
    std::vector<int> newRow(oneRun ? 0 : rows_.size(), -1);
    size_t kept = 0;
    size_t next = 0;
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (next < rows.size() && static_cast<size_t>(rows[next]) == row) {
            ++next;
            continue;
        }
        if (!oneRun) {
            newRow[row] = static_cast<int>(kept);
        }
        if (kept != row) {
            rows_[kept] = std::move(rows_[row]);
            ids_[kept] = std::move(ids_[row]);
            numbers_[kept] = numbers_[row];
        }
        ++kept;
    }
    rows_.resize(kept);
    ids_.resize(kept);
    numbers_.resize(kept);
    for (int number : numbers) {
        removedNumbers_.insert(
            std::lower_bound(removedNumbers_.begin(), removedNumbers_.end(), number), number);
    }
    // Now and then all at once, so that finding a row stays cheap.
    if (removedNumbers_.size() > 4096) {
        renumber();
    }
    if (oneRun) {
        endRemoveRows();
        return;
    }
    for (const QModelIndex& index : before) {
        const int row = index.row() >= 0 && static_cast<size_t>(index.row()) < newRow.size()
                            ? newRow[static_cast<size_t>(index.row())]
                            : -1;
        after.append(row < 0
                         ? QModelIndex()
                         : createIndex(row, index.column(), rows_[static_cast<size_t>(row)].get()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

QVector<std::shared_ptr<type::VornItem>> VornItemModel::items() const {
    return QVector<Node>(rows_.begin(), rows_.end());
}

void VornItemModel::reset() {
    beginResetModel();
    root_ = std::make_shared<type::VornItem>(titles_, nullptr);
    rows_.clear();
    ids_.clear();
    numbers_.clear();
    renumber();
    endResetModel();
}

void VornItemModel::setBackgroundRoleFunction(BackgroundFunction function) {
    background_ = function ? std::move(function) : BackgroundFunction(noBackground);
}

std::shared_ptr<type::VornItem> VornItemModel::getItem(const QModelIndex& index) const {
    if (index.isValid() && index.row() >= 0 && index.column() >= 0 && index.model() == this) {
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
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) {
        return QModelIndex();
    }
    return createIndex(row, column, rows_[static_cast<size_t>(row)].get());
}

QModelIndex VornItemModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

int VornItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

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
    rows_.insert(rows_.begin() + position, added.begin(), added.end());
    ids_.insert(ids_.begin() + position, static_cast<size_t>(rows), RowId());
    if (static_cast<size_t>(position + rows) == rows_.size()) {
        // Appended: numbered after every number given so far.
        for (int i = 0; i < rows; ++i) {
            numbers_.push_back(nextNumber_++);
        }
    } else {
        numbers_.insert(numbers_.begin() + position, static_cast<size_t>(rows), 0);
        renumber();
    }
    endInsertRows();
    return true;
}

bool VornItemModel::removeRows(int position, int rows, const QModelIndex& parent) {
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
    for (const Node& node : rows_) {
        node->insertColumns(position, columns);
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
    for (const Node& node : rows_) {
        node->removeColumns(position, columns);
    }
    endRemoveColumns();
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
