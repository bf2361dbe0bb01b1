#pragma once
// The item delegate of the list trees: each row a little wider (20 pixels)
// and taller (6 pixels) than the style's default, and date-times in the
// lists' one form (the time alone for today, else "yyyy/MM/dd hh:mm:ss ap").

#include <QStyledItemDelegate>

class QTreeView;

namespace model {

class SpacedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SpacedItemDelegate(QTreeView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

}  // namespace model
