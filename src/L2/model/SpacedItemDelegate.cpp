#include "model/SpacedItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeView>

#include "ui/PlainText.h"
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

bool SpacedItemDelegate::textIsCut(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const QWidget* widget) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (item.text.isEmpty()) {
        return false;
    }
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The room the style draws the text in: the text's rectangle less a
    // margin on each side.
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return item.fontMetrics.horizontalAdvance(item.text) > room.width() - 2 * margin;
}

bool SpacedItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip ||
        !index.isValid() || index.data(Qt::ToolTipRole).isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    if (!textIsCut(option, index, view)) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // A farm's text, shown as written.
    QToolTip::showText(event->globalPos(), ui::asWritten(item.text), view->viewport(),
                       view->visualRect(index));
    return true;
}

}  // namespace model
