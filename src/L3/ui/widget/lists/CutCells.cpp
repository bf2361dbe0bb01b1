/*
 * Bounds column widths for tree and table views, and answers tool tip events over cells whose text
 * does not fit. Both fit() overloads reach fitSection(), which measures the column and resizes its
 * header section. Separately, follow() attaches one filter object per view, and its eventFilter()
 * asks textIsCut() whether the cell under the cursor needs a tip.
 */
#include "ui/widget/lists/CutCells.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>

#include "model/SpacedItemDelegate.h"
#include "ui/PlainText.h"

namespace ui {
namespace widget {

namespace {

const char* const kCutCellsName = "vn_cut_cells";

}  // namespace

int CutCells::bounded(int wanted, int title) {
    // With a title of 100, a wanted 900 gives 480 and a wanted 300 stays 300; with a title of 520,
    // a wanted 900 gives 520.
    return std::min(wanted, std::max(kWidestFit, title));
}

void CutCells::fit(QTreeView* view, int column, int extra) {
    if (view != nullptr) {
        fitSection(view, view->header(), column, extra);
    }
}

void CutCells::fit(QTableView* view, int column, int extra) {
    if (view != nullptr) {
        fitSection(view, view->horizontalHeader(), column, extra);
    }
}

void CutCells::fitSection(QAbstractItemView* view, QHeaderView* header, int column, int extra) {
    if (view->model() == nullptr || header == nullptr || column < 0 || column >= header->count()) {
        return;
    }
    // What resizeColumnToContents() measures, and the section resized once.
    const int contents = view->sizeHintForColumn(column);
    const int title = header->isHidden() ? 0 : header->sectionSizeHint(column);
    const int wanted = bounded(std::max(contents, title) + extra, title + extra);
    if (wanted != header->sectionSize(column)) {
        header->resizeSection(column, wanted);
    }
}

CutCells::CutCells(QAbstractItemView* view) : QObject(view), view_(view) {
    setObjectName(QLatin1String(kCutCellsName));
    view_->viewport()->installEventFilter(this);
}

void CutCells::follow(QAbstractItemView* view) {
    // The object name marks a view already followed; a second filter would handle the same events
    // again.
    if (view == nullptr ||
        view->findChild<CutCells*>(QLatin1String(kCutCellsName), Qt::FindDirectChildrenOnly)) {
        return;
    }
    // The view is the QObject parent and deletes the filter, so view_ stays valid for the filter's
    // working life.
    new CutCells(view);
}

bool CutCells::textIsCut(const QAbstractItemView* view, const QModelIndex& index) {
    if (view == nullptr || !index.isValid() || index.data().toString().isEmpty()) {
        return false;
    }
    return view->sizeHintForIndex(index).width() > view->visualRect(index).width();
}

bool CutCells::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || watched != view_->viewport()) {
        return QObject::eventFilter(watched, event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view_->indexAt(help->pos());
    // Passing the event to the base filter leaves it unconsumed, so the view's own tool tip
    // handling still runs.
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid() ||
        qobject_cast<model::SpacedItemDelegate*>(view_->itemDelegate(index)) != nullptr) {
        return QObject::eventFilter(watched, event);
    }
    if (!textIsCut(view_, index)) {
        // Clears a tip left from a neighbouring cell; returning true ends the event here.
        QToolTip::hideText();
        return true;
    }
    // A farm's text: shown as written, and of a length a tool tip lays out
    // at once. A model's text already cut to that length ends in its note
    // of the whole length: twice the bound leaves it as it is.
    const QString text = boundedLines(index.data().toString(), 2 * kShownLineChars);
    QToolTip::showText(help->globalPos(), asWritten(text), view_->viewport(),
                       view_->visualRect(index));
    return true;
}

}  // namespace widget
}  // namespace ui
