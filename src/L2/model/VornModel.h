#pragma once

#include <QModelIndex>
#include <QVariant>
#include <memory>

#include "exception/Assert.h"

namespace model {

// The tree questions of a model over row items, answered once for the
// frame, instance and running-instance models. The model gives its root
// item (root()) and lets the helper make indexes (makeIndex()).
template <typename Model, typename Item>
class VornModel {
public:
    explicit VornModel(const Model* model) : model_(model) {
        VN_ASSERT(model_ != nullptr, QStringLiteral("Invalid model"));
    }

    int rowCount(const QModelIndex& parent) const {
        if (parent.column() > 0) {
            return 0;
        }
        return itemOf(parent)->childCount();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const {
        if (!model_->hasIndex(row, column, parent)) {
            return QModelIndex();
        }
        const std::shared_ptr<Item> child = itemOf(parent)->child(row);
        return child ? model_->makeIndex(row, column, child.get()) : QModelIndex();
    }

    QModelIndex parent(const QModelIndex& index) const {
        if (!index.isValid()) {
            return QModelIndex();
        }
        const std::shared_ptr<Item> parent =
            static_cast<Item*>(index.internalPointer())->parentItem();
        if (!parent || parent == model_->root()) {
            return QModelIndex();
        }
        return model_->makeIndex(parent->row(), 0, parent.get());
    }

    int columnCount(const QModelIndex& parent) const {
        return parent.isValid() ? static_cast<Item*>(parent.internalPointer())->columnCount()
                                : model_->root()->columnCount();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= model_->root()->columnCount()) {
            return QVariant();
        }
        return model_->root()->data(section);
    }

    // The item of a valid index, else the root.
    std::shared_ptr<Item> itemOf(const QModelIndex& index) const {
        if (!index.isValid()) {
            return model_->root();
        }
        return static_cast<Item*>(index.internalPointer())->shared_from_this();
    }

private:
    const Model* model_;
};

}  // namespace model
