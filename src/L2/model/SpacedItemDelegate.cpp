#include "model/SpacedItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>

#include "ui/PlainText.h"
#include "util/TimeUtil.h"

namespace model {

namespace {

// At most this many laid-out texts are kept: a few screens of cells. Past
// it all are let go, so a long session's texts do not pile up.
constexpr int kMaxLayouts = 4096;

// Lays a line of text out as the style's own item drawing does, in a
// room of the given width.
void layOut(QTextLayout& layout, const QTextOption& option, int width) {
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (int lines = 0; lines < 2; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
}

// Whether a style sheet has rules for a view's items ("QTreeView::item",
// "::item"; a menu's items are not a view's).
bool hasItemRules(const QString& sheet) {
    static const QRegularExpression rule(
        QStringLiteral("(?<![A-Za-z0-9_-])::item|(View|Area)[^,{}]*::item"));
    return !sheet.isEmpty() && rule.match(sheet).hasMatch();
}

// One line of text, not being edited, in a room that is the cell's whole
// text room whatever the text (a selection drawn over the decoration too;
// otherwise the style sizes the room to the text).
bool singleLine(const QStyleOptionViewItem& item) {
    return !item.text.isEmpty() && item.showDecorationSelected &&
           !(item.features & QStyleOptionViewItem::WrapText) &&
           !(item.state & QStyle::State_Editing) && !item.text.contains(QChar::LineSeparator) &&
           !item.text.contains(QLatin1Char('\n'));
}

QRect textRoom(const QStyleOptionViewItem& blank, const QStyle* style, const QWidget* widget) {
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &blank, widget)
        .adjusted(margin, 0, -margin, 0);
}

}  // namespace

struct SpacedItemDelegate::KeptLayout {
    QTextLayout layout;
    // Where it is drawn from, from the room's top left.
    QPointF offset;
};

bool SpacedItemDelegate::LayoutKey::operator==(const LayoutKey& other) const {
    return room == other.room && alignment == other.alignment && elide == other.elide &&
           direction == other.direction && text == other.text && font == other.font;
}

uint qHash(const SpacedItemDelegate::LayoutKey& key, uint seed) {
    return ::qHash(key.text, seed) ^ ::qHash(key.font, seed) ^
           ::qHash((key.room.width() << 12) ^ key.room.height() ^ (key.alignment << 20) ^
                       (key.elide << 28) ^ (key.direction << 30),
                   seed);
}

SpacedItemDelegate::SpacedItemDelegate(QTreeView* view) : QStyledItemDelegate(view) {
    if (view != nullptr) {
        view->installEventFilter(this);
    }
}

bool SpacedItemDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) {
        itemRules_ = -1;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// Whether the cell is drawn from a kept layout: one line of text in the
// whole of its room, in colours the style sheet (if any) does not set
// (otherwise the style's own drawing draws it).
bool SpacedItemDelegate::drawnFromLayout(const QStyleOptionViewItem& item) const {
    if (!singleLine(item)) {
        return false;
    }
    if (itemRules_ < 0) {
        bool rules = qApp != nullptr && hasItemRules(qApp->styleSheet());
        for (const QWidget* w = item.widget; w != nullptr && !rules; w = w->parentWidget()) {
            rules = hasItemRules(w->styleSheet());
        }
        // Only a view's own paint is known to tell of its sheets' changes.
        if (item.widget == nullptr) {
            return !rules;
        }
        itemRules_ = rules ? 1 : 0;
    }
    return itemRules_ == 0;
}

SpacedItemDelegate::~SpacedItemDelegate() = default;

bool SpacedItemDelegate::keptLayoutsHoldGlyphs() const {
    return std::all_of(
        layouts_.cbegin(), layouts_.cend(),
        [](const std::shared_ptr<KeptLayout>& kept) { return kept->layout.cacheEnabled(); });
}

const SpacedItemDelegate::KeptLayout* SpacedItemDelegate::layoutFor(
    const QStyleOptionViewItem& item, const QRect& room) const {
    LayoutKey key{item.text,
                  item.font,
                  room.size(),
                  static_cast<int>(item.displayAlignment),
                  static_cast<int>(item.textElideMode),
                  static_cast<int>(item.direction)};
    auto found = layouts_.find(key);
    if (found != layouts_.end()) {
        return found.value().get();
    }
    if (layouts_.size() >= kMaxLayouts) {
        layouts_.clear();
    }
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(item.direction);
    option.setAlignment(QStyle::visualAlignment(item.direction, item.displayAlignment));
    // The whole text first: where it stands upright in the room, and whether
    // it is cut.
    QTextLayout whole(item.text, item.font);
    layOut(whole, option, room.width());
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, item.displayAlignment,
                                             whole.boundingRect().size().toSize(), room);
    QString shown = item.text;
    if (whole.lineCount() > 0 && whole.lineAt(0).naturalTextWidth() > room.width()) {
        shown = QFontMetrics(item.font).elidedText(item.text, item.textElideMode, room.width());
    }
    auto kept = std::make_shared<KeptLayout>();
    kept->layout.setText(shown);
    kept->layout.setFont(item.font);
    // Without its cache a layout lets go of its shaped glyphs once laid out
    // and shapes its text again at every draw: a repaint of the list shaped
    // every shown cell again, two fifths of the text's drawing.
    kept->layout.setCacheEnabled(true);
    layOut(kept->layout, option, room.width());
    kept->offset = QPointF(0, placed.top() - room.top());
    return layouts_.insert(std::move(key), std::move(kept)).value().get();
}

void SpacedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (!drawnFromLayout(item)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = item.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The style draws the cell's panel, check, icon and focus without the
    // text; the text is drawn as the style would, from its kept layout.
    QStyleOptionViewItem blank = item;
    blank.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &blank, painter, widget);
    const QRect room = textRoom(blank, style, widget);
    const KeptLayout* kept = layoutFor(item, room);
    QPalette::ColorGroup group =
        (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(item.state & QStyle::State_Active)) {
        group = QPalette::Inactive;
    }
    painter->save();
    painter->setClipRect(item.rect);
    painter->setPen(item.palette.color(
        group, (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    kept->layout.draw(painter, QPointF(room.topLeft()) + kept->offset);
    painter->restore();
}

QString SpacedItemDelegate::paintedText(const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (!drawnFromLayout(item)) {
        return item.text;
    }
    const QWidget* widget = item.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem blank = item;
    blank.text.clear();
    return layoutFor(item, textRoom(blank, style, widget))->layout.text();
}

QSize SpacedItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(20, 6);
}

QString SpacedItemDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    if (value.userType() == QMetaType::QDateTime) {
        return ::util::formatDateTimeWithSeconds(value.toDateTime());
    }
    // Each shown text is shaped whole to be elided and measured: a farm's
    // name of a megabyte held the window for seconds.
    return ui::boundedLines(QStyledItemDelegate::displayText(value, locale));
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
