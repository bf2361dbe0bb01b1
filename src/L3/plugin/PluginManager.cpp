/*
 * Keeps the plug-in registry and answers lookups and selection queries on it. Built-in plug-ins
 * take two steps: they are first collected in named sets, then init() copies the sets into the
 * registry by type, context and name. setMainWindow() has to come before init(), because the
 * context providers are built on the window's selection interface. The selection queries read that
 * same interface and give empty lists while there is none. Both the window and the interfaces are
 * plain pointers, so forgetMainWindow() must run before the window is gone.
 */
#include "plugin/PluginManager.h"

#include <QMainWindow>
#include <QSet>
#include <algorithm>

#include "bridge/ISelectionSource.h"
#include "bridge/WindowRegistry.h"
#include "config/Constants.h"
#include "config/IPreferenceStore.h"
#include "config/SettingsCatalogue.h"
#include "plugin/IWindowActions.h"
#include "plugin/PluginTypes.h"
#include "plugin/PluginWatchdog.h"
#include "plugin/internal/InstanceListInternalPlugins.h"
#include "plugin/internal/JobListInternalPlugins.h"
#include "plugin/internal/WorkerListInternalPlugins.h"
#include "util/SystemUtil.h"

namespace plugin {
namespace {

const QString menuType = QStringLiteral("menu");
const QString invalidWindow = QStringLiteral("The main window is invalid");

// The holder is a function static, so it exists from its first use and reset() can empty it. me()
// hands out shared copies: a caller that still holds one keeps the old manager alive after a
// reset.
std::shared_ptr<PluginManager>& instance() {
    static std::shared_ptr<PluginManager> manager;
    return manager;
}

/// The distinct texts, in ascending order.
QStringList distinctSorted(QStringList texts) {
    // std::unique only drops equal neighbours, so the sort must come first: DONE, RUN, DONE
    // becomes DONE, DONE, RUN and then DONE, RUN.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

}  // namespace

std::shared_ptr<PluginManager> PluginManager::me() {
    std::shared_ptr<PluginManager>& m = instance();
    if (!m) {
        // The constructor is private, which std::make_shared could not reach.
        m.reset(new PluginManager());
    }
    return m;
}

void PluginManager::reset() {
    bridge::setMainWindow(nullptr);
    instance().reset();
}

void PluginManager::setMainWindow(QMainWindow* window) {
    VN_ASSERT(window, invalidWindow);
    mainWindow_ = window;
    // Both casts give null when the window does not implement the interface. The window is still
    // accepted then, but init() asserts on a missing selection.
    selection_ = dynamic_cast<ISelectionSource*>(window);
    windowActions_ = dynamic_cast<IWindowActions*>(window);
    bridge::setMainWindow(window);
    // From here on Python that does not return gets the window's notice.
    PluginWatchdog::install();
}

void PluginManager::forgetMainWindow(const QMainWindow* window) {
    // A window that goes late must not clear the pointers of the one that has replaced it.
    if (window == nullptr || window != mainWindow_) {
        return;
    }
    mainWindow_ = nullptr;
    selection_ = nullptr;
    windowActions_ = nullptr;
    bridge::setMainWindow(nullptr);
    // The providers were built with the selection pointer just dropped. The registered plug-ins
    // stay, but a later window needs init() again to get providers.
    contextTypes_.clear();
}

void PluginManager::init() {
    VN_ASSERT(selection_, invalidWindow);
    contextTypes_.clear();
    contextTypes_.insert(config::constants::pluginTypeJobContextMenu,
                         std::make_shared<JobPluginType>(selection_));
    contextTypes_.insert(config::constants::pluginTypeWorkerContextMenu,
                         std::make_shared<HostPluginType>(selection_));
    contextTypes_.insert(config::constants::pluginTypeFrameContextMenu,
                         std::make_shared<FramePluginType>(selection_));
    contextTypes_.insert(config::constants::pluginTypeInstanceContextMenu,
                         std::make_shared<InstancePluginType>(selection_, false));
    contextTypes_.insert(QStringLiteral("runningInstance"),
                         std::make_shared<InstancePluginType>(selection_, true));
    // Each context that has just got a provider starts empty, which also drops plug-ins loaded
    // there from files; other menu contexts keep theirs. This must come before the built-in sets
    // are entered, or they would be wiped too.
    QMap<QString, NamedPlugins>& menus = plugins_[menuType];
    for (const QString& context : contextTypes_.keys()) {
        menus[context] = NamedPlugins();
    }
    initInternalPlugins();
}

void PluginManager::addInternalPlugin(const QString& set, const PluginPtr& plugin) {
    VN_ASSERT(plugin, QStringLiteral("Invalid internal plugin added to PluginManager"));
    // The plug-in only waits in its set here; the registry does not know it until
    // initInternalPlugins() runs. The set keeps its reference afterwards, so the same objects can
    // be entered again.
    internalPlugins_[set].append(plugin);
}

void PluginManager::initInternalPlugins() {
    for (const QString& set : internalPlugins_.keys()) {
        initInternalPlugins(set);
    }
}

void PluginManager::initInternalPlugins(const QString& set) {
    const auto it = internalPlugins_.constFind(set);
    if (it == internalPlugins_.constEnd()) {
        return;
    }
    for (const PluginPtr& p : *it) {
        // Missing levels are created on the way. Within a set, a later plug-in with the same type,
        // context and name wins.
        NamedPlugins& level = plugins_[p->type()][p->context()];
        level.remove(p->name());
        level.insert(p->name(), p);
    }
}

void PluginManager::clearInternalPluginContext(const QString& set) {
    const auto it = internalPlugins_.find(set);
    if (it == internalPlugins_.end()) {
        return;
    }
    // Entries are removed by name, not by object, so whatever is filed under that type, context
    // and name goes. Lookups use find() because operator[] would create empty levels. The set
    // itself stays known, with no plug-ins.
    for (const PluginPtr& p : *it) {
        auto type = plugins_.find(p->type());
        if (type == plugins_.end()) {
            continue;
        }
        auto context = type->find(p->context());
        if (context != type->end()) {
            context->remove(p->name());
        }
    }
    it->clear();
}

void PluginManager::addInternalPluginBuilder(const std::function<void(PluginManager&)>& builder) {
    // Calling an empty std::function throws, so such a builder is never stored.
    if (builder) {
        builders_.append(builder);
    }
}

void PluginManager::addInternalPlugins() {
    internal::addJobListInternalPlugins();
    internal::addWorkerListInternalPlugins();
    internal::addInstanceListInternalPlugins();
    internal::addRunningInstanceListInternalPlugins();
    // Builders run after the lists' own sets and are not removed, so another call would run them
    // again.
    for (const auto& builder : builders_) {
        builder(*this);
    }
}

QStringList PluginManager::contextAliases(const QString& context) const {
    return contextAliases_.value(context);
}

QStringList PluginManager::pluginTypes() const {
    return plugins_.keys();
}

QStringList PluginManager::pluginContexts(const QString& type) const {
    // constFind() keeps a question about an unknown type from adding that type to the registry.
    const auto it = plugins_.constFind(type);
    return it == plugins_.constEnd() ? QStringList() : it->keys();
}

QStringList PluginManager::pluginNames(const QString& type, const QString& context) const {
    const auto t = plugins_.constFind(type);
    if (t == plugins_.constEnd()) {
        return {};
    }
    const auto c = t->constFind(context);
    return c == t->constEnd() ? QStringList() : c->keys();
}

PluginManager::NamedPlugins& PluginManager::plugins(const QString& type, const QString& context) {
    // The reference is to the live level, so changes through it change the registry. Even a mere
    // look creates the type and context, which pluginTypes() and pluginContexts() then list.
    return plugins_[type][context];
}

// Unlike plugins(), this creates nothing. It returns the registry's own slot, so assigning to the
// result replaces the registered plug-in; a slot holding null fails the last assertion like a
// missing name.
PluginManager::PluginPtr& PluginManager::plugin(const QString& type, const QString& context,
                                                const QString& name) {
    const auto t = plugins_.find(type);
    VN_ASSERT(t != plugins_.end(), QStringLiteral("No such plugin type '%1'").arg(type));
    const auto c = t->find(context);
    VN_ASSERT(c != t->end(),
              QStringLiteral("No such context '%1' in plugin type '%2'").arg(context, type));
    const auto p = c->find(name);
    VN_ASSERT(p != c->end() && *p,
              QStringLiteral("Invalid plugin %1::%2::%3").arg(type, context, name));
    return *p;
}

// The type plays no part: the list is looked up by the upper-cased context alone. Every gap counts
// as enabled, be it no store, no preference or no entry. A list holding only A = false therefore
// hides A and leaves B offered.
bool PluginManager::enabled(const QString&, const QString& context, const QString& name) const {
    const std::shared_ptr<config::IPreferenceStore> store = config::preferenceStore();
    if (!store) {
        return true;
    }
    const QString key = config::constants::configEnabledPluginsKeyPattern.arg(context.toUpper());
    const auto preference = store->preferenceForUser(key, util::username(), QVariantMap());
    if (!preference) {
        return true;
    }
    const QVariantMap list = preference->value().toMap();
    const auto it = list.constFind(name);
    return it == list.constEnd() ? true : it->toBool();
}

void PluginManager::addInstaller(const QString& type, const QString& label,
                                 const PythonQtObjectPtr& callable) {
    if (callable.isNull()) {
        return;
    }
    // A second callable under the same type and label replaces the first.
    installers_[type][label] = callable;
}

QStringList PluginManager::selectedJobStatuses() const {
    QStringList texts;
    if (selection_) {
        for (const auto& job : selection_->selectedJobs()) {
            // Null records are skipped. Two selected jobs with equal status yield one text, so the
            // result's length is not the number of jobs.
            if (job) {
                texts.append(job->status);
            }
        }
    }
    return distinctSorted(texts);
}

QStringList PluginManager::selectedJobOwners() const {
    QStringList texts;
    if (selection_) {
        for (const auto& job : selection_->selectedJobs()) {
            if (job) {
                texts.append(job->user);
            }
        }
    }
    return distinctSorted(texts);
}

QStringList PluginManager::selectedWorkerStatuses() const {
    QStringList texts;
    if (selection_) {
        for (const auto& worker : selection_->selectedWorkers()) {
            if (worker) {
                texts.append(worker->state);
            }
        }
    }
    return distinctSorted(texts);
}

QStringList PluginManager::selectedInstanceStatuses() const {
    // The window supplies these texts itself, so no records are walked here.
    return selection_ ? distinctSorted(selection_->selectedInstanceStatusTexts()) : QStringList();
}

QStringList PluginManager::selectedFrameStatuses() const {
    return selection_ ? distinctSorted(selection_->selectedFrameStatusTexts()) : QStringList();
}

}  // namespace plugin
