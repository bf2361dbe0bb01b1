#pragma once
// The item delegate of the list trees: each row a little wider (20 pixels)
// and taller (6 pixels) than the style's default, date-times in the lists'
// one form (the time alone for today, else "yyyy/MM/dd hh:mm:ss ap"), and a
// cell too narrow for its text (elided) has the whole text as its tool tip.

#include <QStyledItemDelegate>

class QTreeView;

namespace model {

class SpacedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SpacedItemDelegate(QTreeView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    /// Whether the cell's text is cut (elided) in the given room.
    bool textIsCut(const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QWidget* widget) const;
};

}  // namespace model
