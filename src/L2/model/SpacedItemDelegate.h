#pragma once
// The item delegate of the list trees: each row a little wider (20 pixels)
// and taller (6 pixels) than the style's default, date-times in the lists'
// one form (the time alone for today, else "yyyy/MM/dd hh:mm:ss ap"), and a
// cell too narrow for its text (elided) has the whole text as its tool tip.
// A cell's text is laid out (shaped and elided) once for its text, font and
// room and drawn from that layout at each paint.

#include <QFont>
#include <QHash>
#include <QSize>
#include <QStyledItemDelegate>
#include <memory>

class QTextLayout;

class QTreeView;

namespace model {

class SpacedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SpacedItemDelegate(QTreeView* view);

    ~SpacedItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    /// Whether the cell's text is cut (elided) in the given room.
    bool textIsCut(const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QWidget* widget) const;

    /// The text a paint of the cell draws in the given room: its laid-out
    /// (elided) text, or the style's own drawing's when the cell is not
    /// drawn from a kept layout (empty when it has no text).
    QString paintedText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    /// How many laid-out texts are kept (bounded).
    int keptLayouts() const { return layouts_.size(); }
    /// Whether every kept layout holds its shaped glyphs, so that a paint
    /// draws them without shaping its text again.
    bool keptLayoutsHoldGlyphs() const;

    struct LayoutKey {
        QString text;
        QFont font;
        QSize room;
        int alignment;
        int elide;
        int direction;
        bool operator==(const LayoutKey& other) const;
    };
    struct KeptLayout;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool drawnFromLayout(const QStyleOptionViewItem& item) const;
    const KeptLayout* layoutFor(const QStyleOptionViewItem& item, const QRect& room) const;

    // Shaping and eliding a cell's text costs more than drawing it, and a
    // view paints every shown cell again at each change of the list.
    mutable QHash<LayoutKey, std::shared_ptr<KeptLayout>> layouts_;
    // Whether a style sheet over the view has rules for its items (their
    // colours then come from the sheet's drawing): -1 not looked at yet.
    mutable int itemRules_ = -1;
};

uint qHash(const SpacedItemDelegate::LayoutKey& key, uint seed = 0);

}  // namespace model
