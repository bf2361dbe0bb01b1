/*
 * Takes over the paint event of dock widgets and draws their frame and title afresh, with the font
 * each dock has at that moment. follow() installs one filter per dock below a window and asks for
 * a repaint; from then on eventFilter() sees the dock's events, lets the others through and acts
 * on paint events alone. Where it declines a paint event, the dock draws itself as usual.
 */
#include "ui/DockTitlePainter.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleOptionDockWidget>
#include <QStyleOptionFrame>
#include <QStylePainter>

namespace ui {

namespace {

// Marks the filter object, so that follow() can tell a dock that already has one.
const char* const kObjectName = "vn_dock_title_painter";

}  // namespace

DockTitlePainter::DockTitlePainter(QObject* parent) : QObject(parent) {
    setObjectName(QLatin1String(kObjectName));
}

void DockTitlePainter::follow(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        // Only direct children count: the filter of a dock nested inside this one must not pass
        // for its own.
        if (dock->findChild<DockTitlePainter*>(QLatin1String(kObjectName),
                                               Qt::FindDirectChildrenOnly) == nullptr) {
            // The dock is the filter's parent and deletes it along with itself.
            dock->installEventFilter(new DockTitlePainter(dock));
        }
        // Docks that had their filter before are repainted too, so a repeated call shows the
        // latest font.
        dock->update();
    }
}

bool DockTitlePainter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint) {
        return false;
    }
    auto* dock = qobject_cast<QDockWidget*>(watched);
    // A title bar of its own is painted by its owner; so is a floating
    // dock's where the window system decorates it (everywhere but X11).
    const bool floating = dock != nullptr && dock->isFloating();
    if (dock == nullptr || dock->titleBarWidget() != nullptr || dock->widget() == nullptr ||
        (floating &&
         QGuiApplication::platformName().compare(QLatin1String("xcb"), Qt::CaseInsensitive) != 0)) {
        return false;
    }
    const QDockWidget::DockWidgetFeatures features = dock->features();
    // A floating dock has a frame around it.
    const int frame =
        floating ? dock->style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, dock) : 0;
    QStyleOptionDockWidget option;
    option.initFrom(dock);
    // The title area: the dock's top, down to its contents.
    option.rect =
        QRect(frame, frame, dock->width() - 2 * frame, dock->widget()->geometry().top() - frame);
    option.title = dock->windowTitle();
    option.closable = features.testFlag(QDockWidget::DockWidgetClosable);
    option.movable = features.testFlag(QDockWidget::DockWidgetMovable);
    option.floatable = features.testFlag(QDockWidget::DockWidgetFloatable);
    option.verticalTitleBar = features.testFlag(QDockWidget::DockWidgetVerticalTitleBar);
    // Contents that start at the dock's upper edge leave no height for a title; the dock then
    // paints itself.
    if (option.verticalTitleBar || option.rect.height() <= 0) {
        return false;
    }
    QStylePainter painter(dock);
    if (floating) {
        QStyleOptionFrame around;
        around.initFrom(dock);
        painter.drawPrimitive(QStyle::PE_FrameDockWidget, around);
    }
    painter.setFont(dock->font());
    painter.drawControl(QStyle::CE_DockWidgetTitle, option);
    // True ends the event here: the dock's own painting would otherwise run afterwards and draw
    // its title over this one.
    return true;
}

}  // namespace ui
