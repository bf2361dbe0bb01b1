#pragma once
// The one registry of every plug-in of the running program, filed by type,
// context and name; the selection provider of each menu context; the
// built-in plug-in sets until they are entered; alias contexts; installer
// callables of submission plug-ins; the main window. It fills menus from
// the enabled plug-ins, runs an action with its context's selection, loads
// plug-in files from directory trees and docks panel plug-ins.
//
// GUI thread only (the window pointer is also read by background tasks; it
// is written once, before any exists). Every map is ordered by key.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "exception/Assert.h"
#include "exception/VornUIError.h"
#include "logging/LogManager.h"
#include "plugin/IPlugin.h"
#include "python/PythonQtObjectPtr.h"
#include "type/NonCopyable.h"

class QMainWindow;
class QMenu;

namespace plugin {

class IPluginType;
class ISelectionSource;
class IWindowActions;

class PluginManager : public type::NonCopyable {
public:
    using PluginPtr = std::shared_ptr<IPlugin>;
    using NamedPlugins = QMap<QString, PluginPtr>;

    static std::shared_ptr<PluginManager> me();
    /// Drops the one instance (every plug-in, provider and set); the next
    /// me() makes a new one. For tests.
    static void reset();

    /// The main window; it must implement ISelectionSource for the
    /// selection providers and queries. Asserts it is not null.
    void setMainWindow(QMainWindow* window);
    /// Called by a main window that goes: the window, its selections, its
    /// actions and the menu contexts' providers built on them are dropped
    /// (when it is the window set), so nothing asks the window after it.
    void forgetMainWindow(const QMainWindow* window);
    QMainWindow* mainWindow() const { return mainWindow_; }
    /// The window's selections; null until a window that offers them is set.
    ISelectionSource* selection() const { return selection_; }
    /// The window's filters, clipboard and instance and frame records; null
    /// until a window that offers them is set.
    IWindowActions* windowActions() const { return windowActions_; }

    /// Makes the providers, empties the menu contexts and enters every
    /// built-in set. Needs the main window.
    void init();

    void addInternalPlugin(const QString& set, const PluginPtr& plugin);
    /// Enters every built-in set, in set-name order.
    void initInternalPlugins();
    /// Enters one set: each of its plug-ins replaces the registry entry of
    /// its type, context and name.
    void initInternalPlugins(const QString& set);
    /// Removes the set's plug-ins from the registry and empties the set.
    void clearInternalPluginContext(const QString& set);
    /// Makes the built-in action sets of the job, worker, instance and
    /// running-instance lists, in that order, then runs the builders
    /// registered with addInternalPluginBuilder. Start-up calls it once,
    /// before the main window exists.
    void addInternalPlugins();
    /// A builder that addInternalPlugins() runs, in the order added.
    void addInternalPluginBuilder(const std::function<void(PluginManager&)>& builder);

    /// Loads every plug-in file below the directory as a menu plug-in.
    void addMenuPluginsFromDirectory(const QString& directory, const QString& nameFilter);
    /// Loads every submission plug-in file below the directory (one
    /// submission type each, filed under "menu", "submission").
    void addSubmissionPluginsFromDirectory(const QString& directory, const QString& nameFilter);
    /// Loads every plug-in file below the directory as a panel plug-in.
    void addPanelPluginsFromDirectory(const QString& directory, const QString& nameFilter);
    /// The loader the directory loaders share: every ".py" file below the
    /// directory becomes a plug-in of kind T, filed under its own type,
    /// context and name; events are processed between files.
    template <class T>
    void addPlugin(const QString& directory, const QString& nameFilter);
    /// Makes `alias` a context of `type` offering the plug-ins of `context`
    /// (copies for type "menu", the same objects otherwise).
    void addPluginContextAlias(const QString& type, const QString& context, const QString& alias);
    /// The aliases made from a context.
    QStringList contextAliases(const QString& context) const;

    QStringList pluginTypes() const;
    QStringList pluginContexts(const QString& type) const;
    QStringList pluginNames(const QString& type, const QString& context) const;
    /// One level of the registry, created empty when missing.
    NamedPlugins& plugins(const QString& type, const QString& context);
    /// A registered plug-in; asserts that type, context and plug-in exist.
    PluginPtr& plugin(const QString& type, const QString& context, const QString& name);
    /// Whether the current user's enable list of the context offers the
    /// plug-in (an absent list or name: yes).
    bool enabled(const QString& type, const QString& context, const QString& name) const;

    /// Stores a Python callable under type and label (a null one is ignored).
    void addInstaller(const QString& type, const QString& label, const PythonQtObjectPtr& callable);

    QStringList selectedJobStatuses() const;
    QStringList selectedJobOwners() const;
    QStringList selectedWorkerStatuses() const;
    QStringList selectedInstanceStatuses() const;
    QStringList selectedFrameStatuses() const;

    /// Appends the enabled menu plug-ins of the context to the menu, by
    /// group and folder structure; the caller refreshes the enabled flags
    /// and clears the menu first.
    void setupMenu(const QString& context, QMenu* menu);
    /// What a right click in a job or worker list does before its menu pops
    /// up: every menu plug-in of the context recomputes its flag for the
    /// selection's distinct statuses and owners (workers: no owners), then
    /// the menu is cleared and filled by setupMenu.
    void refreshMenu(const QString& context, QMenu* menu, const QStringList& statuses,
                     const QStringList& owners);
    /// The same for the frame, instance and running-instance lists, whose
    /// plug-ins gather their selection themselves.
    void refreshMenu(const QString& context, QMenu* menu);
    /// Runs the registered plug-in with the user data of the context.
    void runAction(const QString& type, const QString& context, const QString& name);
    /// Appends one entry per installer callable.
    void setupInstallers(QMenu* menu);
    /// Docks the enabled panel plug-ins on the right of the main window and
    /// lists their toggle actions in the menu; hides the others and takes
    /// their toggle actions out of the menu.
    void setupPanels(QMenu* menu);

private:
    PluginManager() = default;
    /// Files a freshly loaded plug-in (duplicate rule of the loader).
    void filePlugin(const PluginPtr& plugin);
    static QStringList folderStructureOf(const QString& directory, const QString& file);
    static void processEvents() { QCoreApplication::processEvents(); }
    /// Shows the files of one load that did not load (nothing when none).
    static void reportLoadErrors(const QStringList& lines);

    QMap<QString, QMap<QString, NamedPlugins>> plugins_;
    QMap<QString, std::shared_ptr<IPluginType>> contextTypes_;
    QMap<QString, QList<PluginPtr>> internalPlugins_;
    QMap<QString, QStringList> contextAliases_;
    QMap<QString, QMap<QString, PythonQtObjectPtr>> installers_;
    QList<std::function<void(PluginManager&)>> builders_;
    QMainWindow* mainWindow_ = nullptr;
    ISelectionSource* selection_ = nullptr;
    IWindowActions* windowActions_ = nullptr;
};

template <class T>
void PluginManager::addPlugin(const QString& directory, const QString& nameFilter) {
    const QString root = QFileInfo(directory).filePath();
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList broken;
    while (true) {
        processEvents();
        if (!it.hasNext()) {
            break;
        }
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".py"), Qt::CaseSensitive)) {
            continue;
        }
        processEvents();
        PluginPtr loaded;
        try {
            loaded = std::make_shared<T>(path, nameFilter, nullptr);
        } catch (const exception::VornUIError& e) {
            // A file that vanished or could not be read since the walk found
            // it: the others still load.
            VN_LOG_ERROR(QStringLiteral("Could not load the plugin %1: %2").arg(path, e.message()));
            continue;
        }
        if (!loaded->valid()) {
            if (!loaded->loadError().isEmpty()) {
                broken << QStringLiteral("%1: %2").arg(path, loaded->loadError());
            }
            if (nameFilter.isEmpty()) {
                VN_LOG_VERBOSE(QStringLiteral("File does not define a plugin: %1\n").arg(path));
            }
            continue;
        }
        processEvents();
        loaded->setFolderStructure(folderStructureOf(root, path));
        processEvents();
        filePlugin(loaded);
    }
    // The user sees which files did not load and why (the tracebacks are
    // in the log).
    broken.sort();
    reportLoadErrors(broken);
}

}  // namespace plugin
