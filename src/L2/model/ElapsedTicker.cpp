/*
 * Drives a one-second timer that runs only while there are running rows and a watched view is
 * visible. Changes to either condition end in reconsider(), which starts or stops the timer. The
 * timer only emits tick(); the beat number and its time move on in advance(), which the receiver's
 * tick work calls. To keep that work small, shownRows() walks each visible view from its top row
 * and maps what it finds back to rows of the source model.
 */
#include "model/ElapsedTicker.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QEvent>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

namespace model {

namespace {
constexpr int kBeatMs = 1000;
// Rows looked at per view and beat: more than any screen shows.
constexpr int kMostShownRows = 512;

// The proxies from a view's model down to `source`, the view's first; false
// when the view's model is not `source` nor a chain of proxies over it.
bool proxiesOver(const QAbstractItemModel* top, const QAbstractItemModel* source,
                 QVector<const QAbstractProxyModel*>* chain) {
    // An empty chain with a true result means the view sits directly on the source. The depth
    // limit allows at most 15 proxies above it. After a false result the chain may be partly
    // filled and must not be used.
    const QAbstractItemModel* at = top;
    for (int depth = 0; at != nullptr && depth < 16; ++depth) {
        if (at == source) {
            return true;
        }
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(at);
        if (proxy == nullptr) {
            return false;
        }
        chain->append(proxy);
        at = proxy->sourceModel();
    }
    return false;
}

}  // namespace

ElapsedTicker::ElapsedTicker(QObject* parent) : QObject(parent) {
    timer_.setInterval(kBeatMs);
    connect(&timer_, &QTimer::timeout, this, &ElapsedTicker::tick);
}

ElapsedTicker::~ElapsedTicker() = default;

void ElapsedTicker::setClock(Clock clock) {
    clock_ = std::move(clock);
}

QDateTime ElapsedTicker::now() const {
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

void ElapsedTicker::watchView(QWidget* view) {
    // A second registration would add another destroyed connection, so known views are skipped.
    if (view == nullptr || views_.contains(view)) {
        return;
    }
    views_.append(view);
    view->installEventFilter(this);
    // A view destroyed while shown sends no hide event.
    connect(
        view, &QObject::destroyed, this, [this] { reconsider(); }, Qt::QueuedConnection);
    // The view may already be visible, in which case no show event would follow to start the beat.
    reconsider();
}

void ElapsedTicker::advance() {
    ++beat_;
    // Read once and kept, so all texts of one beat count up to the same moment.
    beatNow_ = now();
}

QVector<int> ElapsedTicker::shownRows(const QAbstractItemModel* model, int column) const {
    QVector<int> rows;
    for (const QPointer<QWidget>& widget : views_) {
        auto* view = qobject_cast<QAbstractItemView*>(widget.data());
        // Destroyed widgets and widgets that are not item views contribute no rows, though the
        // latter still count as shown in reconsider().
        if (view == nullptr || !view->isVisible() || view->model() == nullptr) {
            continue;
        }
        QVector<const QAbstractProxyModel*> chain;
        if (!proxiesOver(view->model(), model, &chain)) {
            continue;
        }
        const QRect area = view->viewport()->rect();
        // An empty view gives an invalid index here, and the loop below does not run.
        QModelIndex shown = view->indexAt(QPoint(1, 1));
        auto* tree = qobject_cast<QTreeView*>(view);
        bool columnChecked = false;
        for (int looked = 0; shown.isValid() && looked < kMostShownRows; ++looked) {
            if (view->visualRect(shown).top() > area.bottom()) {
                break;
            }
            QModelIndex source = shown;
            for (const QAbstractProxyModel* proxy : chain) {
                source = proxy->mapToSource(source);
            }
            // Only top-level source rows are reported; child rows of a tree are stepped over and
            // the walk goes on.
            if (source.isValid() && !source.parent().isValid()) {
                if (!columnChecked) {
                    // The column in sight: not hidden, not scrolled away.
                    QModelIndex cell = source.siblingAtColumn(column);
                    // Walked backwards, from the source up to the view, because mapFromSource()
                    // must undo the mapping above in reverse order.
                    for (auto proxy = chain.crbegin(); proxy != chain.crend(); ++proxy) {
                        cell = (*proxy)->mapFromSource(cell);
                    }
                    const QRect rect = cell.isValid() ? view->visualRect(cell) : QRect();
                    // One check serves the whole view, as its rows share the column's position.
                    // With an area from 0 to 799, a column starting at 820 is out of sight, and so
                    // is one 100 wide starting at -100, whose right edge is -1.
                    if (rect.width() <= 0 || rect.right() < area.left() ||
                        rect.left() > area.right()) {
                        break;
                    }
                    columnChecked = true;
                }
                rows.append(source.row());
            }
            // A tree needs indexBelow() to step through expanded children; other views simply take
            // the next row.
            shown = tree != nullptr ? tree->indexBelow(shown) : shown.siblingAtRow(shown.row() + 1);
        }
    }
    // Proxies may sort differently and views may overlap: 7, 2, 3 from one and 3, 4 from another
    // become 2, 3, 4, 7. std::unique drops only adjacent duplicates, so the sort comes first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ElapsedTicker::setRunningRows(bool running) {
    running_ = running;
    reconsider();
}

bool ElapsedTicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        reconsider();
    }
    return QObject::eventFilter(watched, event);
}

void ElapsedTicker::reconsider() {
    bool shown = false;
    for (const QPointer<QWidget>& view : views_) {
        shown = shown || (view && view->isVisible());
    }
    const bool run = running_ && shown;
    // A timer already running is left alone; restarting it on each show event would keep pushing
    // the next tick back.
    if (run && !timer_.isActive()) {
        // Texts read while the beat stood still are counted up to now as
        // they are painted again.
        advance();
        timer_.start();
    } else if (!run) {
        timer_.stop();
    }
}

}  // namespace model
