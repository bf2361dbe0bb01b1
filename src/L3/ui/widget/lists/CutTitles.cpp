#include "ui/widget/lists/CutTitles.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <QtMath>

#include "ui/PlainText.h"

namespace ui {
namespace widget {

namespace {

const char* const kObjectName = "vn_cut_titles";

}  // namespace

CutTitles::CutTitles(QHeaderView* header) : QObject(header), header_(header) {
    setObjectName(QLatin1String(kObjectName));
    header_->setTextElideMode(Qt::ElideRight);
    header_->viewport()->installEventFilter(this);
}

void CutTitles::follow(QHeaderView* header) {
    if (header == nullptr ||
        header->findChild<CutTitles*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly)) {
        return;
    }
    new CutTitles(header);
}

int CutTitles::wholeTitle(const QHeaderView* header, int logical) {
    const QStyle* style = header->style();
    const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() == logical;
    // The room the header's size hint gives the title: the hint holds room
    // for the sort indicator, which only the sorted section shows.
    int hint = header->sectionSizeHint(logical);
    QStyleOptionHeader option;
    option.initFrom(header);
    if (header->isSortIndicatorShown() && !sorted) {
        hint -= header->sizeHint().height() +
                style->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    }
    // The room the header draws the title in whole: it elides the title to
    // its label's rectangle less twice the header's margin (and the sort
    // indicator's mark beside a sorted title).
    const QString title =
        header->model() != nullptr
            ? header->model()->headerData(logical, header->orientation()).toString()
            : QString();
    option.section = logical;
    option.text = title;
    option.orientation = header->orientation();
    if (header->orientation() == Qt::Horizontal) {
        option.state |= QStyle::State_Horizontal;
    }
    option.sortIndicator = sorted ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
    option.rect = QRect(0, 0, 1000, qMax(header->height(), header->sizeHint().height()));
    const int label = style->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
    int margin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int arrow = style->styleHint(QStyle::SH_Header_ArrowAlignment, nullptr, header);
    if (sorted && (arrow & Qt::AlignVCenter) != 0) {
        margin += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    }
    // (The title's width in fractions of pixels: a title a fraction wider
    // than the room is elided.)
    const int drawn = qCeil(QFontMetricsF(header->font()).horizontalAdvance(title)) + margin +
                      (option.rect.width() - label);
    return qMax(qMax(hint, drawn), header->minimumSectionSize());
}

bool CutTitles::titleIsCut(const QHeaderView* header, int logical) {
    if (header == nullptr || logical < 0 || logical >= header->count() ||
        header->isSectionHidden(logical)) {
        return false;
    }
    return header->sectionSize(logical) < wholeTitle(header, logical);
}

bool CutTitles::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || watched != header_->viewport() ||
        header_->model() == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const int logical = header_->logicalIndexAt(help->pos());
    if (logical < 0 ||
        header_->model()->headerData(logical, header_->orientation(), Qt::ToolTipRole).isValid()) {
        return QObject::eventFilter(watched, event);
    }
    if (!titleIsCut(header_, logical)) {
        QToolTip::hideText();
        return true;
    }
    const QString title =
        header_->model()->headerData(logical, header_->orientation(), Qt::DisplayRole).toString();
    const int left = header_->sectionViewportPosition(logical);
    const QRect section(left, 0, header_->sectionSize(logical), header_->height());
    // A title the farm or a plug-in may have named, shown as written.
    QToolTip::showText(help->globalPos(), ui::asWritten(title), header_->viewport(), section);
    return true;
}

}  // namespace widget
}  // namespace ui
