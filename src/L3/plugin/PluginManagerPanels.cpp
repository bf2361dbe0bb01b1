// Panel plug-ins: loading their folders and docking them.
#include <QMainWindow>
#include <QMenu>

#include "plugin/PluginManager.h"
#include "plugin/pack/PanelPlugin.h"

namespace plugin {

void PluginManager::addPanelPluginsFromDirectory(const QString& directory,
                                                 const QString& nameFilter) {
    addPlugin<pack::PanelPlugin>(directory, nameFilter);
}

// Offers each enabled panel in the menu and docks it on the right; a disabled one is hidden and
// its entry removed. Without panel plug-ins the menu stays as it is.
void PluginManager::setupPanels(QMenu* menu) {
    VN_ASSERT(menu, QStringLiteral("The menu is invalid"));
    const auto panels = plugins_.constFind(QStringLiteral("panel"));
    if (panels == plugins_.constEnd()) {
        return;
    }
    bool separated = false;
    for (const NamedPlugins& level : *panels) {
        for (const PluginPtr& p : level) {
            auto* panel = dynamic_cast<pack::PanelPlugin*>(p.get());
            if (!panel || !panel->dock()) {
                continue;
            }
            // Has to come before enabled() is read below, which would otherwise give the state of
            // an earlier update.
            panel->updateEnabled();
            QDockWidget* dock = panel->dock();
            if (panel->enabled()) {
                // Added once, just before the first enabled panel, so no line appears here if
                // every panel is disabled.
                if (!separated) {
                    menu->addSeparator();
                    separated = true;
                }
                menu->addAction(dock->toggleViewAction());
                if (mainWindow_) {
                    mainWindow_->addDockWidget(Qt::RightDockWidgetArea, dock);
                }
            } else {
                dock->hide();
                // A dock's toggle action bears the dock's window title, which is how its entry is
                // found. actions() returns a list of its own, so removing from the menu inside the
                // loop is fine.
                for (QAction* a : menu->actions()) {
                    if (a->text() == dock->windowTitle()) {
                        menu->removeAction(a);
                    }
                }
            }
        }
    }
    menu->addSeparator();
}

}  // namespace plugin
