#include "ui/DockTitlePainter.h"

#include <QDockWidget>
#include <QEvent>
#include <QStyleOptionDockWidget>
#include <QStylePainter>

namespace ui {

namespace {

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
        if (dock->findChild<DockTitlePainter*>(QLatin1String(kObjectName),
                                               Qt::FindDirectChildrenOnly) == nullptr) {
            dock->installEventFilter(new DockTitlePainter(dock));
        }
        dock->update();
    }
}

bool DockTitlePainter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint) {
        return false;
    }
    auto* dock = qobject_cast<QDockWidget*>(watched);
    // A title bar of its own, or the window system's around a floating
    // dock, is painted by its owner.
    if (dock == nullptr || dock->titleBarWidget() != nullptr || dock->isFloating() ||
        dock->widget() == nullptr) {
        return false;
    }
    const QDockWidget::DockWidgetFeatures features = dock->features();
    QStyleOptionDockWidget option;
    option.initFrom(dock);
    // The title area: the dock's top, down to its contents.
    option.rect = QRect(0, 0, dock->width(), dock->widget()->geometry().top());
    option.title = dock->windowTitle();
    option.closable = features.testFlag(QDockWidget::DockWidgetClosable);
    option.movable = features.testFlag(QDockWidget::DockWidgetMovable);
    option.floatable = features.testFlag(QDockWidget::DockWidgetFloatable);
    option.verticalTitleBar = features.testFlag(QDockWidget::DockWidgetVerticalTitleBar);
    if (option.verticalTitleBar || option.rect.height() <= 0) {
        return false;
    }
    QStylePainter painter(dock);
    painter.setFont(dock->font());
    painter.drawControl(QStyle::CE_DockWidgetTitle, option);
    return true;
}

}  // namespace ui
