// The main window's Preferences: the dialog runs modally with the window
// as parent; destroying it applies the settings.

#include <memory>

#include "ui/SettingsView.h"
#include "ui/VornUIMainWindow.h"

namespace ui {

void VornUIMainWindow::showSettings(const QString& page) {
    auto view = std::make_unique<SettingsView>(this);
    if (!page.isEmpty()) {
        view->openPage(page);
    }
    view->exec();
    updateOutputRegex();
    emit endSettings();
    // Applies the settings (end-of-configuration work, the theme).
    view.reset();
}

}  // namespace ui
