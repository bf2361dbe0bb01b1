#include "ui/widget/lists/UnsizedColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace ui {
namespace widget {

namespace {

const char* const kObjectName = "vn_unsized_columns";

// The section the header stretches to its end: the last one shown (-1:
// none stretches).
int stretchedSection(const QHeaderView* header) {
    if (!header->stretchLastSection()) {
        return -1;
    }
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            return logical;
        }
    }
    return -1;
}

}  // namespace

UnsizedColumns::UnsizedColumns(QTreeView* view) : QObject(view), view_(view) {
    setObjectName(QLatin1String(kObjectName));
    view_->viewport()->installEventFilter(this);
    QHeaderView* header = view_->header();
    connect(header, &QHeaderView::sectionResized, this,
            [this](int logical, int oldSize, int newSize) {
                if (applying_ || !sharing_) {
                    return;
                }
                const bool stretched = stretchedSection(view_->header()) == logical;
                if (logical == 0) {
                    // The list fitted its first column: the others share
                    // what is left, once the fit is done.
                    QTimer::singleShot(0, this, &UnsizedColumns::apply);
                } else if (oldSize != 0 && newSize != 0 && !stretched) {
                    // A column hidden or shown, or the stretched last one,
                    // is no one's width; any other change is.
                    stop();
                }
            });
}

UnsizedColumns* UnsizedColumns::of(const QTreeView* view) {
    return view ? view->findChild<UnsizedColumns*>(QLatin1String(kObjectName),
                                                   Qt::FindDirectChildrenOnly)
                : nullptr;
}

void UnsizedColumns::fit(QTreeView* view, int widest) {
    if (view == nullptr || view->model() == nullptr) {
        return;
    }
    UnsizedColumns* columns = of(view);
    if (columns == nullptr) {
        columns = new UnsizedColumns(view);
    } else if (!columns->sharing_ || columns->sizedElsewhere()) {
        columns->stop();
        return;
    }
    columns->measure(widest);
    columns->apply();
}

void UnsizedColumns::measure(int widest) {
    QHeaderView* header = view_->header();
    wanted_ = QVector<int>(header->count(), -1);
    needed_ = QVector<int>(header->count(), -1);
    given_ = QVector<int>(header->count(), -1);
    applying_ = true;
    for (int column = 1; column < header->count(); ++column) {
        if (view_->isColumnHidden(column)) {
            continue;
        }
        // What the contents and the title need; a column wants to stay as
        // wide as it is, which only a list too narrow for that takes back.
        const int before = view_->columnWidth(column);
        view_->resizeColumnToContents(column);
        needed_[column] = qMin(view_->columnWidth(column), widest);
        wanted_[column] = qMax(before, needed_.at(column));
    }
    applying_ = false;
}

QVector<int> UnsizedColumns::share(const QVector<int>& wanted, const QVector<int>& least,
                                   int room) {
    QVector<int> floors(wanted.size());
    int atLeast = 0;
    int total = 0;
    int most = 0;
    for (int i = 0; i < wanted.size(); ++i) {
        const int want = qMax(wanted.at(i), 0);
        floors[i] = qBound(0, i < least.size() ? least.at(i) : 0, want);
        atLeast += floors.at(i);
        total += want;
        most = qMax(most, want);
    }
    auto width = [&](int i, int cap) {
        return qMax(qMin(qMax(wanted.at(i), 0), cap), floors.at(i));
    };
    QVector<int> widths(wanted.size());
    if (total <= room || atLeast >= room) {
        // Everything fits, or not even the least of each does.
        for (int i = 0; i < wanted.size(); ++i) {
            widths[i] = total <= room ? qMax(wanted.at(i), 0) : floors.at(i);
        }
        return widths;
    }
    // The largest common width at which the columns fit the room.
    int low = 0;
    int high = most;
    while (low < high) {
        const int cap = (low + high + 1) / 2;
        int sum = 0;
        for (int i = 0; i < wanted.size(); ++i) {
            sum += width(i, cap);
        }
        if (sum <= room) {
            low = cap;
        } else {
            high = cap - 1;
        }
    }
    int left = room;
    for (int i = 0; i < wanted.size(); ++i) {
        widths[i] = width(i, low);
        left -= widths.at(i);
    }
    // The pixels that stay over go to the cut columns, one each.
    for (int i = 0; i < wanted.size() && left > 0; ++i) {
        if (widths.at(i) < wanted.at(i)) {
            ++widths[i];
            --left;
        }
    }
    return widths;
}

void UnsizedColumns::apply() {
    if (!sharing_ || applying_ || wanted_.isEmpty()) {
        return;
    }
    if (sizedElsewhere()) {
        stop();
        return;
    }
    QHeaderView* header = view_->header();
    int room = view_->viewport()->width();
    QVector<int> columns;
    QVector<int> wanted;
    QVector<int> needed;
    for (int column = 0; column < header->count(); ++column) {
        if (view_->isColumnHidden(column)) {
            continue;
        }
        if (column > 0 && column < wanted_.size() && wanted_.at(column) >= 0) {
            columns << column;
            wanted << wanted_.at(column);
            needed << needed_.at(column);
        } else {
            // The first column (the list fits it itself) and any the
            // measure did not see keep their widths.
            room -= view_->columnWidth(column);
        }
    }
    if (columns.isEmpty()) {
        return;
    }
    // A cut column keeps the room its title needs where it can. A title's
    // size hint holds room for the sort indicator, which only the sorted
    // column shows.
    QStyleOptionHeader option;
    option.initFrom(header);
    const int indicator =
        header->isSortIndicatorShown()
            ? header->sizeHint().height() +
                  header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header)
            : 0;
    QVector<int> least;
    for (int column : columns) {
        const int hint = header->sectionSizeHint(column);
        // (The header takes no section narrower than its minimum.)
        least << qMax(column == header->sortIndicatorSection() ? hint : hint - indicator,
                      header->minimumSectionSize());
    }
    // Until the list is shown its width means nothing: the columns get what
    // they want and share once it is laid out.
    // First the columns give up what they do not need, then the widest
    // are cut below that.
    int neededSum = 0;
    for (int width : needed) {
        neededSum += width;
    }
    QVector<int> widths = wanted;
    if (view_->isVisible() && room > 0) {
        widths = neededSum <= room ? share(wanted, needed, room) : share(needed, least, room);
    }
    applying_ = true;
    for (int i = 0; i < columns.size(); ++i) {
        header->resizeSection(columns.at(i), widths.at(i));
    }
    for (int i = 0; i < columns.size(); ++i) {
        given_[columns.at(i)] = view_->columnWidth(columns.at(i));
    }
    applying_ = false;
}

bool UnsizedColumns::sizedElsewhere() const {
    const QHeaderView* header = view_->header();
    const int stretched = stretchedSection(header);
    for (int column = 1; column < given_.size() && column < header->count(); ++column) {
        if (given_.at(column) < 0 || column == stretched || view_->isColumnHidden(column)) {
            continue;
        }
        if (view_->columnWidth(column) != given_.at(column)) {
            return true;
        }
    }
    return false;
}

void UnsizedColumns::stop() {
    sharing_ = false;
    view_->viewport()->removeEventFilter(this);
}

bool UnsizedColumns::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is sent events while the view is being destroyed, when
    // it is a tree view no more: the view is asked only while it is one.
    if (event->type() == QEvent::Resize) {
        const auto* view = qobject_cast<const QTreeView*>(watched->parent());
        if (view != nullptr && view == view_ && view->viewport() == watched) {
            apply();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace widget
}  // namespace ui
