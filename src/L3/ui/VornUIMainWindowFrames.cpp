// The selected job's frames and instances in the window and the farm's
// running instances: the trees' proxies and delegates, what selecting a
// frame or an instance does, the context and header menus of the three
// lists, the selection accessors of the plug-ins, the trees' refresh, the
// plug-in folders and the Open In entries of the job menu.
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QTreeView>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "context/FarmContext.h"
#include "exception/Assert.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "model/FrameThumbnailDelegate.h"
#include "model/InstanceModel.h"
#include "model/RunningInstanceItem.h"
#include "model/RunningInstanceModel.h"
#include "model/SpacedItemDelegate.h"
#include "platform/Process.h"
#include "plugin/PluginManager.h"
#include "python/VornPython.h"
#include "type/VornItem.h"
#include "ui/ExternalViewerEntries.h"
#include "ui/ListDocks.h"
#include "ui/VornUIMainWindow.h"
#include "ui/util/ListHelpers.h"
#include "ui/widget/BookmarkText.h"
#include "ui/widget/CustomModelViewDock.h"
#include "ui/widget/RunningInstancesWidget.h"
#include "ui/widget/StatusButtons.h"
#include "ui_VornUIMainWindow.h"
#include "util/SystemUtil.h"

namespace ui {

namespace {

// Columns of the rows (frame model, instance model).
constexpr int frameJobColumn = model::FrameColumn::kJob;
constexpr int frameWorkIdColumn = model::FrameColumn::kOrder;
constexpr int frameStatusColumn = model::FrameColumn::kStatus;
constexpr int instanceStatusColumn = model::InstanceColumn::kStatus;

void fitColumns(QTreeView* tree, int extra) {
    if (tree->model() == nullptr) {
        return;
    }
    for (int column = 0; column < tree->model()->columnCount(); ++column) {
        tree->resizeColumnToContents(column);
        if (extra != 0) {
            tree->setColumnWidth(column, tree->columnWidth(column) + extra);
        }
    }
}

QModelIndexList selectedRowsOf(const QTreeView* tree) {
    const QItemSelectionModel* selection = tree ? tree->selectionModel() : nullptr;
    return selection ? selection->selectedRows(0) : QModelIndexList();
}

}  // namespace

void VornUIMainWindow::configureFramePanes() {
    // The window's frames and instances filter proxies between the models and the trees.
    // Rows in the theme's colours of their status (none without one).
    const auto statusBackground = [](const QString& status) {
        const QColor colour = widget::statusColor(QStringLiteral("job"), status);
        return colour.isValid() ? QVariant(colour) : QVariant();
    };
    model::DataModelManager::frameModel()->setStatusColorFunction(statusBackground);
    model::DataModelManager::instanceModel()->setStatusColorFunction(statusBackground);
    ListDocks::configureTreeModels(
        framesFilterProxy_, ui_->framesTree, model::DataModelManager::frameModel().get(),
        instancesFilterProxy_, ui_->instancesTree, model::DataModelManager::instanceModel().get());

    // Selection: a double click and a keyboard move of the current row do the same.
    QTreeView* frames = ui_->framesTree;
    QTreeView* instances = ui_->instancesTree;
    QTreeView* running = ui_->runningInstancesWidget->runningInstancesList();
    connect(frames, &QTreeView::doubleClicked, this,
            qOverload<const QModelIndex&>(&VornUIMainWindow::frameSelected));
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

    // Context menus of the rows and of the column headers.
    framesHeaderMenu_ = new QMenu(frames);
    instancesHeaderMenu_ = new QMenu(instances);
    runningInstancesHeaderMenu_ = new QMenu(running);
    struct Wiring {
        QTreeView* view;
        void (VornUIMainWindow::*rows)(const QPoint&);
        void (VornUIMainWindow::*header)();
    };
    for (const Wiring& w : {Wiring{frames, &VornUIMainWindow::displayFrameTreeMenu,
                                   &VornUIMainWindow::displayFramesTreeHeaderMenu},
                            Wiring{instances, &VornUIMainWindow::displayInstanceTreeMenu,
                                   &VornUIMainWindow::displayInstancesTreeHeaderMenu},
                            Wiring{running, &VornUIMainWindow::displayRunningInstanceTreeMenu,
                                   &VornUIMainWindow::displayRunningInstancesTreeHeaderMenu}}) {
        w.view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w.view, &QWidget::customContextMenuRequested, this, w.rows);
        w.view->header()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w.view->header(), &QWidget::customContextMenuRequested, this,
                [this, header = w.header] { (this->*header)(); });
    }

    // The models' announcements.
    auto manager = model::DataModelManager::me();
    connect(manager.get(), &model::DataModelManager::framesUpdated, this,
            &VornUIMainWindow::updateFramesTree);
    connect(manager.get(), &model::DataModelManager::instancesUpdated, this,
            &VornUIMainWindow::updateInstancesTree);

    // Docks becoming visible fit their first columns.
    connect(ui_->framesDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            ui_->framesTree->resizeColumnToContents(0);
            ui_->framesTree->resizeColumnToContents(1);
        }
    });
    connect(ui_->instancesDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            ui_->instancesTree->resizeColumnToContents(0);
            ui_->instancesTree->resizeColumnToContents(3);
        }
    });
    connect(ui_->openPluginDirectoryAction, &QAction::triggered, this,
            [this] { openPluginDirectories(); });

    // The thumbnails drawn in the frames tree's first column; a burst of
    // arrivals fits the column once, not once per picture.
    // (The tree is its parent and deletes it.)
    thumbnailDelegate_ = new model::FrameThumbnailDelegate(frames);
    frames->setItemDelegateForColumn(0, thumbnailDelegate_);
    connect(thumbnailDelegate_, &model::FrameThumbnailDelegate::updateRequired, this, [this] {
        static QElapsedTimer clock;
        if (!clock.isValid()) {
            clock.start();
            ui_->framesTree->resizeColumnToContents(0);
            return;
        }
        if (clock.elapsed() > 100) {
            ui_->framesTree->resizeColumnToContents(0);
        }
        clock.restart();
    });
    instances->setItemDelegate(new model::SpacedItemDelegate(instances));

    configureImagePanes();
}

void VornUIMainWindow::initFramePanes() {
    rebuildExternalViewerEntries();
    if (config::ConfigManager::contains(config::constants::configUIExternalViewers)) {
        config::ConfigManager::config(config::constants::configUIExternalViewers)
            ->setOnConfigurationEndCallback(
                [this](config::IConfig*) { rebuildExternalViewerEntries(); });
    }
}

bool VornUIMainWindow::rebuildExternalViewerEntries() {
    viewers::Sources sources;
    sources.framePaths = [] { return model::DataModelManager::frameModel()->framePaths(); };
    QPointer<VornUIMainWindow> self(this);
    sources.selectedJobCount = [self] {
        if (!self) {
            return 0;
        }
        int count = 0;
        for (const auto& job : self->selectedJobs()) {
            count += job ? 1 : 0;
        }
        return count;
    };
    return viewers::rebuildEntries(jobContextMenu_, sources);
}

// ---- selecting a frame or an instance ----------------------------------

void VornUIMainWindow::frameSelected(const QModelIndex& index) {
    const std::shared_ptr<model::FrameItem> frame = getFrameItemFromModelIndex(index);
    if (!frame) {
        return;
    }
    const std::shared_ptr<type::VornJob> job = context_->currentJob();
    context_->setCurrentFrame(frame);
    updateStdoutText(job, frame);
    updateStderrText(job, frame);
    for (widget::BookmarkText* pane : {ui_->stdoutBookmarkText, ui_->stderrBookmarkText}) {
        if (shownOnScreen(pane)) {
            pane->seekToBottom();
        }
    }
    QTimer::singleShot(1, this, [this] { emit frameSelectionChanged(); });
}

void VornUIMainWindow::frameSelected(const QModelIndex& current, const QModelIndex&) {
    frameSelected(current);
}

void VornUIMainWindow::instanceSelected(const QModelIndex& index) {
    if (const auto instance = getInstanceItemFromModelIndex(index, instancesFilterProxy_)) {
        instanceSelected(instance);
    }
}

void VornUIMainWindow::instanceSelected(const QModelIndex& current, const QModelIndex&) {
    instanceSelected(current);
}

void VornUIMainWindow::instanceSelected(std::shared_ptr<model::InstanceItem> instance) {
    VN_ASSERT(instance != nullptr, QStringLiteral("Invalid instance item"));
    // The instance model is the process's: before this window showed a job
    // its rows are another window's, and there is no job to read logs of.
    const std::shared_ptr<type::VornJob> job = context_->currentJob();
    if (!job) {
        return;
    }
    fillInstanceHistory(instance);
    context_->setCurrentInstance(instance);
    updateStderrText(job, instance);
    updateStdoutText(job, instance);
    for (widget::BookmarkText* pane : {ui_->stdoutBookmarkText, ui_->stderrBookmarkText}) {
        if (shownOnScreen(pane)) {
            pane->seekToBottom();
        }
    }
    QTimer::singleShot(1, this, [this] { emit instanceSelectionChanged(); });
}

void VornUIMainWindow::runningInstanceSelected(const QModelIndex&) {}

void VornUIMainWindow::runningInstanceSelected(const QModelIndex&, const QModelIndex&) {}

// ---- menus ----------------------------------------------------------------

void VornUIMainWindow::displayFrameTreeMenu(const QPoint& point) {
    const QModelIndex index = ui_->framesTree->indexAt(point);
    if (!index.isValid() || !getFrameItemFromModelIndex(index)) {
        return;
    }
    updateMenuEnabled(config::constants::pluginTypeFrameContextMenu, frameContextMenu_);
    frameContextMenu_->popup(ui_->framesTree->viewport()->mapToGlobal(point));
}

void VornUIMainWindow::displayInstanceTreeMenu(const QPoint& point) {
    const QModelIndex index = ui_->instancesTree->indexAt(point);
    if (!index.isValid() || !getInstanceItemFromModelIndex(index, instancesFilterProxy_)) {
        return;
    }
    updateMenuEnabled(config::constants::pluginTypeInstanceContextMenu, instanceContextMenu_);
    instanceContextMenu_->popup(ui_->instancesTree->viewport()->mapToGlobal(point));
}

void VornUIMainWindow::displayRunningInstanceTreeMenu(const QPoint& point) {
    QTreeView* list = ui_->runningInstancesWidget->runningInstancesList();
    const QModelIndex index = list->indexAt(point);
    const QAbstractProxyModel* proxy = ui_->runningInstancesWidget->runningInstancesModel();
    const QModelIndex source = index.isValid() ? proxy->mapToSource(index) : QModelIndex();
    if (!source.isValid() || source.internalPointer() == nullptr) {
        return;
    }
    updateMenuEnabled(QStringLiteral("runningInstance"), runningInstanceContextMenu_);
    runningInstanceContextMenu_->popup(list->viewport()->mapToGlobal(point));
}

void VornUIMainWindow::displayFramesTreeHeaderMenu() {
    // Choosing a column rebuilds the frame model when the menu closes.
    ListDocks::displayHeaderMenu(framesHeaderMenu_, ui_->framesTree, framesFilterProxy_, [this] {
        model::DataModelManager::updateFrames(context_->currentJob());
    });
}

void VornUIMainWindow::displayInstancesTreeHeaderMenu() {
    ListDocks::displayHeaderMenu(instancesHeaderMenu_, ui_->instancesTree, instancesFilterProxy_);
}

void VornUIMainWindow::displayRunningInstancesTreeHeaderMenu() {
    ListDocks::displayHeaderMenu(runningInstancesHeaderMenu_,
                                 ui_->runningInstancesWidget->runningInstancesList(),
                                 ui_->runningInstancesWidget->runningInstancesModel());
}

// ---- look-ups and selections ----------------------------------------------

std::shared_ptr<model::FrameItem> VornUIMainWindow::getFrameItemFromModelIndex(
    const QModelIndex& index) const {
    if (!index.isValid()) {
        return nullptr;
    }
    const QModelIndex source =
        index.model() == framesFilterProxy_ ? framesFilterProxy_->mapToSource(index) : index;
    if (!source.isValid() || source.internalPointer() == nullptr) {
        return nullptr;
    }
    return static_cast<model::FrameItem*>(source.internalPointer())->shared_from_this();
}

std::shared_ptr<model::InstanceItem> VornUIMainWindow::getInstanceItemFromModelIndex(
    const QModelIndex& index, const QAbstractProxyModel* proxy) const {
    if (!index.isValid() || proxy == nullptr) {
        return nullptr;
    }
    const QModelIndex source = index.model() == proxy ? proxy->mapToSource(index) : index;
    if (!source.isValid() || source.internalPointer() == nullptr ||
        source.model() != model::DataModelManager::instanceModel().get()) {
        return nullptr;
    }
    return static_cast<model::InstanceItem*>(source.internalPointer())->shared_from_this();
}

QList<model::FrameItem*> VornUIMainWindow::selectedFrameItems() const {
    QList<model::FrameItem*> items;
    for (const QModelIndex& index : selectedRowsOf(ui_->framesTree)) {
        if (const auto item = getFrameItemFromModelIndex(index)) {
            items << item.get();
        }
    }
    return items;
}

QList<model::InstanceItem*> VornUIMainWindow::selectedInstanceItems() const {
    QList<model::InstanceItem*> items;
    for (const QModelIndex& index : selectedRowsOf(ui_->instancesTree)) {
        if (const auto item = getInstanceItemFromModelIndex(index, instancesFilterProxy_)) {
            items << item.get();
        }
    }
    return items;
}

QStringList VornUIMainWindow::selectedFrameIds() const {
    QStringList ids;
    for (const QModelIndex& index : selectedRowsOf(ui_->framesTree)) {
        if (!getFrameItemFromModelIndex(index)) {
            continue;
        }
        const QModelIndex source = framesFilterProxy_->mapToSource(index);
        const QAbstractItemModel* m = source.model();
        ids << QStringLiteral("%1:%2")
                   .arg(m->index(source.row(), frameJobColumn, source.parent()).data().toInt())
                   .arg(m->index(source.row(), frameWorkIdColumn, source.parent()).data().toInt());
    }
    return ids;
}

QStringList VornUIMainWindow::selectedFrameStatusTexts() const {
    QStringList texts;
    for (const QModelIndex& index : selectedRowsOf(ui_->framesTree)) {
        if (getFrameItemFromModelIndex(index)) {
            texts << index.sibling(index.row(), frameStatusColumn).data().toString();
        }
    }
    return texts;
}

QStringList VornUIMainWindow::selectedInstanceIds(bool running) const {
    if (running) {
        const widget::RunningInstancesWidget* panel = ui_->runningInstancesWidget;
        return util::getIdsFromIndices<model::RunningInstanceItem>(panel->runningInstancesModel(),
                                                                   panel->selectedIndexList());
    }
    return util::getIdsFromIndices<model::InstanceItem>(instancesFilterProxy_,
                                                        selectedRowsOf(ui_->instancesTree));
}

QStringList VornUIMainWindow::selectedInstanceStatusTexts() const {
    QStringList texts;
    for (const QModelIndex& index : selectedRowsOf(ui_->instancesTree)) {
        if (getInstanceItemFromModelIndex(index, instancesFilterProxy_)) {
            texts << index.sibling(index.row(), instanceStatusColumn).data().toString();
        }
    }
    return texts;
}

QList<type::VornWork*> VornUIMainWindow::selectedFrames() {
    // Rows are matched by their work id (the "Order" column), never by
    // reading the frame's name as a number: names need not be numbers.
    QSet<int> workIds;
    int jobId = -1;
    for (const QModelIndex& index : selectedRowsOf(ui_->framesTree)) {
        const auto item = getFrameItemFromModelIndex(index);
        if (!item) {
            continue;
        }
        const QModelIndex source = framesFilterProxy_->mapToSource(index);
        workIds.insert(
            source.model()->index(source.row(), frameWorkIdColumn, source.parent()).data().toInt());
        jobId = item->jobId();
    }
    QList<type::VornWork*> out;
    for (const auto& job : selectedJobs()) {
        if (job && job->id == jobId) {
            for (type::VornWork& work : job->agenda) {
                if (workIds.contains(work.id)) {
                    out << &work;
                }
            }
            break;
        }
    }
    return out;
}

QList<type::VornSubJob*> VornUIMainWindow::selectedInstances() {
    QSet<int> instanceIds;
    int jobId = -1;
    for (model::InstanceItem* item : selectedInstanceItems()) {
        instanceIds.insert(item->id());
        jobId = item->jobId();
    }
    QList<type::VornSubJob*> out;
    for (const auto& job : selectedJobs()) {
        if (job && job->id == jobId) {
            for (type::VornSubJob& instance : job->subJobs) {
                if (instanceIds.contains(instance.id)) {
                    out << &instance;
                }
            }
            break;
        }
    }
    return out;
}

QList<type::VornSubJob*> VornUIMainWindow::selectedRunningInstanceItems() {
    const widget::RunningInstancesWidget* panel = ui_->runningInstancesWidget;
    QMap<int, QSet<int>> byJob;
    for (const QModelIndex& index : panel->selectedIndexList()) {
        const QModelIndex source = panel->runningInstancesModel()->mapToSource(index);
        if (!source.isValid() || source.internalPointer() == nullptr) {
            continue;
        }
        const QAbstractItemModel* m = source.model();
        const int job = m->index(source.row(), 0, source.parent()).data().toInt();
        const int instance = m->index(source.row(), 1, source.parent()).data().toInt();
        byJob[job].insert(instance);
    }
    QList<type::VornSubJob*> out;
    if (byJob.isEmpty() || mainJobDock_ == nullptr) {
        return out;
    }
    for (const auto& row : mainJobDock_->items()) {
        const auto job = std::dynamic_pointer_cast<type::VornJob>(row ? row->element() : nullptr);
        if (!job || !byJob.contains(job->id)) {
            continue;
        }
        const QSet<int>& wanted = byJob[job->id];
        for (type::VornSubJob& instance : job->subJobs) {
            if (wanted.contains(instance.id)) {
                out << &instance;
            }
        }
    }
    return out;
}

void VornUIMainWindow::refreshFrames() {
    model::DataModelManager::updateFrames(context_->currentJob());
}

void VornUIMainWindow::refreshInstances() {
    model::DataModelManager::updateInstances(context_->currentJob());
}

// ---- refresh of the trees -------------------------------------------------

void VornUIMainWindow::updateFramesTree() {
    thumbnailDelegate_->resetCache();
    ui_->framesTree->viewport()->update();
    fitColumns(ui_->framesTree, 20);
}

void VornUIMainWindow::updateInstancesTree() {
    ui_->instancesTree->viewport()->update();
    // The running instances have their own announcement, so this never
    // answers one of their loads; a hidden panel asks when it shows, and a
    // record that followed the farm asks nothing.
    if (!followingJob_) {
        ui_->runningInstancesWidget->updateInstances();
    }
    fitColumns(ui_->instancesTree, 0);
}

void VornUIMainWindow::refreshFarmPanes() {
    ui_->runningInstancesWidget->updateInstances();
}

// ---- plug-in folders --------------------------------------------------------

void VornUIMainWindow::openPluginDirectories() {
    platform::openFolder(QStringLiteral("%1/plugins").arg(::util::pythonApplicationDirectory()));
    if (!config::ConfigManager::contains(
            config::constants::configSubmissionAdditionalPluginPaths)) {
        return;
    }
    const QStringList extra =
        config::ConfigManager::config(config::constants::configSubmissionAdditionalPluginPaths)
            ->value()
            .toStringList();
    for (const QString& folder : extra) {
        const QFileInfo info(folder);
        if (info.exists() && info.isDir()) {
            platform::openFolder(folder);
        }
    }
}

}  // namespace ui
