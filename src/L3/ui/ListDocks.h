#pragma once
// The main window's job and worker list docks beyond the dock itself: the
// configuration that makes a dock a job or worker list (fetch, colours,
// status buttons, ETA and Average, context menus from the plug-ins, the
// first saved preset, the change feed), the docks the user adds and
// removes, the selection that plug-ins and scripts read (the dock used
// last of each kind), and the column header menus.
//
// The main window owns one ListDocks (a child QObject) and forwards its own
// operations of the same names to it:
//
//   listDocks_ = new ui::ListDocks(this);
//   listDocks_->setPanelsMenu(ui_->menuPanels);
//   listDocks_->setContext(context());                 // the farm's stores and feed
//   listDocks_->setJobSelectionReaction(...);          // what a selected job shows
//   auto* jobs = new ui::widget::CustomModelViewDock(this);
//   jobs->setObjectName("MainCustomJobDock");
//   listDocks_->configureCustomJobDock(jobs, "Jobs");
//   listDocks_->setMainJobDock(jobs);                  // the same for workers
//
// GUI thread only.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "context/RowStore.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"
#include "ui/ListDockFetch.h"
#include "ui/widget/lists/CustomModelViewDock.h"

class QAbstractItemModel;
class QMainWindow;
#include <QMenu>
class QTreeView;

namespace context {
class FarmContext;
}

namespace model {
class CustomFieldFilterProxyModel;
}

namespace farm {
class SupervisorWatch;
}

namespace ui {

class ListDocks : public QObject {
    Q_OBJECT
public:
    using Dock = widget::CustomModelViewDock;
    using JobReaction = std::function<void(Dock* dock, const std::shared_ptr<type::VornJob>& job)>;
    using WorkerReaction =
        std::function<void(Dock* dock, const std::shared_ptr<type::VornWorker>& worker)>;
    /// Asks for a text (title, label); false when cancelled.
    using AskText = std::function<bool(QWidget* parent, const QString& title, const QString& label,
                                       QString& answer)>;

    explicit ListDocks(QMainWindow* window);
    ~ListDocks() override;

    // ---- what the window hands over ----
    void setMainJobDock(Dock* dock);
    void setMainWorkerDock(Dock* dock);
    Dock* mainJobDock() const { return mainJobDock_; }
    Dock* mainWorkerDock() const { return mainWorkerDock_; }
    /// What notices that the supervisor answers again after a failed reload.
    farm::SupervisorWatch* supervisorWatch() const { return watch_; }
    void setPanelsMenu(QMenu* menu) { panelsMenu_ = menu; }
    /// Run after a job (worker) of a dock was selected; the dock is already
    /// remembered as the selection source.
    void setJobSelectionReaction(JobReaction reaction) { jobReaction_ = std::move(reaction); }
    void setWorkerSelectionReaction(WorkerReaction reaction) {
        workerReaction_ = std::move(reaction);
    }
    void setJobDoubleClickAction(std::function<void()> action) { doubleClick_ = std::move(action); }
    /// The row colours by status (the theme's unless set), for docks
    /// configured from now on.
    void setStatusColors(listdock::ColorMap jobs, listdock::ColorMap workers);
    /// The farm context every list dock follows: job (worker) docks
    /// configured from now on show the rows of its job (worker) store, which
    /// its change feed fills, and the feed's reconnected() reloads them.
    void setContext(context::FarmContext* farm);
    /// Without a context: the change feed every list dock follows itself:
    /// reconnected() reloads, jobsUpdated/Removed and
    /// workersUpdated/Removed reach the docks queued.
    template <typename Feed>
    void setFeed(Feed* feed);
    /// Replaces the text question of the custom-dock names (tests).
    void setAskText(AskText ask) { askText_ = std::move(ask); }

    QMenu* jobContextMenu() const { return jobMenu_; }
    QMenu* workerContextMenu() const { return workerMenu_; }

    // ---- configuration ----
    void configureCustomJobDock(Dock* dock, const QString& name);
    void configureCustomWorkerDock(Dock* dock, const QString& name);
    /// Initialises another dock as the main job list (the mini job list).
    void linkJobDock(Dock* dock) const;
    /// Connects a dock to the change feed's job (worker) signals.
    void connectJobFeed(Dock* dock) const;
    void connectWorkerFeed(Dock* dock) const;

    // ---- custom docks ----
    Dock* addCustomJobDock(const QString& name, bool add);
    Dock* addCustomWorkerDock(const QString& name, bool add);
    /// "Add custom view" > "Jobs" / "Workers": asks for a unique name.
    void askForCustomJobDock();
    void askForCustomWorkerDock();
    void removeCustomDock(const QString& dockName);
    QMap<QString, Dock*> customDocks() const;

    // ---- selection ----
    /// The jobs (workers) selected in the dock of that kind used last,
    /// group rows skipped; the main dock when none is remembered.
    QList<std::shared_ptr<type::VornJob>> selectedJobs() const;
    QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const;
    Dock* lastJobDock() const { return lastJobDock_; }
    Dock* lastWorkerDock() const { return lastWorkerDock_; }
    QAbstractItemModel* jobProxyModel() const;

public slots:
    // Also what scripts call (slots, so the embedded interpreter sees them).
    QList<int> selectedJobIds() const;
    QStringList selectedWorkerNames() const;
    /// "12 7 30" on the clipboard (the X11 primary selection is left as it
    /// was).
    void copyJobIdsToClipboard();
    void selectJob(int id);
    void selectWorker(const QString& name);
    void setJobFilter(const QString& text);
    void setWorkerFilter(const QString& text);

signals:
    /// Ids of the rows a job dock has just taken in (any feed), for what
    /// follows the shown job; the rows are the job store's.
    void jobRowsApplied(const QVector<QVariant>& ids);
    /// The job whose row was chosen last in a job dock left that dock's
    /// shown list (`shown` false) or came back to it.
    void chosenJobShownChanged(int id, bool shown);

public:
    // ---- header menus ----
    /// Fills the menu with "Show %1"/"Hide %1" per column of the view (an
    /// empty title reads "Thumbnail") and runs it at the mouse position.
    static void displayHeaderMenu(QMenu* menu, QTreeView* view, QAbstractItemModel* model);
    /// Fills the menu without running it.
    static void fillHeaderMenu(QMenu* menu, QTreeView* view, QAbstractItemModel* model);
    /// The same, then `afterClose` once the menu has closed (the frames
    /// tree rebuilds its frame model then, whether or not an entry was chosen).
    static void displayHeaderMenu(QMenu* menu, QTreeView* view, QAbstractItemModel* model,
                                  const std::function<void()>& afterClose);
    /// Hooks the frame and instance models to their trees through the
    /// window's proxies: frames sorted by column 1 with dotted numbers in
    /// column 2, instances sorted numerically by column 0. The proxies only
    /// refer to the models.
    static void configureTreeModels(model::CustomFieldFilterProxyModel* framesProxy,
                                    QTreeView* framesTree, QAbstractItemModel* frameModel,
                                    model::CustomFieldFilterProxyModel* instancesProxy,
                                    QTreeView* instancesTree, QAbstractItemModel* instanceModel);
    void displayJobsTreeHeaderMenu();
    void displayWorkersTreeHeaderMenu();
    QMenu* jobHeaderMenu() const { return jobHeaderMenu_; }
    QMenu* workerHeaderMenu() const { return workerHeaderMenu_; }

protected:
    /// Copy (Ctrl+C) in a job list puts the selected jobs' ids on the
    /// clipboard, as "Copy IDs to clipboard" does, instead of the text of
    /// the current cell.
    bool eventFilter(QObject* watched, QEvent* event) override;
signals:
    /// A dock's full reload found the farm unreachable (the dock's name and
    /// the reason), or got the farm's answer. The docks configured here
    /// report through these; a removed custom dock reports success.
    void reloadFailed(QString dockName, QString reason);
    void reloadSucceeded(QString dockName);
    /// A dock's full reload has waited for the farm's answer for a while
    /// (the notice for the user); its success or failure follows.
    void reloadWaiting(QString dockName, QString notice);

private:
    /// Hands the dock's reload outcomes on as this object's signals.
    void reportReloads(Dock* dock);
    /// While the supervisor does not answer, each list's title says since
    /// when its rows are not current; afterwards the title is as before.
    void markListsStale(const QDateTime& since);
    void unmarkListsStale();
    void showJobMenu(Dock* dock, const QPoint& point);
    void showWorkerMenu(Dock* dock, const QPoint& point);
    /// Makes the dock the job (worker) selection source, as a click in it
    /// does, when it is not already.
    template <typename Element, typename Reaction>
    static void chooseDock(QPointer<Dock>& source, Dock* dock, const Reaction& reaction);
    void applyFirstPreset(Dock* dock);
    Dock* addCustomDock(const QString& name, bool add, bool jobs);
    void askForCustomDock(bool jobs);
    void forget(Dock* dock);

    QMainWindow* window_;
    // Watches the supervisor while a list's reload failed: when it answers
    // again, the lists waiting for their next try ask at once.
    farm::SupervisorWatch* watch_;
    // The titles of the lists marked stale, as they were before.
    QList<QPair<QPointer<Dock>, QString>> staleTitles_;
    QPointer<Dock> mainJobDock_;
    QPointer<Dock> mainWorkerDock_;
    // Remembered by the selection callbacks; a query falls back to the main dock.
    mutable QPointer<Dock> lastJobDock_;
    // The jobs of the menu being built: its entries' rules read the
    // selection each, and at 100,000 selected jobs every reading cost as
    // much as the menu's own.
    const QList<std::shared_ptr<type::VornJob>>* menuJobs_ = nullptr;
    mutable QPointer<Dock> lastWorkerDock_;
    QMap<QString, QPointer<Dock>> customDocks_;
    QPointer<QMenu> panelsMenu_;
    QMenu* jobMenu_;
    QMenu* workerMenu_;
    QMenu* jobHeaderMenu_;
    QMenu* workerHeaderMenu_;
    JobReaction jobReaction_;
    WorkerReaction workerReaction_;
    std::function<void()> doubleClick_;
    listdock::ColorMap jobColors_;
    listdock::ColorMap workerColors_;
    QPointer<context::RowStore> jobStore_;
    QPointer<context::RowStore> workerStore_;
    std::function<void(Dock*)> connectJobFeed_;
    std::function<void(Dock*)> connectWorkerFeed_;
    AskText askText_;
};

template <typename Feed>
void ListDocks::setFeed(Feed* feed) {
    jobStore_ = nullptr;
    workerStore_ = nullptr;
    if (feed == nullptr) {
        connectJobFeed_ = nullptr;
        connectWorkerFeed_ = nullptr;
        return;
    }
    QPointer<Feed> guarded(feed);
    connectJobFeed_ = [guarded](Dock* dock) {
        if (!guarded)
            return;
        QObject::connect(guarded.data(), &Feed::reconnected, dock, &Dock::resetModels,
                         Qt::DirectConnection);
        QObject::connect(guarded.data(), &Feed::jobsUpdated, dock, &Dock::updateData,
                         Qt::QueuedConnection);
        QObject::connect(guarded.data(), &Feed::jobsRemoved, dock, &Dock::removeItems,
                         Qt::QueuedConnection);
    };
    connectWorkerFeed_ = [guarded](Dock* dock) {
        if (!guarded)
            return;
        QObject::connect(guarded.data(), &Feed::reconnected, dock, &Dock::resetModels,
                         Qt::DirectConnection);
        QObject::connect(guarded.data(), &Feed::workersUpdated, dock, &Dock::updateData,
                         Qt::QueuedConnection);
        QObject::connect(guarded.data(), &Feed::workersRemoved, dock, &Dock::removeItems,
                         Qt::QueuedConnection);
    };
}

}  // namespace ui
