#include "model/VornItemModel.h"

#include <algorithm>

namespace model {

namespace {

const QVector<int> kDisplayAndEdit{Qt::DisplayRole, Qt::EditRole};

QVariant noBackground(const std::shared_ptr<type::VornItem>&) {
    return QVariant();
}

}  // namespace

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
        auto found = rowById_.constFind(id);
        int row = 0;
        if (found == rowById_.cend()) {
            row = rowCount();
            insertRows(row, 1);
            idByRow_[row] = id;
            rowById_.insert(id, row);
        } else {
            row = found.value();
        }
        const std::shared_ptr<type::VornItem> node = root_->child(row);
        if (!node) {
            continue;
        }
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

void VornItemModel::removeIds(const QList<QVariant>& ids) {
    QVector<int> rows;
    for (const QVariant& id : ids) {
        const auto found = rowById_.constFind(RowId(id));
        if (found != rowById_.cend()) {
            rows.append(found.value());
        }
    }
    if (rows.isEmpty()) {
        return;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Runs from the bottom up, so the rows above keep their numbers.
    int end = rows.size();
    while (end > 0) {
        int begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1) {
            --begin;
        }
        const int first = rows[begin];
        const int count = end - begin;
        beginRemoveRows(QModelIndex(), first, first + count - 1);
        takeRows(first, count);
        endRemoveRows();
        end = begin;
    }
    renumberFrom(rows.first());
}

void VornItemModel::takeRows(int first, int count) {
    for (int row = first; row < first + count; ++row) {
        rowById_.remove(idByRow_.at(row));
    }
    idByRow_.remove(first, count);
    root_->removeChildren(first, count);
}

void VornItemModel::renumberFrom(int row) {
    for (int r = std::max(row, 0); r < idByRow_.size(); ++r) {
        if (idByRow_.at(r).isValid()) {
            rowById_[idByRow_.at(r)] = r;
        }
    }
}

QVector<std::shared_ptr<type::VornItem>> VornItemModel::items() const {
    QVector<std::shared_ptr<type::VornItem>> result;
    result.reserve(root_->childCount());
    for (int row = 0; row < root_->childCount(); ++row) {
        result.append(root_->child(row));
    }
    return result;
}

void VornItemModel::reset() {
    beginResetModel();
    root_ = std::make_shared<type::VornItem>(titles_, nullptr);
    rowById_.clear();
    idByRow_.clear();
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
    const std::shared_ptr<type::VornItem> node = root_->child(row);
    return node ? createIndex(row, column, node.get()) : QModelIndex();
}

QModelIndex VornItemModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

int VornItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : root_->childCount();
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
    const bool done = root_->insertChildren(position, rows, columnCount());
    if (done) {
        idByRow_.insert(position, rows, RowId());
        renumberFrom(position + rows);
    }
    endInsertRows();
    return done;
}

bool VornItemModel::removeRows(int position, int rows, const QModelIndex& parent) {
    if (parent.isValid() || position < 0 || rows <= 0 || qint64(position) + rows > rowCount()) {
        return false;
    }
    beginRemoveRows(QModelIndex(), position, position + rows - 1);
    takeRows(position, rows);
    endRemoveRows();
    renumberFrom(position);
    return true;
}

bool VornItemModel::insertColumns(int position, int columns, const QModelIndex& parent) {
    if (parent.isValid() || position < 0 || position > columnCount() || columns <= 0) {
        return false;
    }
    beginInsertColumns(QModelIndex(), position, position + columns - 1);
    const bool done = root_->insertColumns(position, columns);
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
