/*
 * Sets up the dockable job and worker lists, remembers which of them the user last worked in, and
 * answers from that dock what is selected. Selection callbacks, context menus and the copy key
 * move the remembered dock, and the selection getters read it, falling back to the main dock. A
 * dock configured after setContext gets its store and its link to the feed's reconnected signal
 * from there. Failed reloads and polls start the supervisor watch, whose signals mark the list
 * titles as not current and later restore them.
 */
#include "ui/ListDocks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeView>
#include <algorithm>

#include "config/Constants.h"
#include "context/FarmContext.h"
#include "farm/FarmQueryFailures.h"
#include "farm/JobColumns.h"
#include "farm/SupervisorWatch.h"
#include "farm/WorkerColumns.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/FrameModel.h"
#include "model/InstanceModel.h"
#include "model/VornItemModel.h"
#include "plugin/PluginManager.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "ui/DockNames.h"
#include "ui/ThemeManager.h"
#include "ui/widget/lists/ListDockPreferences.h"
#include "util/SystemUtil.h"

namespace ui {

namespace {
const QStringList kJobStatuses{"pending", "running", "failed", "killed", "blocked", "complete"};
const QStringList kWorkerStates{"idle", "running", "panic", "down", "locked"};

// The table's number sorts on the frame or instance list's proxy.
void applySortRules(model::CustomFieldFilterProxyModel* proxy, const ::util::ListColumns& columns) {
    // The position in the table is used as the proxy's column number, so the table and the model
    // must keep the same column order.
    for (int c = 0; c < columns.count(); ++c) {
        switch (columns.at(c).sort) {
            case ::util::ColumnSort::kNumber:
                proxy->setNumericalSorting(c);
                break;
            case ::util::ColumnSort::kDotted:
                proxy->setDotNumericalSorting(c);
                break;
            case ::util::ColumnSort::kFirstNumber:
                proxy->setPositionalNumericalSorting(c, 1);
                break;
            case ::util::ColumnSort::kDuration:
                proxy->setDurationSorting(c);
                break;
            // These two kinds set no rule, so the column keeps the proxy's own sorting. They are
            // named instead of falling under a default, which lets a compiler that checks switches
            // point out a kind added later.
            case ::util::ColumnSort::kValue:
            case ::util::ColumnSort::kNatural:
                break;
        }
    }
}

// The result says whether the dialog was accepted, not whether there is a text: OK on an empty
// field gives true and an empty answer, so the caller has to check both.
bool askTextByDialog(QWidget* parent, const QString& title, const QString& label, QString& answer) {
    bool ok = false;
    answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &ok);
    return ok;
}
}  // namespace

ListDocks::ListDocks(QMainWindow* window)
    : QObject(window),
      window_(window),
      watch_(new farm::SupervisorWatch(this)),
      jobMenu_(new QMenu(window)),
      workerMenu_(new QMenu(window)),
      jobHeaderMenu_(new QMenu(window)),
      workerHeaderMenu_(new QMenu(window)),
      jobColors_([] { return ThemeManager::jobStatusColorMap(); }),
      workerColors_([] { return ThemeManager::workerStatusColorMap(); }),
      askText_(askTextByDialog) {
    // Registered by name so that queued signals and slots can carry these types.
    qRegisterMetaType<type::VornItemModelData>("type::VornItemModelData");
    qRegisterMetaType<QList<QVariant>>("QList<QVariant>");
    // Scripts call the selection slots: their list types need names.
    qRegisterMetaType<QList<int>>("QList<int>");
    connect(watch_, &farm::SupervisorWatch::notAnswering, this, &ListDocks::markListsStale);
    connect(watch_, &farm::SupervisorWatch::answersAgain, this, &ListDocks::unmarkListsStale);
    // Any job or worker query that found no farm (the re-read of a chosen
    // job, a pane's, a plug-in's): the lists' own poll may fail only a
    // minute later, and the window said nothing of a stopped supervisor
    // until then.
    connect(farm::FarmQueryFailures::me(), &farm::FarmQueryFailures::failed, watch_,
            &farm::SupervisorWatch::watch);
}

ListDocks::~ListDocks() = default;

void ListDocks::markListsStale(const QDateTime& since) {
    QList<QPointer<Dock>> docks{mainJobDock_, mainWorkerDock_};
    for (const QPointer<Dock>& dock : qAsConst(customDocks_)) {
        docks << dock;
    }
    const QString when = since.toString(QStringLiteral("HH:mm:ss"));
    for (const QPointer<Dock>& dock : qAsConst(docks)) {
        // A dock already marked keeps its first entry. Marking it twice would save the marked
        // title as the original, and unmarking would then leave the mark in place.
        const bool marked = std::any_of(staleTitles_.cbegin(), staleTitles_.cend(),
                                        [&dock](const auto& entry) { return entry.first == dock; });
        if (!dock || marked) {
            continue;
        }
        // The title is saved before it changes and with its padding, so unmarking restores it
        // exactly. With a time of 14:05:09, "Jobs" becomes "Jobs (not current since 14:05:09)".
        staleTitles_.append({dock, dock->windowTitle()});
        dock->setWindowTitle(
            tr("%1 (not current since %2)").arg(dock->windowTitle().trimmed(), when));
        util::padOutDockName(dock);
    }
}

void ListDocks::unmarkListsStale() {
    for (const auto& entry : qAsConst(staleTitles_)) {
        // The pointer is null if the dock was destroyed while marked; its entry is then just
        // dropped with the rest, and the next outage starts from an empty list.
        if (entry.first) {
            entry.first->setWindowTitle(entry.second);
        }
    }
    staleTitles_.clear();
}

void ListDocks::setMainJobDock(Dock* dock) {
    mainJobDock_ = dock;
    // The main dock becomes the selection source only while there is none, so a dock the user has
    // already chosen in is not displaced.
    if (!lastJobDock_) {
        lastJobDock_ = dock;
    }
}

void ListDocks::setMainWorkerDock(Dock* dock) {
    mainWorkerDock_ = dock;
    if (!lastWorkerDock_) {
        lastWorkerDock_ = dock;
    }
}

// A dock gets its copy of the colour function when it is configured. A change made here therefore
// reaches docks configured afterwards, not those already set up.
void ListDocks::setStatusColors(listdock::ColorMap jobs, listdock::ColorMap workers) {
    jobColors_ = std::move(jobs);
    workerColors_ = std::move(workers);
}

// ---- configuration ----

void ListDocks::configureCustomJobDock(Dock* dock, const QString& name) {
    if (dock == nullptr) {
        return;
    }
    dock->setStore(jobStore_);
    dock->setChangeInterval(Dock::listChangeIntervalMs);
    dock->setBackgroundFetch(listdock::jobBackgroundFetch());
    dock->setFirstPageFetch(listdock::jobFirstPageFetch());
    const ::util::ListColumns& columns = ::util::jobColumns();
    dock->init(name, config::constants::modelListJob, columns, listdock::jobFetchFunction(),
               listdock::jobBackgroundFunction(jobColors_));
    dock->setStatuses(columns.columnOf(::util::ColumnRole::kStatus), kJobStatuses);
    // The lambdas below belong to connections and callbacks that may run when the dock is already
    // gone; the guarded pointer is null by then, where a plain one would dangle.
    QPointer<Dock> guarded(dock);
    dock->setSelectionCallback(
        [this, guarded](const QVector<std::shared_ptr<type::VornItem>>& items) {
            // Only the first selected item drives the panes. An emptied selection changes nothing,
            // so the panes keep the last job and this dock stays the source.
            if (items.isEmpty() || !items.first()) {
                return;
            }
            auto job = std::dynamic_pointer_cast<type::VornJob>(items.first()->element());
            if (!job) {
                return;
            }
            // Set before the reaction runs, so that a reaction asking for selectedJobs() is
            // answered from this dock and not from the one used before.
            lastJobDock_ = guarded;
            if (jobReaction_) {
                jobReaction_(guarded, job);
            }
        });
    QMap<int, Dock::ColumnFunction> functions;
    functions.insert(::util::JobColumn::kEta, listdock::etaColumnFunction());
    functions.insert(::util::JobColumn::kAverage, listdock::averageColumnFunction());
    dock->setColumnFunctions(functions);
    connect(dock->treeView(), &QWidget::customContextMenuRequested, this,
            [this, guarded](const QPoint& point) { showJobMenu(guarded, point); });
    // Key events of the view pass through eventFilter first, which is where the copy key is
    // handled.
    dock->treeView()->installEventFilter(this);
    applyFirstPreset(dock);
    connectJobFeed(dock);
    connect(dock, &Dock::rowsApplied, this, &ListDocks::jobRowsApplied);
    connect(dock, &Dock::currentRowShownChanged, this,
            [this, guarded](const QVariant& id, bool shown) {
                // Only the dock the panes' job was chosen in speaks for it.
                if (guarded && guarded == lastJobDock_) {
                    emit chosenJobShownChanged(id.toInt(), shown);
                }
            });
    reportReloads(dock);
    connect(dock, &Dock::removeDockRequested, this, &ListDocks::removeCustomDock);
    connect(dock, &Dock::doubleClicked, this, [this] {
        // The reaction is looked up at the moment of the double click, so one that is set after
        // the dock was configured still runs.
        if (doubleClick_) {
            doubleClick_();
        }
    });
    util::padOutDockName(dock);
}

// Follows the same steps as a job dock, but sets no background or first-page fetch, no computed
// columns and no handling of double clicks or of the current row being shown.
void ListDocks::configureCustomWorkerDock(Dock* dock, const QString& name) {
    if (dock == nullptr) {
        return;
    }
    dock->setStore(workerStore_);
    dock->setChangeInterval(Dock::listChangeIntervalMs);
    const ::util::ListColumns& columns = ::util::workerColumns();
    dock->init(name, config::constants::modelListWorker, columns, listdock::workerFetchFunction(),
               listdock::workerBackgroundFunction(workerColors_));
    dock->setStatuses(columns.columnOf(::util::ColumnRole::kStatus), kWorkerStates);
    QPointer<Dock> guarded(dock);
    dock->setSelectionCallback(
        [this, guarded](const QVector<std::shared_ptr<type::VornItem>>& items) {
            if (items.isEmpty() || !items.first()) {
                return;
            }
            auto worker = std::dynamic_pointer_cast<type::VornWorker>(items.first()->element());
            if (!worker) {
                return;
            }
            // As with jobs, the source changes before the reaction, which may ask for the selected
            // workers.
            lastWorkerDock_ = guarded;
            if (workerReaction_) {
                workerReaction_(guarded, worker);
            }
        });
    connect(dock->treeView(), &QWidget::customContextMenuRequested, this,
            [this, guarded](const QPoint& point) { showWorkerMenu(guarded, point); });
    dock->treeView()->installEventFilter(this);
    applyFirstPreset(dock);
    connectWorkerFeed(dock);
    reportReloads(dock);
    connect(dock, &Dock::removeDockRequested, this, &ListDocks::removeCustomDock);
    util::padOutDockName(dock);
}

void ListDocks::reportReloads(Dock* dock) {
    // The name is copied into the lambdas and identifies the dock in the signals emitted here.
    // forget() reports success under dock->name() too, so a listener can pair a failure with its
    // end.
    const QString name = dock->name();
    connect(dock, &Dock::reloadFailed, this, [this, name](const QString& reason) {
        emit reloadFailed(name, reason);
        watch_->watch();
    });
    // This closes the loop: a failure in one dock starts the watch, and once the supervisor
    // answers, each dock connected here retries, not just the one that failed.
    connect(watch_, &farm::SupervisorWatch::answersAgain, dock, &Dock::retryNow);
    // A poll that finds no farm is a failure the user waits on as well.
    connect(dock, &Dock::pollFailed, watch_, &farm::SupervisorWatch::watch);
    connect(dock, &Dock::reloadSucceeded, this, [this, name] { emit reloadSucceeded(name); });
    connect(dock, &Dock::reloadWaiting, this, [this, name](const QString& notice) {
        emit reloadWaiting(name, notice);
        watch_->watch();
    });
}

void ListDocks::applyFirstPreset(Dock* dock) {
    // The presets the dock read from the store as it was made: reading them
    // again is one more statement on the GUI thread for the same rows.
    const QList<TreeModelPreset> presets = dock->presets();
    // Without presets the dock keeps the state it was given by init.
    if (!presets.isEmpty()) {
        dock->setLevelState(presets.first().state);
    }
}

void ListDocks::linkJobDock(Dock* dock) const {
    if (mainJobDock_ && dock != nullptr) {
        mainJobDock_->link(dock);
    }
}

void ListDocks::setContext(context::FarmContext* farm) {
    setFeed<proxy::VornSupervisorProxyClient>(nullptr);
    if (farm == nullptr) {
        return;
    }
    jobStore_ = farm->jobs();
    workerStore_ = farm->workers();
    // The feed's rows reach the stores (the context connects them); a dock
    // only reloads when the feed starts afresh.
    QPointer<proxy::VornSupervisorProxyClient> feed(farm->feed().get());
    // Kept inside the two functions below and called for each dock configured later, by which time
    // the feed may be gone; then no connection is made. A direct connection runs resetModels
    // inside the emit, so reconnected has to be emitted on the GUI thread.
    auto follow = [feed](Dock* dock) {
        if (feed) {
            QObject::connect(feed.data(), &proxy::VornSupervisorProxyClient::reconnected, dock,
                             &Dock::resetModels, Qt::DirectConnection);
        }
    };
    // The store member is read when the function is called, not when it is made here, so a dock
    // gets the store that is current at that time.
    connectJobFeed_ = [this, follow](Dock* dock) {
        dock->setStore(jobStore_);
        follow(dock);
    };
    connectWorkerFeed_ = [this, follow](Dock* dock) {
        dock->setStore(workerStore_);
        follow(dock);
    };
}

void ListDocks::connectJobFeed(Dock* dock) const {
    // The function is empty until setContext has been given a farm, and calling an empty
    // std::function would throw.
    if (connectJobFeed_ && dock != nullptr) {
        connectJobFeed_(dock);
    }
}

void ListDocks::connectWorkerFeed(Dock* dock) const {
    if (connectWorkerFeed_ && dock != nullptr) {
        connectWorkerFeed_(dock);
    }
}

// A right click on a list's current row changes neither its selection nor
// its current row, so no selection callback runs: the menu, built from this
// list's selection, then acted (Remove, Kill) on the selection of the list
// chosen in before. The menu's list becomes the selection source, and the
// panes follow its current row as they do for a click.
template <typename Element, typename Reaction>
void ListDocks::chooseDock(QPointer<Dock>& source, Dock* dock, const Reaction& reaction) {
    // When this dock is already the source, the panes have followed it before, so running the
    // reaction again would only repeat that work.
    if (!dock || source == dock) {
        return;
    }
    source = dock;
    const std::shared_ptr<type::VornItem> item =
        dock->itemOfIndex(dock->treeView()->currentIndex());
    // A list without a current row yields a null element: the dock still becomes the selection
    // source, but the panes stay as they are.
    auto element = std::dynamic_pointer_cast<Element>(item ? item->element() : nullptr);
    if (element && reaction) {
        reaction(dock, element);
    }
}

void ListDocks::showJobMenu(Dock* dock, const QPoint& point) {
    if (!dock) {
        return;
    }
    QStringList statuses;
    QStringList users;
    QList<std::shared_ptr<type::VornJob>> jobs;
    for (const auto& record : dock->selectedRecords()) {
        if (auto job = std::dynamic_pointer_cast<type::VornJob>(record)) {
            listdock::appendDistinct(statuses, job->status);
            listdock::appendDistinct(users, job->user);
            jobs << job;
        }
    }
    // Each selected job adds its status, even an empty one, so both lists are empty exactly when
    // no job is selected.
    if (statuses.isEmpty() && users.isEmpty()) {
        return;
    }
    chooseDock<type::VornJob>(lastJobDock_, dock, jobReaction_);
    // While the menu is being filled, selectedJobs() returns this gathered list instead of reading
    // the dock's selection again.
    menuJobs_ = &jobs;
    // The pointer refers to a local list and must not outlive it. The guard clears it on each way
    // out, exceptions included.
    const auto done = qScopeGuard([this] { menuJobs_ = nullptr; });
    plugin::PluginManager::me()->refreshMenu(QStringLiteral("job"), jobMenu_, statuses, users);
    if (!jobMenu_->isEmpty()) {
        // popup() returns at once, so an action picked later runs after the guard has cleared
        // menuJobs_ and reads the live selection. That is why chooseDock had to make this dock the
        // source first.
        jobMenu_->popup(dock->treeView()->viewport()->mapToGlobal(point));
    }
}

void ListDocks::showWorkerMenu(Dock* dock, const QPoint& point) {
    if (!dock) {
        return;
    }
    QStringList states;
    bool any = false;
    for (const auto& record : dock->selectedRecords()) {
        if (auto worker = std::dynamic_pointer_cast<type::VornWorker>(record)) {
            listdock::appendDistinct(states, worker->state);
            any = true;
        }
    }
    if (!any) {
        return;
    }
    // Workers have no counterpart to menuJobs_. A call to selectedWorkers() while the menu is
    // filled reads the dock, so the source must be switched before refreshMenu.
    chooseDock<type::VornWorker>(lastWorkerDock_, dock, workerReaction_);
    plugin::PluginManager::me()->refreshMenu(QStringLiteral("host"), workerMenu_, states,
                                             QStringList());
    if (!workerMenu_->isEmpty()) {
        workerMenu_->popup(dock->treeView()->viewport()->mapToGlobal(point));
    }
}

// ---- custom docks ----

ListDocks::Dock* ListDocks::addCustomJobDock(const QString& name, bool add) {
    return addCustomDock(name, add, true);
}

ListDocks::Dock* ListDocks::addCustomWorkerDock(const QString& name, bool add) {
    return addCustomDock(name, add, false);
}

ListDocks::Dock* ListDocks::addCustomDock(const QString& name, bool add, bool jobs) {
    auto* dock = new Dock(window_);
    // QMainWindow tells docks apart by object name when it saves and restores its layout, so each
    // dock needs its own.
    dock->setObjectName(name);
    if (jobs) {
        configureCustomJobDock(dock, name);
    } else {
        configureCustomWorkerDock(dock, name);
    }
    util::padOutDockName(dock);
    // With add false the dock is configured and registered, but neither placed in the window nor
    // shown here.
    if (add && window_ != nullptr) {
        dock->setFloating(false);
        window_->addDockWidget(jobs ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
        dock->show();
    }
    if (panelsMenu_) {
        panelsMenu_->addAction(dock->toggleViewAction());
    }
    dock->setIsRemovable(true);
    if (Dock* old = customDocks_.value(name)) {
        if (old != dock) {
            removeCustomDock(name);
        }
    }
    // Entered after the old dock has gone: removeCustomDock finds its dock by name, so an earlier
    // entry would have made it remove the new one.
    customDocks_.insert(name, dock);
    return dock;
}

void ListDocks::askForCustomJobDock() {
    askForCustomDock(true);
}

void ListDocks::askForCustomWorkerDock() {
    askForCustomDock(false);
}

void ListDocks::askForCustomDock(bool jobs) {
    const QString pattern = jobs ? QStringLiteral("Jobs (%1)") : QStringLiteral("Workers (%1)");
    QString answer;
    if (!askText_(window_, tr("Enter dock name"), tr("Dock name"), answer) || answer.isEmpty()) {
        return;
    }
    // The answer is wrapped before it is compared and stored: "night" becomes "Jobs (night)" or
    // "Workers (night)", so a job list and a worker list may share the same answer.
    QString full = pattern.arg(answer);
    // From the second question on, the user leaves only with a unique name;
    // a bound keeps a broken asker from looping for ever.
    for (int tries = 0; (customDocks_.contains(full) || answer.isEmpty()) && tries < 1000;
         ++tries) {
        answer.clear();
        if (!askText_(window_, tr("Dock of that name already exists"), tr("Unique dock name"),
                      answer)) {
            // A cancelled dialog counts as an empty answer, which the loop condition treats like a
            // taken name, so the question comes again.
            answer.clear();
        }
        full = pattern.arg(answer);
    }
    // The loop can also end at its bound with a name that is still taken or empty; no dock is made
    // then.
    if (customDocks_.contains(full) || answer.isEmpty()) {
        return;
    }
    addCustomDock(full, true, jobs);
}

void ListDocks::removeCustomDock(const QString& dockName) {
    auto it = customDocks_.find(dockName);
    if (it == customDocks_.end()) {
        return;
    }
    QPointer<Dock> dock = it.value();
    // Erased before any signal is emitted or the dock is closed, so a nested call with the same
    // name finds nothing and returns. The guarded copy above keeps the dock reachable.
    customDocks_.erase(it);
    if (!dock) {
        return;
    }
    forget(dock);
    dock->close();
    // The dock lives on until the event loop deletes it. Cutting the connections in both
    // directions, and those of its view, keeps it from reaching this object or being called by it
    // in the meantime.
    disconnect(dock, nullptr, this, nullptr);
    disconnect(this, nullptr, dock, nullptr);
    disconnect(dock->treeView(), nullptr, this, nullptr);
    if (window_ != nullptr) {
        window_->removeDockWidget(dock);
    }
    if (panelsMenu_) {
        const QString trimmed = dockName.trimmed();
        // actions() returns a copy of the list, so taking actions out of the menu does not disturb
        // the loop.
        for (QAction* action : panelsMenu_->actions()) {
            if (action->text().trimmed() == trimmed) {
                panelsMenu_->removeAction(action);
            }
        }
    }
    // Destroyed once the signal that asked for this has returned.
    dock->deleteLater();
}

void ListDocks::forget(Dock* dock) {
    // A remembered selection source that goes falls back to the main dock.
    if (lastJobDock_ == dock) {
        lastJobDock_ = mainJobDock_;
    }
    if (lastWorkerDock_ == dock) {
        lastWorkerDock_ = mainWorkerDock_;
    }
    // A dock that goes while its list failed leaves nothing to report.
    if (dock != nullptr) {
        emit reloadSucceeded(dock->name());
    }
}

QMap<QString, ListDocks::Dock*> ListDocks::customDocks() const {
    QMap<QString, Dock*> out;
    for (auto it = customDocks_.cbegin(); it != customDocks_.cend(); ++it) {
        // An entry can outlast its dock, since the guarded pointer turns null when the dock is
        // destroyed elsewhere; such names are left out.
        if (it.value()) {
            out.insert(it.key(), it.value());
        }
    }
    return out;
}

// ---- selection ----

QList<std::shared_ptr<type::VornJob>> ListDocks::selectedJobs() const {
    if (menuJobs_ != nullptr) {
        return *menuJobs_;
    }
    // The pointer turns null when its dock is destroyed, so the fallback is needed here as well as
    // in forget(). The main dock is then remembered, although the method is const.
    if (!lastJobDock_) {
        lastJobDock_ = mainJobDock_;
    }
    QList<std::shared_ptr<type::VornJob>> out;
    if (!lastJobDock_) {
        return out;
    }
    for (const auto& record : lastJobDock_->selectedRecords()) {
        if (auto job = std::dynamic_pointer_cast<type::VornJob>(record)) {
            out << job;
        }
    }
    return out;
}

QList<int> ListDocks::selectedJobIds() const {
    QList<int> ids;
    for (const auto& job : selectedJobs()) {
        ids << job->id;
    }
    return ids;
}

QList<std::shared_ptr<type::VornWorker>> ListDocks::selectedWorkers() const {
    // The same fallback as for jobs; with no main dock either, the result is empty.
    if (!lastWorkerDock_) {
        lastWorkerDock_ = mainWorkerDock_;
    }
    QList<std::shared_ptr<type::VornWorker>> out;
    if (!lastWorkerDock_) {
        return out;
    }
    for (const auto& record : lastWorkerDock_->selectedRecords()) {
        if (auto worker = std::dynamic_pointer_cast<type::VornWorker>(record)) {
            out << worker;
        }
    }
    return out;
}

QStringList ListDocks::selectedWorkerNames() const {
    QStringList names;
    for (const auto& worker : selectedWorkers()) {
        names << worker->name;
    }
    return names;
}

bool ListDocks::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The type is tested first because the cast to QKeyEvent is valid only for key events. Qt
    // sends ShortcutOverride before KeyPress: accepting the first makes the key arrive as a normal
    // press, and the copying is done on the second.
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        if (type == QEvent::ShortcutOverride) {
            // The key comes to the list, not to a window shortcut.
            event->accept();
            return true;
        }
        Dock* dock = nullptr;
        // The filter sits on the tree view, so the dock is found by walking up the parents; dock
        // stays null if none of them is one.
        for (QObject* o = watched; o != nullptr && dock == nullptr; o = o->parent()) {
            dock = qobject_cast<Dock*>(o);
        }
        if (dock != nullptr && dock->type() == config::constants::modelListWorker) {
            // The selected workers' names: the view's own copy took the
            // current cell's text, one name of many selected.
            lastWorkerDock_ = dock;
            // The names come from the dock holding the key focus, since it was just made the
            // source. Workers w3 and w7 give the text "w3 w7".
            QGuiApplication::clipboard()->setText(selectedWorkerNames().join(QLatin1Char(' ')),
                                                  QClipboard::Clipboard);
            return true;
        }
        if (dock != nullptr) {
            lastJobDock_ = dock;
        }
        copyJobIdsToClipboard();
        // Returning true keeps the press from the view, whose own copy would otherwise replace the
        // clipboard text just set.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ListDocks::copyJobIdsToClipboard() {
    QStringList texts;
    // Jobs 12 and 15 give the text "12 15".
    for (int id : selectedJobIds()) {
        texts << QString::number(id);
    }
    // The clipboard only: what the user marked last with the mouse (X11's
    // selection) stays as it was.
    QGuiApplication::clipboard()->setText(texts.join(QLatin1Char(' ')), QClipboard::Clipboard);
}

void ListDocks::selectJob(int id) {
    if (window_ != nullptr) {
        window_->activateWindow();
    }
    if (!mainJobDock_) {
        return;
    }
    // The key column is looked up by its role, so the call still works if the table's columns are
    // reordered. Only the main dock is searched, not the custom ones.
    mainJobDock_->selectByColumn(::util::jobColumns().columnOf(::util::ColumnRole::kKey), id,
                                 QItemSelectionModel::Select | QItemSelectionModel::Current);
    mainJobDock_->raise();
}

void ListDocks::selectWorker(const QString& name) {
    if (window_ != nullptr) {
        window_->activateWindow();
    }
    if (!mainWorkerDock_) {
        return;
    }
    // Workers are matched by name in their key column, where jobs are matched by number.
    mainWorkerDock_->selectByColumn(::util::workerColumns().columnOf(::util::ColumnRole::kKey),
                                    name,
                                    QItemSelectionModel::Select | QItemSelectionModel::Current);
    mainWorkerDock_->raise();
}

void ListDocks::setJobFilter(const QString& text) {
    if (mainJobDock_) {
        mainJobDock_->setFilter(text);
        mainJobDock_->raise();
    }
}

void ListDocks::setWorkerFilter(const QString& text) {
    if (mainWorkerDock_) {
        mainWorkerDock_->setFilter(text);
        mainWorkerDock_->raise();
    }
}

// This is the model the main view shows. It belongs to the dock, and the result is null while
// there is no main job dock.
QAbstractItemModel* ListDocks::jobProxyModel() const {
    return mainJobDock_ ? mainJobDock_->treeView()->model() : nullptr;
}

// ---- header menus ----

void ListDocks::fillHeaderMenu(QMenu* menu, QTreeView* view, QAbstractItemModel* model) {
    if (menu == nullptr || view == nullptr) {
        return;
    }
    // clear() deletes the actions the menu made last time, and their connections go with them.
    // Building afresh each time keeps the Show and Hide labels in step with the columns' present
    // state.
    menu->clear();
    QHeaderView* header = view->header();
    for (int column = 0; column < header->count(); ++column) {
        QString title = model != nullptr
                            ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
                            : QString();
        // A column without a header text, or any column when no model is given, still needs a
        // label to be picked by.
        if (title.isEmpty()) {
            title = QStringLiteral("Thumbnail");
        }
        const bool hidden = view->isColumnHidden(column);
        QAction* action = menu->addAction((hidden ? tr("Show %1") : tr("Hide %1")).arg(title));
        // The menu belongs to the window and can outlive the view it was filled for, so the action
        // must check that the view still exists.
        QPointer<QTreeView> guarded(view);
        connect(action, &QAction::triggered, action, [guarded, column] {
            if (guarded) {
                // The state is read again at the click and inverted, instead of relying on the
                // value the label was made from.
                guarded->setColumnHidden(column, !guarded->isColumnHidden(column));
            }
        });
    }
}

void ListDocks::displayHeaderMenu(QMenu* menu, QTreeView* view, QAbstractItemModel* model) {
    fillHeaderMenu(menu, view, model);
    if (menu != nullptr && !menu->isEmpty()) {
        // exec() returns only after the menu has closed, which is what lets the overload below run
        // its callback afterwards.
        menu->exec(QCursor::pos());
    }
}

void ListDocks::displayHeaderMenu(QMenu* menu, QTreeView* view, QAbstractItemModel* model,
                                  const std::function<void()>& afterClose) {
    displayHeaderMenu(menu, view, model);
    // Runs even if the menu was null or empty and nothing was shown, so a caller can rely on it
    // for work that must follow in each case.
    if (afterClose) {
        afterClose();
    }
}

void ListDocks::configureTreeModels(model::CustomFieldFilterProxyModel* framesProxy,
                                    QTreeView* framesTree, QAbstractItemModel* frameModel,
                                    model::CustomFieldFilterProxyModel* instancesProxy,
                                    QTreeView* instancesTree, QAbstractItemModel* instanceModel) {
    // Frames and instances are set up independently, each only when both its proxy and its tree
    // exist. The source model and the sort rules are in place before the tree is given the proxy.
    if (framesProxy != nullptr && framesTree != nullptr) {
        framesProxy->setSourceModel(frameModel);
        applySortRules(framesProxy, model::frameColumns());
        framesTree->sortByColumn(model::frameColumns().columnOf(::util::ColumnRole::kJob),
                                 Qt::AscendingOrder);
        framesTree->setModel(framesProxy);
    }
    if (instancesProxy != nullptr && instancesTree != nullptr) {
        instancesProxy->setSourceModel(instanceModel);
        applySortRules(instancesProxy, model::instanceColumns());
        instancesTree->sortByColumn(model::instanceColumns().columnOf(::util::ColumnRole::kJob),
                                    Qt::AscendingOrder);
        instancesTree->setModel(instancesProxy);
    }
}

void ListDocks::displayJobsTreeHeaderMenu() {
    if (mainJobDock_) {
        // The model comes from the view itself, so the titles belong to the same column numbers
        // that the menu hides and shows.
        displayHeaderMenu(jobHeaderMenu_, mainJobDock_->treeView(),
                          mainJobDock_->treeView()->model());
    }
}

void ListDocks::displayWorkersTreeHeaderMenu() {
    if (mainWorkerDock_) {
        displayHeaderMenu(workerHeaderMenu_, mainWorkerDock_->treeView(),
                          mainWorkerDock_->treeView()->model());
    }
}

}  // namespace ui
