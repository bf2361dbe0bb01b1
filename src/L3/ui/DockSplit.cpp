#include "ui/DockSplit.h"

#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>
#include <cmath>

namespace ui {

DockSplit::DockSplit(QMainWindow* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

void DockSplit::setLeftShare(double share) {
    share_ = share;
    roomForPaneTabs_ = true;
    measureWhenShown_ = false;
    if (window_->isVisible()) {
        window_->layout()->activate();
        apply();
    }
}

void DockSplit::keepShownSplit() {
    if (window_->isVisible()) {
        window_->layout()->activate();
        measure();
        return;
    }
    measureWhenShown_ = true;
}

void DockSplit::restoreShare(double share) {
    if (!(share > 0.0 && share < 1.0)) {
        keepShownSplit();
        return;
    }
    share_ = share;
    roomForPaneTabs_ = false;
    measureWhenShown_ = false;
    if (window_->isVisible()) {
        window_->layout()->activate();
        apply();
    }
}

void DockSplit::windowLaidOut() {
    if (measureWhenShown_) {
        measureWhenShown_ = false;
        measure();
        return;
    }
    apply();
}

bool DockSplit::eventFilter(QObject* watched, QEvent* event) {
    // The window itself takes the presses on the separators between its
    // docks; presses its children left unanswered reach it too, so only one
    // between the two areas counts as a drag of the split.
    if (watched == window_ && event->type() == QEvent::MouseButtonPress) {
        const Areas now = areas();
        const int x = static_cast<QMouseEvent*>(event)->pos().x();
        draggingSplit_ = now.leftDock != nullptr && now.rightDock != nullptr &&
                         x > now.leftDock->geometry().right() &&
                         x < now.rightDock->geometry().left();
    } else if (watched == window_ && event->type() == QEvent::MouseButtonRelease &&
               draggingSplit_) {
        draggingSplit_ = false;
        measure();
    } else if (watched == window_ && roomForPaneTabs_ && !fitToFontDue_ &&
               (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        // The panes' tabs need another width in a new font: measured only
        // when the window was laid out, the split kept the room of the
        // font before, and after a larger font the tabs scrolled beside
        // lists wider than half. Measured once the theme's sheet, applied
        // after the font, has given the tab bars their font too.
        fitToFontDue_ = true;
        QTimer::singleShot(0, this, [this] {
            fitToFontDue_ = false;
            if (roomForPaneTabs_ && window_->isVisible()) {
                window_->layout()->activate();
                apply();
            }
        });
    }
    return QObject::eventFilter(watched, event);
}

DockSplit::Areas DockSplit::areas() const {
    Areas found;
    for (QDockWidget* dock :
         window_->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A dock behind another's tab is not on screen; its size says nothing.
        if (dock->isFloating() || !dock->isVisible() || dock->visibleRegion().isEmpty()) {
            continue;
        }
        const Qt::DockWidgetArea area = window_->dockWidgetArea(dock);
        if (area == Qt::LeftDockWidgetArea && dock->width() > found.left) {
            found.left = dock->width();
            found.leftDock = dock;
        } else if (area == Qt::RightDockWidgetArea && dock->width() > found.right) {
            found.right = dock->width();
            found.rightDock = dock;
        }
    }
    return found;
}

double DockSplit::shownShare() const {
    const Areas now = areas();
    return now.left > 0 && now.right > 0 ? double(now.left) / double(now.left + now.right) : -1.0;
}

void DockSplit::measure() {
    const Areas now = areas();
    if (now.left > 0 && now.right > 0) {
        share_ = double(now.left) / double(now.left + now.right);
        roomForPaneTabs_ = false;
    }
}

int DockSplit::paneTabsWidth(const Areas& now) const {
    // The window makes the tab bars of its tabbed docks as its own children.
    const int leftEnd = now.leftDock->geometry().right();
    int widest = 0;
    for (QTabBar* tabs : window_->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (tabs->isVisible() && tabs->geometry().left() > leftEnd) {
            widest = qMax(widest, tabs->sizeHint().width());
        }
    }
    return widest;
}

void DockSplit::apply() {
    if (share_ <= 0.0 || share_ >= 1.0) {
        return;
    }
    const Areas now = areas();
    if (now.leftDock == nullptr || now.rightDock == nullptr) {
        return;
    }
    const int both = now.left + now.right;
    int wanted = int(std::lround(share_ * both));
    if (roomForPaneTabs_) {
        // The panes keep the room their tabs' titles need (a narrow window),
        // the lists never less than half.
        wanted = qMax(both / 2, qMin(wanted, both - paneTabsWidth(now)));
    }
    // Within a pixel is where a resize left it: no new layout for that.
    if (std::abs(wanted - now.left) > 1) {
        // Both sides: a size given to one side alone is halved by the
        // window's sharing again.
        window_->resizeDocks({now.leftDock, now.rightDock}, {wanted, both - wanted},
                             Qt::Horizontal);
    }
}

}  // namespace ui
