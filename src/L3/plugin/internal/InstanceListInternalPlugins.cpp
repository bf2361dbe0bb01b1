/*
 * Builds the instance views' menu entries and hands them to the plug-in manager. The callbacks run
 * later, when an entry is chosen, so each looks up the window again and does nothing without one.
 * The two filter actions turn the first selected running instance into filter text, while the
 * worker selection is left to the window and guarded beforehand by an enabling rule.
 */
#include "plugin/internal/InstanceListInternalPlugins.h"

#include <QApplication>
#include <QWidget>
#include <memory>

#include "farm/WorkerColumns.h"
#include "model/Comparators.h"
#include "plugin/IWindowActions.h"
#include "plugin/PluginManager.h"
#include "plugin/internal/MenuEntries.h"
#include "plugin/pack/MenuFunctionPlugin.h"

namespace plugin {
namespace internal {

namespace {

void selectWorker(const QVariant&) {
    if (window() != nullptr) {
        window()->selectWorkerFromCurrentInstance();
    }
}

void filterJob(const QVariant&) {
    if (window() == nullptr) {
        return;
    }
    const QList<type::VornSubJob> running = window()->selectedRunningInstances();
    if (!running.isEmpty()) {
        // The instance's pid is matched against the job list's id column: pid 1003 gives the
        // filter "id:==1003".
        window()->setJobFilter(QStringLiteral("id:==%1").arg(running.first().pid));
    }
}

void filterWorker(const QVariant&) {
    if (window() == nullptr) {
        return;
    }
    const QList<type::VornSubJob> running = window()->selectedRunningInstances();
    if (!running.isEmpty()) {
        // The worker's own row: its name alone is also found in every
        // worker whose name or other columns hold it (127.0.1.12 in
        // 127.0.1.120 to 127.0.1.129), and its wildcards and separators
        // would be read as the filter's.
        const QString name =
            ::util::workerColumns().at(::util::WorkerColumn::kName).title.toLower();
        window()->setWorkerFilter(model::filter::wholeValueTerm(name, running.first().host));
    }
}

}  // namespace

namespace util {

bool singleHostSelected(bool enabled) {
    if (!enabled || window() == nullptr) {
        // An entry already disabled stays disabled; this rule can only narrow the decision.
        return false;
    }
    // The same entry appears in both instance menus, so the focus tells which tree's selection
    // counts. The result is null when no widget of the application has the focus, and then the
    // instances tree decides.
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->objectName() == QLatin1String("runningInstancesTree")) {
        const QList<type::VornSubJob> running = window()->selectedRunningInstances();
        // The size is tested first because first() must not be called on an empty list.
        return running.size() == 1 && !running.first().host.isEmpty();
    }
    const QStringList hosts = window()->selectedInstanceHosts();
    return hosts.size() == 1 && !hosts.first().isEmpty();
}

}  // namespace util

void addInstanceListInternalPlugins() {
    auto select = entry(QStringLiteral("Select worker"), QStringLiteral("instance"), selectWorker);
    // Set before registration, so the manager receives the entry with its rule in place.
    select->setUpdateEnabled(util::singleHostSelected);
    PluginManager::me()->addInternalPlugin(QStringLiteral("Instance"), select);
}

void addRunningInstanceListInternalPlugins() {
    // Neither filter entry gets an enabling rule here; their callbacks cope with an empty
    // selection by leaving the current filter alone.
    const std::shared_ptr<PluginManager> manager = PluginManager::me();
    manager->addInternalPlugin(
        QStringLiteral("Running Instance"),
        entry(QStringLiteral("Filter job"), QStringLiteral("runningInstance"), filterJob));
    manager->addInternalPlugin(
        QStringLiteral("Running Instance"),
        entry(QStringLiteral("Filter worker"), QStringLiteral("runningInstance"), filterWorker));
}

}  // namespace internal
}  // namespace plugin
