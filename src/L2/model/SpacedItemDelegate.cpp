#include "model/SpacedItemDelegate.h"

#include <QDateTime>
#include <QTreeView>

#include "util/TimeUtil.h"

namespace model {

SpacedItemDelegate::SpacedItemDelegate(QTreeView* view) : QStyledItemDelegate(view) {}

QSize SpacedItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(20, 6);
}

QString SpacedItemDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    if (value.userType() == QMetaType::QDateTime) {
        return ::util::formatDateTimeWithSeconds(value.toDateTime());
    }
    return QStyledItemDelegate::displayText(value, locale);
}

}  // namespace model
