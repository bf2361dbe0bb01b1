#include "model/SpacedItemDelegate.h"

#include <QTreeView>

namespace model {

SpacedItemDelegate::SpacedItemDelegate(QTreeView* view) : QStyledItemDelegate(view) {}

QSize SpacedItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(20, 6);
}

}  // namespace model
