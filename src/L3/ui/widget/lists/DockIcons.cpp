/*
 * Tints a tool button's monochrome icon with the window-text colour of the palette in use at the
 * time of the call.
 */
#include "ui/widget/lists/DockIcons.h"

#include <QApplication>
#include <QMainWindow>
#include <QToolButton>

#include "bridge/WindowRegistry.h"
#include "image/IconUtil.h"

namespace ui {
namespace widget {
namespace support {

QColor dockTintColor() {
    QMainWindow* window = bridge::mainWindow();
    const QPalette palette = window != nullptr ? window->palette() : QApplication::palette();
    return palette.color(QPalette::WindowText);
}

void tintDockButton(QToolButton* button, const QString& iconName, const QSize& buttonSize,
                    const QSize& iconSize) {
    if (button == nullptr) {
        return;
    }
    // Looked up on each call, so a button tinted before a palette change needs another call to
    // follow it.
    const QColor tint = dockTintColor();
    image::buildButtonIcon(button, iconName, buttonSize, iconSize, tint, tint);
}

}  // namespace support
}  // namespace widget
}  // namespace ui
