/*
 * Gathers submission plug-ins from folders on disk and turns them into menu entries. Both
 * functions work on the shared plug-in manager, so loadSubmissionPlugins() has to run before
 * fillSubmitMenu() can list what it found.
 */
#include "ui/SubmitMenu.h"

#include <QDir>
#include <QMenu>
#include <QString>
#include <QStringList>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "plugin/PluginManager.h"

namespace ui {

void loadSubmissionPlugins(const QStringList& pluginRoots) {
    auto manager = plugin::PluginManager::me();
    for (const QString& root : pluginRoots) {
        if (!root.isEmpty()) {
            manager->addSubmissionPluginsFromDirectory(
                QDir(root).filePath(QStringLiteral("submission")), QString());
        }
    }
    const QVariant extra =
        config::ConfigManager::config(config::constants::configSubmissionAdditionalPluginPaths)
            ->value();
    for (const QString& folder : extra.toStringList()) {
        // Trimming serves the test alone; the folder is passed on as the setting holds it.
        if (!folder.trimmed().isEmpty()) {
            manager->addSubmissionPluginsFromDirectory(folder, QString());
        }
    }
}

void fillSubmitMenu(QMenu* menu) {
    if (menu == nullptr) {
        return;
    }
    auto manager = plugin::PluginManager::me();
    const QString context = config::constants::pluginTypeSubmission;
    // The flags are refreshed first because setupMenu() below builds the entries from the enabled
    // plug-ins.
    for (const auto& p : manager->plugins(QStringLiteral("menu"), context)) {
        p->updateEnabled();
    }
    menu->clear();
    manager->setupMenu(context, menu);
}

}  // namespace ui
