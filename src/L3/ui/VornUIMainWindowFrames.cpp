// The window's side of the selected job's frames and instances and of the
// farm's running instances: it makes the panes (ui/panes/FramePanes.h,
// RunningInstancesPane.h) over the form's trees, hands their choices on to
// the logs and the history, and forwards its slots and the plug-ins'
// selection accessors to them; also the plug-in folders and the Open In
// entries of the job menu.
#include <QDockWidget>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "context/FarmContext.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "platform/Process.h"
#include "python/VornPython.h"
#include "type/VornItem.h"
#include "ui/ExternalViewerEntries.h"
#include "ui/VornUIMainWindow.h"
#include "ui/panes/FramePanes.h"
#include "ui/panes/LogPanes.h"
#include "ui/panes/RunningInstancesPane.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/RunningInstancesWidget.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui_VornUIMainWindow.h"
#include "util/SystemUtil.h"

namespace ui {

// Connects the trees' clicks and row moves to the panes, and the panes' choices back to the logs
// and the history. A choice goes from a tree to a selected slot, on to chooseFrame or
// chooseInstance, and returns as a chosen signal to the lambdas made here. The forwarding methods
// further down dereference framePanes_ or runningInstancesPane_ unchecked, so this method has to
// run before them. It should run once: a second run would connect the trees' signals again, and a
// double click would then reach chooseFrame twice. initFramePanes fills the job menu's viewer
// entries separately.
void VornUIMainWindow::configureFramePanes() {
    framePanes_ = std::make_unique<panes::FramePanes>(
        context_,
        panes::FramePanes::Widgets{ui_->framesTree, ui_->instancesTree, ui_->framesDock,
                                   ui_->instancesDock, frameContextMenu_, instanceContextMenu_});
    runningInstancesPane_ = std::make_unique<panes::RunningInstancesPane>(
        ui_->runningInstancesWidget, runningInstanceContextMenu_);

    // Selection: a double click and a keyboard move of the current row do the same.
    QTreeView* frames = ui_->framesTree;
    QTreeView* instances = ui_->instancesTree;
    QTreeView* running = ui_->runningInstancesWidget->runningInstancesList();
    // The slots are overloaded, so qOverload names the one meant: the single index form for a
    // double click, the current and previous form for a row change.
    connect(frames, &QTreeView::doubleClicked, this,
            qOverload<const QModelIndex&>(&VornUIMainWindow::frameSelected));
    // This connection belongs to the selection model the tree has at this moment. A view has none
    // until a model is set, and QAbstractItemView::setModel installs a new one, so the tree's
    // model must be in place before this line, and replacing it later would need the connection
    // made again.
    connect(frames->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            qOverload<const QModelIndex&, const QModelIndex&>(&VornUIMainWindow::frameSelected));
    connect(instances, &QTreeView::doubleClicked, this,
            qOverload<const QModelIndex&>(&VornUIMainWindow::instanceSelected));
    connect(instances->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            qOverload<const QModelIndex&, const QModelIndex&>(&VornUIMainWindow::instanceSelected));
    connect(running, &QTreeView::doubleClicked, this,
            qOverload<const QModelIndex&>(&VornUIMainWindow::runningInstanceSelected));
    connect(running->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            qOverload<const QModelIndex&, const QModelIndex&>(
                &VornUIMainWindow::runningInstanceSelected));

    // A chosen frame or instance shows its logs (and an instance its
    // history first); the listeners are told a millisecond later.
    // The logs are read on the pool: the panes move to their ends once they
    // have come.
    const auto seekLogsToBottom = [this] {
        // logPanes_ is looked up when a choice arrives, not when the lambda is made, so it has to
        // exist by the first choice rather than by this line.
        for (const cache::pack::LogType type : {cache::pack::Stdout, cache::pack::Stderr}) {
            widget::BookmarkText* pane = logPanes_->pane(type);
            // A pane that is not on screen is left where it is: it is neither moved now nor asked
            // to move when its text arrives.
            if (shownOnScreen(pane)) {
                // Two steps, because the new text may still be on its way: the first moves within
                // what the pane holds now, the second covers the text that comes later.
                pane->seekToBottom();
                logPanes_->seekToEndOnArrival(type);
            }
        }
    };
    // The lambda copies seekLogsToBottom, since that local is gone once this method returns.
    // Passing the window as context ends the connection when the window is destroyed.
    connect(framePanes_.get(), &panes::FramePanes::frameChosen, this,
            [this, seekLogsToBottom](const std::shared_ptr<type::VornJob>& job,
                                     const std::shared_ptr<model::FrameItem>& frame) {
                // Both logs are asked for before the seek, so that the move to the end on arrival
                // is requested for this frame's texts.
                updateStdoutText(job, frame);
                updateStderrText(job, frame);
                seekLogsToBottom();
                // With the window as context the timer does not fire after the window is gone. The
                // signal carries no frame, so a listener that asks for the selection sees the one
                // current at that time, which may be newer than the choice that started the timer.
                QTimer::singleShot(1, this, [this] { emit frameSelectionChanged(); });
            });
    connect(framePanes_.get(), &panes::FramePanes::instanceAboutToBeChosen, this,
            [this](const std::shared_ptr<model::InstanceItem>& instance) {
                fillInstanceHistory(instance);
            });
    connect(framePanes_.get(), &panes::FramePanes::instanceChosen, this,
            [this, seekLogsToBottom](const std::shared_ptr<type::VornJob>& job,
                                     const std::shared_ptr<model::InstanceItem>& instance) {
                updateStderrText(job, instance);
                updateStdoutText(job, instance);
                seekLogsToBottom();
                QTimer::singleShot(1, this, [this] { emit instanceSelectionChanged(); });
            });
    // The selected job's instances made again ask the farm for its running ones.
    connect(framePanes_.get(), &panes::FramePanes::instancesReloaded, runningInstancesPane_.get(),
            &panes::RunningInstancesPane::refresh);
    // The rows' menus are filled by the plug-ins before they pop up.
    connect(framePanes_.get(), &panes::FramePanes::menuAboutToShow, this,
            &VornUIMainWindow::updateMenuEnabled);
    connect(runningInstancesPane_.get(), &panes::RunningInstancesPane::menuAboutToShow, this,
            &VornUIMainWindow::updateMenuEnabled);

    connect(ui_->openPluginDirectoryAction, &QAction::triggered, this,
            [this] { openPluginDirectories(); });

    configureImagePanes();
}

void VornUIMainWindow::initFramePanes() {
    rebuildExternalViewerEntries();
    // config() is dereferenced below, so the setting must be known first. Without it the entries
    // are built once, above, and not renewed from here.
    if (config::ConfigManager::contains(config::constants::configUIExternalViewers)) {
        config::ConfigManager::config(config::constants::configUIExternalViewers)
            ->setOnConfigurationEndCallback(
                [this](config::IConfig*) { rebuildExternalViewerEntries(); });
    }
}

// Hands over functions instead of values, so that the frame paths and the job count are read when
// they are asked for and not fixed when the menu is built. The result of viewers::rebuildEntries
// is passed on unchanged.
bool VornUIMainWindow::rebuildExternalViewerEntries() {
    viewers::Sources sources;
    sources.framePaths = [] { return model::DataModelManager::frameModel()->framePaths(); };
    // The functions may be kept longer than the window lives. QPointer turns null when the window
    // is destroyed, and the count is then 0.
    QPointer<VornUIMainWindow> self(this);
    sources.selectedJobCount = [self] {
        if (!self) {
            return 0;
        }
        int count = 0;
        for (const auto& job : self->selectedJobs()) {
            // Null entries in the selection are not counted: three entries of which one is null
            // give 2.
            count += job ? 1 : 0;
        }
        return count;
    };
    return viewers::rebuildEntries(jobContextMenu_, sources);
}

// ---- forwarded to the panes ------------------------------------------------

model::CustomFieldFilterProxyModel* VornUIMainWindow::framesFilterProxy() const {
    return framePanes_->framesProxy();
}

model::CustomFieldFilterProxyModel* VornUIMainWindow::instancesFilterProxy() const {
    return framePanes_->instancesProxy();
}

void VornUIMainWindow::frameSelected(const QModelIndex& index) {
    framePanes_->chooseFrame(index);
}

// The previous row plays no part, so a row change ends in the same call as a double click. The
// current index can be invalid, for example after the current index is cleared, and it is passed
// on unchecked.
void VornUIMainWindow::frameSelected(const QModelIndex& current, const QModelIndex&) {
    frameSelected(current);
}

void VornUIMainWindow::instanceSelected(const QModelIndex& index) {
    framePanes_->chooseInstance(index);
}

void VornUIMainWindow::instanceSelected(const QModelIndex& current, const QModelIndex&) {
    instanceSelected(current);
}

// For callers that hold the item itself and have no tree index for it.
void VornUIMainWindow::instanceSelected(std::shared_ptr<model::InstanceItem> instance) {
    framePanes_->chooseInstance(instance);
}

void VornUIMainWindow::runningInstanceSelected(const QModelIndex&) {}

void VornUIMainWindow::runningInstanceSelected(const QModelIndex&, const QModelIndex&) {}

void VornUIMainWindow::displayFrameTreeMenu(const QPoint& point) {
    framePanes_->showFrameMenu(point);
}

void VornUIMainWindow::displayInstanceTreeMenu(const QPoint& point) {
    framePanes_->showInstanceMenu(point);
}

void VornUIMainWindow::displayRunningInstanceTreeMenu(const QPoint& point) {
    runningInstancesPane_->showMenu(point);
}

void VornUIMainWindow::displayFramesTreeHeaderMenu() {
    framePanes_->showFramesHeaderMenu();
}

void VornUIMainWindow::displayInstancesTreeHeaderMenu() {
    framePanes_->showInstancesHeaderMenu();
}

void VornUIMainWindow::displayRunningInstancesTreeHeaderMenu() {
    runningInstancesPane_->showHeaderMenu();
}

std::shared_ptr<model::FrameItem> VornUIMainWindow::getFrameItemFromModelIndex(
    const QModelIndex& index) const {
    return framePanes_->frameAt(index);
}

std::shared_ptr<model::InstanceItem> VornUIMainWindow::getInstanceItemFromModelIndex(
    const QModelIndex& index, const QAbstractProxyModel* proxy) const {
    return framePanes_->instanceAt(index, proxy);
}

QList<model::FrameItem*> VornUIMainWindow::selectedFrameItems() const {
    return framePanes_->selectedFrameItems();
}

QList<model::InstanceItem*> VornUIMainWindow::selectedInstanceItems() const {
    return framePanes_->selectedInstanceItems();
}

QStringList VornUIMainWindow::selectedFrameIds() const {
    return framePanes_->selectedFrameIds();
}

QStringList VornUIMainWindow::selectedFrameStatusTexts() const {
    return framePanes_->selectedFrameStatusTexts();
}

// The flag picks the tree: true reads the farm's running instances, false the selected job's
// instances.
QStringList VornUIMainWindow::selectedInstanceIds(bool running) const {
    return running ? runningInstancesPane_->selectedIds() : framePanes_->selectedInstanceIds();
}

QStringList VornUIMainWindow::selectedInstanceStatusTexts() const {
    return framePanes_->selectedInstanceStatusTexts();
}

// The job selection is read afresh at each call and handed to the pane along with the request.
QList<type::VornWork*> VornUIMainWindow::selectedFrames() {
    return framePanes_->selectedFrames(selectedJobs());
}

QList<type::VornSubJob*> VornUIMainWindow::selectedInstances() {
    return framePanes_->selectedInstances(selectedJobs());
}

QList<type::VornSubJob*> VornUIMainWindow::selectedRunningInstanceItems() {
    return runningInstancesPane_->selectedRecords();
}

void VornUIMainWindow::refreshFrames() {
    framePanes_->refreshFrames();
}

void VornUIMainWindow::refreshInstances() {
    framePanes_->refreshInstances();
}

void VornUIMainWindow::updateFramesTree() {
    framePanes_->updateFramesTree();
}

void VornUIMainWindow::updateInstancesTree() {
    framePanes_->updateInstancesTree();
}

// Refreshes the running instances alone, through the same call that instancesReloaded triggers;
// the frames and instances trees have their own refresh methods.
void VornUIMainWindow::refreshFarmPanes() {
    runningInstancesPane_->refresh();
}

// ---- plug-in folders --------------------------------------------------------

void VornUIMainWindow::openPluginDirectories() {
    // The application's own folder is opened first, whatever the settings say: with /opt/app as
    // the directory, this opens /opt/app/plugins.
    platform::openFolder(QStringLiteral("%1/plugins").arg(::util::pythonApplicationDirectory()));
    if (!config::ConfigManager::contains(
            config::constants::configSubmissionAdditionalPluginPaths)) {
        return;
    }
    // A QVariant holding one plain string becomes a list of one folder, and a value that cannot be
    // converted becomes an empty list, so the loop then opens nothing.
    const QStringList extra =
        config::ConfigManager::config(config::constants::configSubmissionAdditionalPluginPaths)
            ->value()
            .toStringList();
    for (const QString& folder : extra) {
        const QFileInfo info(folder);
        // Entries that are missing or are plain files are passed over silently: of one folder, one
        // file and one missing path, only the folder opens. A folder listed twice is opened twice,
        // and a relative path is resolved against the process's current directory.
        if (info.exists() && info.isDir()) {
            platform::openFolder(folder);
        }
    }
}

}  // namespace ui
