/*
 * Sizes a tool button and gives it an icon recoloured to the window's text colour. The colour is
 * painted into the pixmap, so after a palette change the button has to be tinted again.
 */
#include "ui/widget/DockIcons.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include "plugin/PluginManager.h"

namespace ui {
namespace widget {
namespace support {

QColor dockTintColor() {
    QMainWindow* window = plugin::PluginManager::me()->mainWindow();
    const QPalette palette = window != nullptr ? window->palette() : QApplication::palette();
    return palette.color(QPalette::WindowText);
}

void tintDockButton(QToolButton* button, const QString& iconName, const QSize& buttonSize,
                    const QSize& iconSize) {
    if (button == nullptr) {
        return;
    }
    if (buttonSize.isValid() && buttonSize.width() > 0) {
        button->setFixedSize(buttonSize);
    }
    if (iconSize.isValid() && iconSize.width() > 0) {
        button->setIconSize(iconSize);
    }
    QPixmap source(QStringLiteral(":/resources/icons/") + iconName);
    // The sizes above are already applied here; without a loadable picture the button keeps its
    // present icon.
    if (source.isNull() || iconSize.width() <= 0 || iconSize.height() <= 0) {
        return;
    }
    QPixmap tinted = source.scaled(iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&tinted);
    // SourceIn keeps the icon's transparency and replaces its colours, so the fill appears just
    // where the icon was opaque.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), dockTintColor());
    painter.end();
    button->setIcon(QIcon(tinted));
}

}  // namespace support
}  // namespace widget
}  // namespace ui
