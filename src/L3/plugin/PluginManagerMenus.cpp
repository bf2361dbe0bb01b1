// The registry as the user sees it: context menus, running an action, the
// installers menu.
#include <QMenu>

#include "plugin/PluginManager.h"
#include "plugin/PluginTypes.h"

namespace plugin {
namespace {

const QString kMenuPlugins = QStringLiteral("menu");

/// The menu plug-ins of a context, without making an entry for a context
/// the registry lacks.
template <class Registry>
QList<PluginManager::PluginPtr> menuPlugins(const Registry& registry, const QString& context) {
    const auto menus = registry.constFind(kMenuPlugins);
    if (menus == registry.constEnd()) {
        return {};
    }
    const auto level = menus->constFind(context);
    return level == menus->constEnd() ? QList<PluginManager::PluginPtr>() : level->values();
}

}  // namespace

// Appends the enabled plug-ins of the context to the menu without clearing it, so a rebuild has to
// go through refreshMenu. A context without plug-ins leaves the menu untouched, while a registry
// without menu plug-ins is an error.
void PluginManager::setupMenu(const QString& context, QMenu* menu) {
    VN_ASSERT(menu, QStringLiteral("The menu is invalid"));
    const auto menus = plugins_.constFind(kMenuPlugins);
    VN_ASSERT(menus != plugins_.constEnd(), QStringLiteral("The menu plugins aren't initialized"));
    const auto level = menus->constFind(context);
    if (level == menus->constEnd()) {
        return;
    }
    // Groups in ascending name order (by character code: the empty group
    // first), plug-ins of a group in name order.
    QMap<QString, QList<PluginPtr>> groups;
    for (auto it = level->constBegin(); it != level->constEnd(); ++it) {
        VN_ASSERT(*it, QStringLiteral("Invalid menu plugin"));
        groups[(*it)->group()].append(*it);
    }
    // Keyed by the whole folder path, so that "a/x" and "b/x" stay two menus. It outlives the
    // group loop: a later group with the same folders adds to the sub-menu an earlier one made.
    QMap<QStringList, QMenu*> subMenus;
    // The menu that took the last action, so that the separator closing a group lands below that
    // group's last entry, inside a sub-menu if the entry went there.
    QMenu* current = menu;
    for (const QList<PluginPtr>& group : groups) {
        for (const PluginPtr& p : group) {
            VN_ASSERT(p, QStringLiteral("Invalid menu plugin in context '%1'").arg(context));
            // A plug-in belongs here by its own context or because this context was registered as
            // an alias of it.
            const bool contextMatches =
                p->context() == context || contextAliases_.value(p->context()).contains(context);
            // Disabled plug-ins are left out, not greyed, so a change of their state shows only
            // after the menu is built again.
            if (!p->enabled() || p->type() != kMenuPlugins || !contextMatches) {
                continue;
            }
            const QStringList& folders = p->folderStructure();
            QMenu* target = menu;
            if (!folders.isEmpty()) {
                target = subMenus.value(folders, nullptr);
                if (!target) {
                    // The longest leading part that has a sub-menu already.
                    int known = folders.size() - 1;
                    // For folders [a, b, c] with only [a] made so far, known goes from 2 to 1. The
                    // loop below then adds b under a and c under b, and records [a, b] and [a, b,
                    // c] for the plug-ins that follow.
                    while (known > 0 && !subMenus.contains(folders.mid(0, known))) {
                        --known;
                    }
                    target = known > 0 ? subMenus.value(folders.mid(0, known)) : menu;
                    for (int i = known; i < folders.size(); ++i) {
                        target = target->addMenu(folders.at(i));
                        subMenus.insert(folders.mid(0, i + 1), target);
                    }
                }
                VN_ASSERT(target, QStringLiteral("Invalid sub menu found at %1")
                                      .arg(folders.join(QStringLiteral("->"))));
            }
            current = target;
            // The plug-in is itself the action. QMenu does not take ownership of an action added
            // this way; the registry's shared pointer keeps it alive.
            current->addAction(p.get());
            // Every connection from the plug-in goes, those of earlier builds
            // and the menu's own: the one made here is the only one, and it
            // runs the plug-in for the menu it was put into last.
            QObject::disconnect(p.get(), nullptr, nullptr, nullptr);
            const QString type = p->type();
            const QString name = p->name();
            // The lambda keeps the three keys, not the plug-in, so the registry is asked again
            // when the action is triggered. The context is that of this menu, which decides whose
            // selection the plug-in gets. With the plug-in as the receiver too, the connection
            // ends with it.
            QObject::connect(p.get(), &QAction::triggered, p.get(), [type, context, name] {
                PluginManager::me()->runAction(type, context, name);
            });
        }
        current->addSeparator();
    }
}

// The enabled states are brought up to date before the build, because setupMenu reads them to
// choose the entries. This form judges the plug-ins by the given statuses and owners.
void PluginManager::refreshMenu(const QString& context, QMenu* menu, const QStringList& statuses,
                                const QStringList& owners) {
    VN_ASSERT(menu, QStringLiteral("The menu is invalid"));
    for (const PluginPtr& p : menuPlugins(plugins_, context)) {
        if (p) {
            p->updateEnabled(statuses, owners);
        }
    }
    // Needed because setupMenu only appends; without it each refresh would add the entries once
    // more.
    menu->clear();
    setupMenu(context, menu);
}

// The same rebuild for contexts where no statuses or owners count: each plug-in updates its state
// without arguments.
void PluginManager::refreshMenu(const QString& context, QMenu* menu) {
    VN_ASSERT(menu, QStringLiteral("The menu is invalid"));
    for (const PluginPtr& p : menuPlugins(plugins_, context)) {
        if (p) {
            p->updateEnabled();
        }
    }
    menu->clear();
    setupMenu(context, menu);
}

// The selection is read here, at the moment of the click, not when the menu was built. A context
// without a provider is no error: its plug-ins run with an invalid QVariant.
void PluginManager::runAction(const QString& type, const QString& context, const QString& name) {
    const PluginPtr p = plugin(type, context, name);
    VN_ASSERT(mainWindow_, QStringLiteral("The main window is invalid"));
    const auto provider = contextTypes_.constFind(context);
    const QVariant userData =
        provider != contextTypes_.constEnd() ? (*provider)->getUserData() : QVariant();
    p->run(userData);
}

// One block of actions per installer type, in key order, appended to what the menu already holds.
void PluginManager::setupInstallers(QMenu* menu) {
    VN_ASSERT(menu, QStringLiteral("The menu is invalid"));
    const QStringList types = installers_.keys();
    for (int t = 0; t < types.size(); ++t) {
        const QMap<QString, PythonQtObjectPtr>& labels = installers_[types.at(t)];
        for (auto it = labels.constBegin(); it != labels.constEnd(); ++it) {
            QAction* action = menu->addAction(it.key());
            action->setShortcut(QKeySequence());
            // The lambda takes its own copy of this pointer, so the Python callable stays
            // referenced as long as the action's connection exists, whatever happens to the
            // registry entry.
            PythonQtObjectPtr callable = it.value();
            QObject::connect(action, &QAction::triggered, action,
                             [callable]() mutable { callable.call(); });
        }
        // Separates a block from the next type. An empty type adds none: with a, b and c, where b
        // is empty, the only line is the one after a.
        if (!labels.isEmpty() && t + 1 < types.size()) {
            menu->addSeparator();
        }
    }
}

}  // namespace plugin
