#include "ui/widget/lists/UnsizedColumns.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "ui/widget/lists/CutTitles.h"

namespace ui {
namespace widget {

namespace {

const char* const kObjectName = "vn_unsized_columns";
// The letters of a kept column's text that stay readable before the
// columns that give way go below their titles: a typical job name whole.
constexpr int kReadableLetters = 24;
// The letters of a title that a column cut below it still shows.
constexpr int kTitleLetters = 3;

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
                } else if (newSize > oldSize && newSize == view_->header()->minimumSectionSize() &&
                           logical < given_.size()) {
                    // The header widened a section to its least (a larger
                    // font raises it): no one's width; shared again once
                    // the header is done.
                    given_[logical] = newSize;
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

void UnsizedColumns::fit(QTreeView* view, int widest, const QVector<::util::ColumnWidth>& kinds) {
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
    columns->kinds_ = kinds;
    columns->measure(widest);
    columns->apply();
}

void UnsizedColumns::measure(int widest) {
    QHeaderView* header = view_->header();
    wanted_ = QVector<int>(header->count(), -1);
    needed_ = QVector<int>(header->count(), -1);
    contents_ = QVector<int>(header->count(), -1);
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
        contents_[column] =
            qMin(static_cast<const QAbstractItemView*>(view_)->sizeHintForColumn(column), widest);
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

QVector<int> UnsizedColumns::shareInTurns(const QVector<int>& needed,
                                          const QVector<::util::ColumnWidth>& kinds,
                                          const QVector<Floors>& floors, int room) {
    using ::util::ColumnWidth;
    enum class Floor { kTitle, kReadable, kLetters, kSliver };
    struct Turn {
        ColumnWidth kind;
        Floor floor;
        // Taken only when the columns fit after it: a list that scrolls
        // sideways anyway keeps its kept columns readable.
        bool onlyToFit;
    };
    static const Turn turns[] = {
        {ColumnWidth::kGivesWay, Floor::kTitle, false},
        {ColumnWidth::kShared, Floor::kTitle, false},
        {ColumnWidth::kKept, Floor::kReadable, false},
        {ColumnWidth::kGivesWay, Floor::kLetters, false},
        {ColumnWidth::kShared, Floor::kLetters, false},
        {ColumnWidth::kGivesWay, Floor::kSliver, false},
        {ColumnWidth::kKept, Floor::kTitle, true},
    };
    auto floorOf = [&](int i, Floor floor) {
        const Floors f = i < floors.size() ? floors.at(i) : Floors();
        switch (floor) {
            case Floor::kTitle:
                return f.title;
            case Floor::kReadable:
                return f.readable;
            case Floor::kLetters:
                return f.letters;
            case Floor::kSliver:
                return f.sliver;
        }
        return 0;
    };
    QVector<int> widths(needed.size());
    int total = 0;
    for (int i = 0; i < needed.size(); ++i) {
        widths[i] = qMax(needed.at(i), 0);
        total += widths.at(i);
    }
    for (const Turn& turn : turns) {
        if (total <= room) {
            break;
        }
        QVector<int> members;
        QVector<int> now;
        QVector<int> least;
        int others = 0;
        for (int i = 0; i < widths.size(); ++i) {
            const ColumnWidth kind = i < kinds.size() ? kinds.at(i) : ColumnWidth::kShared;
            if (kind == turn.kind) {
                members << i;
                now << widths.at(i);
                // No turn widens a column an earlier one cut.
                least << qMin(widths.at(i), floorOf(i, turn.floor));
            } else {
                others += widths.at(i);
            }
        }
        if (members.isEmpty()) {
            continue;
        }
        int atLeast = others;
        for (int width : least) {
            atLeast += width;
        }
        if (turn.onlyToFit && atLeast > room) {
            break;
        }
        const QVector<int> cut = share(now, least, room - others);
        total = others;
        for (int j = 0; j < members.size(); ++j) {
            widths[members.at(j)] = cut.at(j);
            total += cut.at(j);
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
    // The floors of the turns: the room a title needs whole (where a cut
    // column keeps it), the room of a kept
    // column's readable text with its cell's margins (as its first row's
    // cell has them), and the room of a title's first letters elided.
    const QFontMetrics titleMetrics = header->fontMetrics();
    const QFontMetrics cellMetrics = view_->fontMetrics();
    const QAbstractItemModel* model = view_->model();
    QVector<::util::ColumnWidth> kinds;
    QVector<Floors> floors;
    for (int i = 0; i < columns.size(); ++i) {
        const int column = columns.at(i);
        Floors f;
        f.title = CutTitles::wholeTitle(header, column);
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        const int letters =
            qMax(0, f.title - titleMetrics.horizontalAdvance(title)) +
            titleMetrics.horizontalAdvance(title.left(kTitleLetters) + QChar(0x2026));
        const ::util::ColumnWidth kind =
            column < kinds_.size() ? kinds_.at(column) : ::util::ColumnWidth::kShared;
        f.sliver = qMin(header->minimumSectionSize(), f.title);
        f.letters = qBound(f.sliver, letters, f.title);
        if (kind == ::util::ColumnWidth::kShared && column < contents_.size()) {
            // A shared column's title is cut before its values.
            f.letters = qBound(f.letters, contents_.at(column), f.title);
        }
        f.readable = f.title;
        if (kind == ::util::ColumnWidth::kKept && model->rowCount(view_->rootIndex()) > 0) {
            const QModelIndex first = model->index(0, column, view_->rootIndex());
            QStyleOptionViewItem item;
            item.initFrom(view_);
            item.font = view_->font();
            item.fontMetrics = cellMetrics;
            const int cell = view_->itemDelegate(first)->sizeHint(item, first).width();
            const int cellMargins =
                qMax(0, cell - cellMetrics.horizontalAdvance(first.data().toString()));
            f.readable =
                qBound(f.title, cellMetrics.averageCharWidth() * kReadableLetters + cellMargins,
                       qMax(f.title, needed.at(i)));
        }
        kinds << kind;
        floors << f;
    }
    // Until the list is shown its width means nothing: the columns get what
    // they want and share once it is laid out.
    // First the columns give up what they do not need, then they are cut
    // below that in turns.
    int neededSum = 0;
    for (int width : needed) {
        neededSum += width;
    }
    QVector<int> widths = wanted;
    if (view_->isVisible() && room > 0) {
        widths = neededSum <= room ? share(wanted, needed, room)
                                   : shareInTurns(needed, kinds, floors, room);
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
