/*
 * Pads a dock's window title with blanks, adding them again on each call.
 */
#include "ui/DockNames.h"

#include <QDockWidget>

namespace ui {
namespace util {

void padOutDockName(QDockWidget* dock) {
    if (dock != nullptr) {
        dock->setWindowTitle(QStringLiteral("  %1   ").arg(dock->windowTitle()));
    }
}

}  // namespace util
}  // namespace ui
