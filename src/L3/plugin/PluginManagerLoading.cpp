// Filling the registry from plug-in directories, and alias contexts.
#include "plugin/PluginErrors.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuFunctionPlugin.h"
#include "plugin/pack/MenuPlugin.h"

namespace plugin {

void PluginManager::addMenuPluginsFromDirectory(const QString& directory,
                                                const QString& nameFilter) {
    addPlugin<pack::MenuPlugin>(directory, nameFilter);
}

void PluginManager::reportLoadErrors(const QStringList& lines) {
    showPluginLoadErrors(lines);
}

// Gives the folders between the directory and the file, outermost first, by cutting the directory
// prefix and the file name off the path. With directory "/p", the file "/p/a/b/x.py" leaves "a/b/"
// and gives [a, b]; "/p/x.py" leaves nothing and gives an empty list, which setupMenu takes as the
// top level of the menu.
QStringList PluginManager::folderStructureOf(const QString& directory, const QString& file) {
    QString rest = file;
    rest.remove(directory + QLatin1Char('/'));
    rest.remove(QFileInfo(file).fileName());
    return rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The registry holds one plug-in per type, context and name. A later definition replaces an
// earlier one only if it is enabled; a disabled duplicate is dropped, so it cannot push out a
// plug-in that is already filed.
void PluginManager::filePlugin(const PluginPtr& plugin) {
    NamedPlugins& level = plugins_[plugin->type()][plugin->context()];
    const auto existing = level.find(plugin->name());
    if (existing == level.end()) {
        level.insert(plugin->name(), plugin);
        return;
    }
    if (!plugin->enabled()) {
        return;
    }
    VN_LOG_VERBOSE(
        QStringLiteral("Duplicate plugin definition %1, re-defining...\n").arg(plugin->name()));
    level.erase(existing);
    level.insert(plugin->name(), plugin);
}

// The type and context must be filed already, since the alias gets what the context holds at this
// moment; plug-ins filed under the context later do not reach it.
void PluginManager::addPluginContextAlias(const QString& type, const QString& context,
                                          const QString& alias) {
    const auto t = plugins_.find(type);
    VN_ASSERT(t != plugins_.end(), QStringLiteral("No valid plugin type '%1'").arg(type));
    VN_ASSERT(t->contains(context),
              QStringLiteral("No valid plugin context '%1::%2'").arg(type, context));
    if (type == QLatin1String("menu")) {
        // Held by value, so that making the alias entry on the next line cannot disturb the loop
        // over it.
        const NamedPlugins source = t->value(context);
        NamedPlugins& target = (*t)[alias];
        for (const PluginPtr& p : source) {
            PluginPtr copy;
            if (auto* function = dynamic_cast<pack::MenuFunctionPlugin*>(p.get())) {
                copy = std::make_shared<pack::MenuFunctionPlugin>(*function);
            } else if (auto* menu = dynamic_cast<pack::MenuPlugin*>(p.get())) {
                copy = std::make_shared<pack::MenuPlugin>(*menu);
            }
            if (!copy) {
                continue;
            }
            // A menu plug-in is copied because it carries its own context and, as an action, one
            // connection: shared between two menus, it would run for the menu built last. Types
            // other than "menu" share the same objects under both names.
            copy->setContext(alias);
            target.insert(p->name(), copy);
        }
    } else {
        (*t)[alias] = t->value(context);
    }
    contextAliases_[context].append(alias);
}

}  // namespace plugin
