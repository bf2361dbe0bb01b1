// What a selected job or worker shows: the job is read again from the farm
// (off the GUI thread) and fills every job pane; a worker fills the host
// panes while their dock is shown. Both are announced 1 ms later.
#include <QDockWidget>
#include <QTimer>
#include <QTreeView>

#include "logging/GuardedTask.h"
#include "model/DataModelManager.h"
#include "ui/ListDocks.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/VornUIMainWindow.h"
#include "ui/util/JobPanes.h"
#include "ui/widget/BookmarkText.h"
#include "ui/widget/CustomModelViewDock.h"
#include "ui/widget/HostConfigurationWidget.h"
#include "ui/widget/PropertiesWidget.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

std::mutex VornUIMainWindow::historyMutex_;
std::mutex VornUIMainWindow::logCacheMutex_;

void VornUIMainWindow::configureSelectionPanes() {
    listDocks_->setJobSelectionReaction(
        [this](ListDocks::Dock*, const std::shared_ptr<type::VornJob>& job) { jobSelected(job); });
    listDocks_->setWorkerSelectionReaction(
        [this](ListDocks::Dock*, const std::shared_ptr<type::VornWorker>& worker) {
            workerSelected(worker);
        });
    listDocks_->setJobDoubleClickAction([this] { jobDoubleClicked(); });

    connect(ui_->stdoutBookmarkText, &widget::BookmarkText::refreshLogs, this,
            &VornUIMainWindow::refreshStdout);
    connect(ui_->stderrBookmarkText, &widget::BookmarkText::refreshLogs, this,
            &VornUIMainWindow::refreshStderr);
    // A pane shown again gets what it was not fed while hidden.
    connect(ui_->stdoutDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            replayLogRequest(cache::pack::Stdout);
        }
    });
    connect(ui_->stderrDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            replayLogRequest(cache::pack::Stderr);
        }
    });
    connect(ui_->jobInternalsDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        ui_->jobPackageText->fitRows();
        ui_->jobInternalDetailsText->fitRows();
        if (visible && pendingDetailsJob_) {
            const auto job = pendingDetailsJob_;  // the fill clears the member
            fillJobInternalDetails(job);
        }
    });
    connect(ui_->hostPropertiesDock, &QDockWidget::visibilityChanged, this,
            [this](bool) { ui_->hostPropertiesWidget->fitRows(); });
    updateOutputRegex();
}

bool VornUIMainWindow::shownOnScreen(const QWidget* widget) const {
    return widget != nullptr && widget->isVisible() && !widget->visibleRegion().isEmpty();
}

void VornUIMainWindow::jobSelected(const std::shared_ptr<type::VornJob>& job) {
    if (!job) {
        return;
    }
    ui_->stdoutBookmarkText->seekToTop();
    ui_->stderrBookmarkText->seekToTop();
    refreshJob(job);
    model::DataModelManager::setCurrentJob(job);
    QTimer::singleShot(1, this, [this, job] { emit jobSelectionChanged(job); });
}

void VornUIMainWindow::workerSelected(const std::shared_ptr<type::VornWorker>& worker) {
    if (!worker) {
        return;
    }
    if (ui_->hostPropertiesDock->isVisible()) {
        hostSections_ = util::hostPropertiesSections(*worker);
        applySections(ui_->hostPropertiesWidget, hostSections_);
        if (hostConfigurationWidget_ != nullptr) {
            hostConfigurationWidget_->setWorker(worker);
        }
    }
    QTimer::singleShot(1, this, [this] { emit workerSelectionChanged(); });
}

void VornUIMainWindow::jobDoubleClicked() {
    if (currentJob) {
        refreshJob(currentJob);
    }
}

void VornUIMainWindow::refreshJob(std::shared_ptr<type::VornJob> job) {
    if (!job) {
        return;
    }
    // The farm is asked on the pool; the record is changed here, on the GUI
    // thread, and only by the newest request: a job clicked past while its
    // answer was on the way shows nothing of it.
    const int id = job->id;
    logging::runGuardedTask(
        this, QStringLiteral("refreshJob"), [id] { return util::fetchJobForUpdate(id); },
        [this, job](std::shared_ptr<type::VornJob> fetched) {
            util::copyJobCollections(fetched, *job);
            fillJobDetails(job);
        },
        // A failed re-read shows what the record already holds.
        [this, job](const QString&) { fillJobDetails(job); });
}

void VornUIMainWindow::fillJobDetails(std::shared_ptr<type::VornJob> job) {
    if (job) {
        updateJobsTree(job);
    }
}

void VornUIMainWindow::getCurrentSelectedJobDetails(bool) {
    const auto items = mainJobDock_->selectedItems();
    if (items.isEmpty() || !items.first()) {
        return;
    }
    if (auto job = std::dynamic_pointer_cast<type::VornJob>(items.first()->element())) {
        fillJobDetails(job);
    }
}

void VornUIMainWindow::updateJobsTree(std::shared_ptr<type::VornJob> jobItem) {
    currentJob = jobItem;
    if (!jobItem) {
        return;
    }
    fillJobProperties(jobItem);
    fillJobHistory(jobItem);
    fillJobPackage(jobItem);
    fillJobCallbacks(jobItem);
    fillJobInternalDetails(jobItem);

    // A log pane that is not on screen keeps the job for when it is shown.
    updateStdoutText(jobItem, std::shared_ptr<model::InstanceItem>());
    updateStderrText(jobItem, std::shared_ptr<model::InstanceItem>());

    model::DataModelManager::updateFrames(jobItem);
    model::DataModelManager::updateInstances(jobItem);

    ensurePreviewWidget();
    clearPreview();
    if (thumbnailsShown()) {
        updateThumbnails();
    } else {
        thumbnailsPending_ = true;
    }
    if (previewShown()) {
        updatePreview();
    } else {
        previewPending_ = true;
    }
    mainJobDock_->treeView()->viewport()->update();
}

void VornUIMainWindow::refreshJobsUI() {
    ScopedBusyCursor busy;
    refreshStderr();
    refreshStdout();
    mainJobDock_->treeView()->viewport()->update();
    QCoreApplication::processEvents();
}

}  // namespace ui
