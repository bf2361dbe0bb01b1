#pragma once
// The one main window: dock panes around the job and worker lists, the
// menus File, Edit, View, Administration, Submit and Help, the error bar in
// the status bar, themes, layouts and the saved window state.
//
// The constructor builds the shell from the Designer form and fetches
// nothing; init() loads plug-ins, installs the settings reactions and
// restores the saved state. GUI thread only.

#include <QByteArray>
#include <QDateTime>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/ISelectionSource.h"
#include "cache/pack/LogCacheable.h"
#include "model/FrameItem.h"
#include "model/InstanceItem.h"
#include "model/JobHistory.h"
#include "plugin/IWindowActions.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"
#include "ui/DockNames.h"
#include "ui/widget/panels/PropertySection.h"

class QAbstractItemModel;
class QAbstractProxyModel;
class QDockWidget;
class QLabel;
class QModelIndex;
class QPoint;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;
class QHeaderView;
class PythonQtScriptingConsole;

namespace model {
class CustomFieldFilterProxyModel;
class FrameThumbnailDelegate;
class JobFieldFilterProxyModel;
class WorkerFieldFilterProxyModel;
}  // namespace model
class Ui_VornUIMainWindow;

namespace logging {
namespace pack {
class TextFieldLogger;
}
}  // namespace logging

namespace proxy {
class VornSupervisorProxyClient;
}

namespace context {
class FarmContext;
struct StoreChange;
}  // namespace context

namespace model {
class CustomFieldFilterProxyModel;
class FrameItem;
class FrameThumbnailDelegate;
class InstanceItem;
}  // namespace model

namespace type {
struct VornSubJob;
struct VornWork;
}  // namespace type

namespace ui {

namespace widget {
class AdministrationWidget;
class BookmarkText;
class CustomModelViewDock;
class HostConfigurationWidget;
class PipelineDock;
class PreviewWidget;
struct PropertySection;
}  // namespace widget
namespace panes {
class FramePanes;
class ImagePanes;
class JobDetailPanes;
class JobHistoryPane;
class LogPanes;
class RunningInstancesPane;
}  // namespace panes
class DockSplit;
class ListDocks;
class MiniJobsView;
class SelectedJobFollower;

class VornUIMainWindow : public QMainWindow,
                         public plugin::ISelectionSource,
                         public plugin::IWindowActions {
    Q_OBJECT
public:
    /// A window over the farm context that start-up made (it outlives the
    /// window); without one the window makes a context of its own.
    VornUIMainWindow(context::FarmContext* context, QWidget* parent);
    explicit VornUIMainWindow(QWidget* parent = nullptr);
    ~VornUIMainWindow() override;

    /// The farm context the window, its docks and panes observe.
    context::FarmContext* context() const { return context_; }

    /// Second half of the construction; start-up calls it once.
    void init();
    /// Loads the menu and submission plug-ins (3000 ms after init()).
    void initPlugins();

    // --- error bar -----------------------------------------------------
    void setErrorBarMessage(const QString& message, const QString& details) override;
    void clearErrorBarMessage();
    /// The error bar's notice that the local settings file could not be
    /// written, with the reason as its details.
    void showSettingsWriteFailure(const QString& reason);
    QString errorBarMessage() const { return errorBarMessage_; }

    // --- state and layouts --------------------------------------------
    void saveUIState();
    void loadUIState();
    QByteArray saveLayout() const;
    /// Restores a layout blob of saveLayout(); returns the lists' share of
    /// the docks' width saved with it, -1 where it holds none (older blobs).
    double restoreLayout(const QByteArray& data);
    void applyLayout(const QString& context, const QString& name);
    void configureLayouts();

    // --- themes, title -------------------------------------------------
    void configureVisualStyle();
    void configureThemes();
    void setTitleBarColor(const QColor& colour);
    void updateWindowTitle();
    QString currentThemeName() const { return currentTheme_; }
    QString titleText() const { return title_; }

    // --- tabs, menus, panels ------------------------------------------
    void configureTabs();
    void configureTabPositions();
    void refreshSubmitMenu();
    void refreshPanels();
    void updateMenuEnabled(const QString& context, QMenu* menu);
    void applySecurityToPanels();

    void setConnected(bool connected);
    /// A list's full reload failed (its reason) or succeeded: the error bar
    /// says which lists could not be loaded until each of them loads again.
    void setListReloadFailed(const QString& list, const QString& reason);
    void setListReloaded(const QString& list);
    void setListReloadWaiting(const QString& list, const QString& notice);
    /// The supervisor did not answer a ping since `since` (the watch of
    /// ListDocks), or answers again: the error bar names it while it is
    /// silent.
    void setSupervisorSilent(const QDateTime& since);
    void setSupervisorAnswers();
    /// The edge of the window's square tool buttons: the main job dock's
    /// standard button size. The input widgets size their buttons with it.
    int standardButtonSize() const;
    /// The change-feed client of the main window (the one the plug-in
    /// manager records): its context's feed, made on the first call. Null
    /// while there is no main window.
    static std::shared_ptr<proxy::VornSupervisorProxyClient> webSocketClient();
    /// The first start's place: centred on the primary screen, within its
    /// available area.
    void alignMainWindow();
    /// Moves the window, frame and all, wholly onto the available area of
    /// the screen it is on, shrinking it only where it is larger.
    void keepOnScreen();
    /// The form's minimum size held to `room`: on a screen narrower than it
    /// (a small one, or a scaled one: 1024 pixels at a scale factor of 2
    /// are 512 wide) the window opened wider than the screen, its panes off
    /// it, and saved that geometry for the next start.
    void fitMinimumSizeInto(const QRect& room);
    /// Where the docks' minimums add up to more than a window of `size`
    /// holds, the panes scroll their contents instead (DockScrolling.h).
    void fitDocksInto(const QSize& size);
    /// The room for the window on its screen (the primary one when it is on
    /// none), its frame taken off; empty without a screen.
    QRect roomOnScreen() const;
    /// After the docks were rearranged: the panes scroll their contents
    /// where the window cannot hold their minimums. The window is neither
    /// moved nor resized.
    void holdDocks();
    /// The toolkit's restore of the docks' arrangement (`state`, from
    /// saveState), into a window laid out at its own size.
    bool restoreDockState(const QByteArray& state);
    bool isAdministrator() const { return administrator_; }
    /// The plug-in roots: the application's plug-in folder, then the
    /// additional plug-in paths.
    static QStringList pluginRoots();

    /// The form, for the window's own parts and the tests.
    Ui_VornUIMainWindow* form() const { return ui_; }
    widget::CustomModelViewDock* mainJobDock() const { return mainJobDock_; }
    widget::CustomModelViewDock* mainWorkerDock() const { return mainWorkerDock_; }
    /// The list docks' configuration, custom docks and selection.
    ListDocks* listDocks() const { return listDocks_; }
    /// The mini job list, made with the window (hidden); init() links it to
    /// the main job list.
    MiniJobsView* miniJobsView() const { return miniJobsView_; }
    /// The panes of the host-configuration and administration docks and the
    /// pipeline dock; null where the window has none (administrators only).
    widget::HostConfigurationWidget* hostConfigurationWidget() const {
        return hostConfigurationWidget_;
    }
    widget::AdministrationWidget* administrationWidget() const { return administrationWidget_; }
    widget::PipelineDock* pipelineDock() const;
    /// The field filter proxies (the window is their parent): the job and
    /// worker proxies hold the search texts of jobsSearchChange and
    /// workersSearchChange; the frames and instances proxies (the frame
    /// panes') sit between the frame and instance models and their trees.
    model::JobFieldFilterProxyModel* jobFilterProxy() const { return jobFilterProxy_; }
    model::WorkerFieldFilterProxyModel* workerFilterProxy() const { return workerFilterProxy_; }
    model::CustomFieldFilterProxyModel* framesFilterProxy() const;
    model::CustomFieldFilterProxyModel* instancesFilterProxy() const;

    // --- frames, instances, running instances, thumbnails, preview -----
    // (VornUIMainWindowFrames.cpp, VornUIMainWindowImagePanes.cpp)
    /// The Frames and Instances trees and the Running Instances panel.
    panes::FramePanes* framePanes() const { return framePanes_.get(); }
    panes::RunningInstancesPane* runningInstancesPane() const {
        return runningInstancesPane_.get();
    }
    /// Items of the selected rows of the frames (instances) tree, in the
    /// order the view reports them; valid until the model is rebuilt.
    QList<model::FrameItem*> selectedFrameItems() const;
    QList<model::InstanceItem*> selectedInstanceItems() const;
    /// The records of the selected frame (instance) rows, matched by work
    /// id (instance id) in the selected job of the last selected row; they
    /// point into the job list's records (the const overloads of the
    /// plug-in actions hand out copies of the same).
    QList<type::VornWork*> selectedFrames();
    QList<type::VornSubJob*> selectedInstances();
    /// The records of the selected running-instance rows, in the order the
    /// list gives the rows: the rows' own (what they show), whatever the
    /// job list holds of their jobs; valid until the running instances are
    /// read again.
    QList<type::VornSubJob*> selectedRunningInstanceItems();
    std::shared_ptr<model::FrameItem> getFrameItemFromModelIndex(const QModelIndex& index) const;
    std::shared_ptr<model::InstanceItem> getInstanceItemFromModelIndex(
        const QModelIndex& index, const QAbstractProxyModel* proxy) const;
    /// The Thumbnails and Preview panes, and the previewer of the Preview
    /// dock (null while the dock is hidden).
    panes::ImagePanes* imagePanes() const { return imagePanes_.get(); }
    widget::PreviewWidget* previewWidget() const;
    /// Rebuilds the job menu's Open In entries from the external viewers
    /// setting; false when an entry that is not a viewer was skipped.
    bool rebuildExternalViewerEntries();

    // --- plugin::ISelectionSource ---------------------------------------
    QList<std::shared_ptr<type::VornJob>> selectedJobs() const override;
    QList<int> selectedJobIds() const override;
    QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const override;
    QStringList selectedWorkerNames() const override;
    QStringList selectedFrameIds() const override;
    QStringList selectedFrameStatusTexts() const override;
    QStringList selectedInstanceIds(bool running) const override;
    QStringList selectedInstanceStatusTexts() const override;
    void refreshFrames() override;
    void refreshInstances() override;
    /// Activates the window, selects (and makes current) the main job
    /// list's row of job `id` (the worker list's row of worker `name`) and
    /// raises that list; a value no row holds selects nothing.
    Q_INVOKABLE void selectJob(int id);
    Q_INVOKABLE void selectWorker(const QString& name);
    /// The model the main job list's tree shows.
    QAbstractItemModel* jobProxyModel() const;
    /// Makes `dock` show what the main job list shows: its name, columns,
    /// fetch, grouping presets, levels and statuses (the mini job list).
    void linkJobDock(widget::CustomModelViewDock* dock) const;

    // --- plugin::IWindowActions (VornUIMainWindowActions.cpp) -----------
    void copyJobIdsToClipboard() override;
    void setJobFilter(const QString& text) override;
    void setWorkerFilter(const QString& text) override;
    void selectWorkerFromCurrentInstance() override;
    QStringList selectedInstanceHosts() const override;
    QList<type::VornSubJob> selectedInstances() const override;
    QList<type::VornSubJob> selectedRunningInstances() const override;
    QList<type::VornWork> selectedFrames() const override;

    // --- selected job / worker panes -----------------------------------
    // (VornUIMainWindowSelection.cpp, ...Logs.cpp)
    /// The job and worker selection reactions of the list docks.
    void jobSelected(const std::shared_ptr<type::VornJob>& job);
    void workerSelected(const std::shared_ptr<type::VornWorker>& worker);
    void jobDoubleClicked();
    /// The job whose details the panes show (null until the first, and
    /// once the farm no longer has it).
    std::shared_ptr<type::VornJob> shownJob() const { return currentJob; }
    /// The note above Job Properties about the job the panes show (not in
    /// the list it was chosen in, no longer on the farm); empty when none.
    QString jobPanesNote() const;
    /// The note above Host Properties (no worker chosen, no longer on the
    /// farm); empty when none.
    QString hostPanesNote() const;
    /// What keeps the panes on the shown job's newest record.
    SelectedJobFollower* jobFollower() const { return jobFollower_; }

    /// Job Properties and the Job Package, Details and Callbacks tabs.
    panes::JobDetailPanes* jobDetailPanes() const { return jobDetailPanes_.get(); }
    /// The Job History tab and the Stdout Log and Stderr Log panes.
    panes::JobHistoryPane* historyPane() const { return historyPane_.get(); }
    panes::LogPanes* logPanes() const { return logPanes_.get(); }
    void fillJobHistory(const std::shared_ptr<type::VornJob>& job);
    void fillJobHistory(int jobId);
    void fillInstanceHistory(const std::shared_ptr<model::InstanceItem>& instance);
    /// A frame's slice or an instance's whole log (null: instance 0) into
    /// the log pane, fetched in the background.
    void updateStdoutText(const std::shared_ptr<type::VornJob>& job,
                          const std::shared_ptr<model::FrameItem>& frame);
    void updateStderrText(const std::shared_ptr<type::VornJob>& job,
                          const std::shared_ptr<model::FrameItem>& frame);
    void updateStdoutText(const std::shared_ptr<type::VornJob>& job,
                          const std::shared_ptr<model::InstanceItem>& instance);
    void updateStderrText(const std::shared_ptr<type::VornJob>& job,
                          const std::shared_ptr<model::InstanceItem>& instance);
    void updateText(const std::shared_ptr<type::VornJob>& job,
                    const std::shared_ptr<model::FrameItem>& frame,
                    const cache::pack::LogType& type, widget::BookmarkText* pane);
    void updateText(const std::shared_ptr<type::VornJob>& job,
                    const std::shared_ptr<model::InstanceItem>& instance,
                    const cache::pack::LogType& type, widget::BookmarkText* pane);
    void updateLogTextOrigin(const std::shared_ptr<type::VornJob>& job,
                             const std::shared_ptr<model::FrameItem>& frame);
    void updateLogTextOrigin(const std::shared_ptr<type::VornJob>& job,
                             const std::shared_ptr<model::InstanceItem>& instance);
    /// Loads the bookmark and ignore expressions of both log panes.
    void updateOutputRegex();
    /// A copy of the history fetched last and the job it belongs to (-1
    /// before the first).
    model::JobHistory jobHistoryCopy(int* jobId = nullptr) const;
    /// What the properties tables were last given (Job Package, Job
    /// Details, Host Properties).
    const QList<widget::PropertySection>& jobPackageSections() const;
    const QList<widget::PropertySection>& jobDetailsSections() const;
    const QList<widget::PropertySection>& hostPropertiesSections() const { return hostSections_; }

    /// What refreshJobThen() calls with the record the panes show.
    using ShownThen = std::function<void(const std::shared_ptr<type::VornJob>&)>;

public slots:
    void updateJobsTree(std::shared_ptr<type::VornJob> jobItem);
    void refreshJobsUI();
    void fillJobDetails(std::shared_ptr<type::VornJob> job);
    void getCurrentSelectedJobDetails(bool checked = false);
    void refreshJob(std::shared_ptr<type::VornJob> job);
    /// The same, then `then` with the record the panes show once they are
    /// filled (not when a newer refresh superseded this one): the job's, or
    /// a newer one the job store took in while the job was read.
    void refreshJobThen(std::shared_ptr<type::VornJob> job, ShownThen then);
    /// How long a re-read of a chosen job may take before the panes say
    /// that it is on its way and the supervisor is watched (2000 ms).
    static int& rereadNoticeMs();
    /// The job panes' note about the re-read of job `id` (empty: none).
    void setRereadNote(const QString& text);
    void refreshStdout();
    void refreshStderr();
    void on_actionExit_triggered();
    /// Closes the window now, saving its state, even while a plug-in runs:
    /// the program is asked to end (a signal).
    void closeForEnding();
    void toggleMiniJobView();
    void saveCurrentLayout(bool checked = false);
    void showSettings(const QString& page = QString());
    void jobsDockFloated(bool floating);
    // Frames and instances: a double click and a move of the current row.
    void frameSelected(const QModelIndex& index);
    void frameSelected(const QModelIndex& current, const QModelIndex& previous);
    void instanceSelected(const QModelIndex& index);
    void instanceSelected(const QModelIndex& current, const QModelIndex& previous);
    void instanceSelected(std::shared_ptr<model::InstanceItem> instance);
    void runningInstanceSelected(const QModelIndex& index);
    void runningInstanceSelected(const QModelIndex& current, const QModelIndex& previous);
    void displayFrameTreeMenu(const QPoint& point);
    void displayInstanceTreeMenu(const QPoint& point);
    void displayRunningInstanceTreeMenu(const QPoint& point);
    void displayFramesTreeHeaderMenu();
    void displayInstancesTreeHeaderMenu();
    void displayRunningInstancesTreeHeaderMenu();
    void updateFramesTree();
    void updateInstancesTree();
    void thumbnailSizeChanged();
    /// The application's plug-in folder, then each additional submission
    /// plug-in folder that exists, one dialog after the other.
    void openPluginDirectories();
    /// The search text, blanks around the term separator removed, as the
    /// job filter proxy's pattern.
    void jobsSearchChange(QString text);
    /// The search text as the worker filter proxy's pattern.
    void workersSearchChange(QString text);
    /// Column menus of the main job and worker lists' headers.
    void displayJobsTreeHeaderMenu();
    void displayWorkersTreeHeaderMenu();
    /// Asks the farm for its running instances again, under the wait cursor
    /// (the flag is not used).
    void refreshWorkers(bool checked = false);

signals:
    void vnjobsFinished(QString text);
    void vnhistFinished(QString text);
    void stdoutLogCacheFinished(QStringList text);
    void stderrLogCacheFinished(QStringList text);
    void titleStringChanged(QString titleString);
    void jobSelectionChanged(std::shared_ptr<type::VornJob> job);
    void workerSelectionChanged();
    void frameSelectionChanged();
    void instanceSelectionChanged();
    void endSettings();
    /// The main job list has been brought up to date with the farm and the
    /// farm changed: a poll cycle reached it after the poll or the change
    /// feed brought a change of a job or a worker, or a full reload's rows
    /// are in (start, reset, reconnect of the change feed). What shows the
    /// farm as a whole refreshes then (the running instances while shown,
    /// panel plug-ins that ask for it). A poll cycle of a farm that holds
    /// still refreshes nothing.
    void farmRefreshed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;
    /// Keeps room for the error bar's message and button in the status bar.
    void reserveErrorBarHeight();
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    /// saveUIState without the wait cursor (the destructor's: the cursor
    /// turns the event loop).
    void writeUIState();
    void makeListAndPipelineDocks();
    void makeFilterProxies();
    void deleteFilterProxies();
    /// Makes the two main docks the job list and the worker list (their
    /// first full loads start here).
    void configureListDocks();
    void installListHeaderMenus();
    void fillPanelsMenu();
    void decideAdministrator();
    widget::PipelineDock* makePipelineDock();
    void installAdministrationPanels();
    /// The frames, instances and image panes: proxies, delegates, menus,
    /// reactions (constructor) and the Open In entries (init()).
    void configureFramePanes();
    void configureImagePanes();
    void initFramePanes();
    /// Whether the current user holds the privilege at the level (always
    /// while access-rights support is off).
    bool hasAccess(const QString& privilege, const QString& level) const;
    bool mayViewJobList() const;
    bool mayViewWorkerList() const;
    void installSettingsReactions();
    /// Shows (or clears) the error-bar line of the failed list reloads.
    void showReloadFailures();
    /// The silent supervisor's line is the one the error bar shows.
    bool silentBarShown() const;
    void showAbout();
    /// The header of each list whose columns the state keeps, by list name
    /// ("jobs", "frames", "instances", "workers", "running_instances");
    /// null where the list is not in the window.
    QList<QPair<QString, QHeaderView*>> fixedHeaders() const;
    /// The main job and worker lists by the names their saved levels go
    /// under ("JOBS", "WORKERS").
    QList<QPair<QString, widget::CustomModelViewDock*>> mainLists() const;
    /// Stops the change feed when one was made.
    void stopChangeFeed();

    // --- selected job / worker panes -----------------------------------
    /// Connects the list docks' selection reactions and the panes' docks.
    void configureSelectionPanes();
    /// Shows a newer record of the shown job in the panes that are made
    /// from the record (Job Properties, Package, Callbacks, Frames,
    /// Instances), keeping the frame and instance rows selected; the logs,
    /// history and pictures stay as they are.
    void followJob(const std::shared_ptr<type::VornJob>& job);
    /// The id of the job the panes show or are about to show; -1: none.
    int panesJobId() const;
    /// The panes emptied: the farm no longer has the job they showed.
    void clearPanesOfGoneJob(int id);
    void setJobPanesNote(const QString& text);
    /// Host Properties of the worker's record (while their dock shows).
    void showHostProperties(const type::VornWorker& worker);
    /// Host Properties follow the chosen worker's newer records in the
    /// worker store, and are emptied with a note when it leaves the farm.
    void followHostOf(const context::StoreChange& change);
    /// The reaction to farmRefreshed: the running instances are asked for
    /// again (only while their panel shows).
    void refreshFarmPanes();
    /// A poll cycle of the main job list reached the farm: farmRefreshed
    /// when the farm changed since the last one.
    void farmPolled();
    bool shownOnScreen(const QWidget* widget) const;
    // The thumbnail and preview panes' runs (forwarded to imagePanes_).
    void updateThumbnails();
    void updatePreview();

    /// The context made for a window that was given none, and the one the
    /// window works with.
    std::unique_ptr<context::FarmContext> ownContext_;
    context::FarmContext* context_ = nullptr;
    /// Whether a job or a worker changed (a poll's changed jobs, the feed's
    /// rows and removals) since the last farmRefreshed.
    bool farmChanged_ = true;
    Ui_VornUIMainWindow* ui_ = nullptr;
    QString currentTheme_;
    QString username_;
    QString title_;
    QString errorBarMessage_;
    // The settings files that did not read whole are told of once, at the
    // first show.
    bool settingsFileDamageTold_ = false;
    // A restored window is kept on the screen again once shown, when its
    // frame is known.
    bool keepOnScreenWhenShown_ = false;
    /// A close asked for while a plug-in ran on the GUI thread, carried out
    /// once it has ended or was stopped.
    void closeOncePluginEnds();
    QTimer* closeWait_ = nullptr;
    bool endingNow_ = false;
    /// The lists whose last full reload failed, with the reasons, and the
    /// error-bar line that tells of them (while it is the one shown).
    QMap<QString, QString> failedReloads_;
    QMap<QString, QString> waitingReloads_;  // list to notice, until answered or failed
    QString reloadBarMessage_;
    // The error-bar line of a supervisor that does not answer, while shown.
    QString silentBarMessage_;
    bool feedLost_ = false;
    std::shared_ptr<logging::pack::TextFieldLogger> logPanelLogger_;
    QMenu* jobContextMenu_ = nullptr;
    QMenu* workerContextMenu_ = nullptr;
    QMenu* frameContextMenu_ = nullptr;
    QMenu* instanceContextMenu_ = nullptr;
    QMenu* runningInstanceContextMenu_ = nullptr;
    QPointer<QLabel> errorBarLabel_;
    QPointer<QPushButton> errorBarButton_;
    ListDocks* listDocks_ = nullptr;
    /// The compact job list of the hot key, made at its first toggle (a list
    /// nobody opens costs no farm fetch); a top-level window of its own.
    MiniJobsView* miniJobsView_ = nullptr;
    widget::CustomModelViewDock* mainJobDock_ = nullptr;
    widget::CustomModelViewDock* mainWorkerDock_ = nullptr;
    QDockWidget* pipelineDock_ = nullptr;
    SelectedJobFollower* jobFollower_ = nullptr;
    /// Keeps the lists' share of the window's width through its resizes.
    DockSplit* dockSplit_ = nullptr;
    QDockWidget* lastJobDock_ = nullptr;
    QDockWidget* lastWorkerDock_ = nullptr;
    PythonQtScriptingConsole* console_ = nullptr;
    model::JobFieldFilterProxyModel* jobFilterProxy_ = nullptr;
    model::WorkerFieldFilterProxyModel* workerFilterProxy_ = nullptr;
    bool administrator_ = false;
    widget::HostConfigurationWidget* hostConfigurationWidget_ = nullptr;
    widget::AdministrationWidget* administrationWidget_ = nullptr;

    // --- selected job / worker panes -----------------------------------
    std::shared_ptr<type::VornJob> currentJob;
    /// The job clicked last while its re-read is on the way (Job Properties
    /// show its list record meanwhile); -1 once it is shown.
    int selectingJobId_ = -1;
    /// The job the farm let go while the panes showed it (-1: none); its
    /// re-read on the way shows nothing.
    int goneJobId_ = -1;
    /// The newest re-read of a chosen job, whether it is on its way, and
    /// whether the job panes' note is about it.
    quint64 rereadRequest_ = 0;
    bool rereadPending_ = false;
    bool rereadNoted_ = false;
    QList<widget::PropertySection> hostSections_;
    /// The worker chosen for Host Properties (empty: none), and whether the
    /// farm has let it go since.
    QString hostWorkerName_;
    bool hostWorkerGone_ = false;
    /// The Job History tab and the two log panes (these read with the
    /// history that one fetched last, so they go first).
    std::unique_ptr<panes::JobHistoryPane> historyPane_;
    std::unique_ptr<panes::LogPanes> logPanes_;
    /// The selected job's frames and instances and the farm's running
    /// instances; their proxies go with them, before the form's trees (a
    /// tree lets go of a model that is destroyed).
    std::unique_ptr<panes::FramePanes> framePanes_;
    std::unique_ptr<panes::RunningInstancesPane> runningInstancesPane_;
    /// The Thumbnails and Preview panes (made with the frame panes).
    std::unique_ptr<panes::ImagePanes> imagePanes_;
    /// The selected job's detail panes; last, so that they are gone (their
    /// Job Details script waited for) before the rest of the window.
    std::unique_ptr<panes::JobDetailPanes> jobDetailPanes_;
};

namespace util {
/// Ports that replace the settings VORN_CHANGE_FEED_PORT and
/// VORN_CHANGE_FEED_CATCH_UP_PORT for change feeds made from now on (a farm
/// on free ports in tests); a feed port of 0 goes back to the settings
/// (context::FarmContext::setFeedPorts).
void setChangeFeedPorts(int feedPort, int catchUpPort);
}  // namespace util

}  // namespace ui
