// What a selected job or worker shows: Job Properties show the list's record
// of the job at once, then the job is read again from the farm (off the GUI
// thread) and fills every job pane; a worker fills the host panes while
// their dock is shown. Both are announced 1 ms later.
#include <QDockWidget>
#include <QLabel>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "context/FarmContext.h"
#include "farm/SupervisorWatch.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "ui/ListDocks.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/SelectedJobFollower.h"
#include "ui/VornUIMainWindow.h"
#include "ui/panes/FramePanes.h"
#include "ui/panes/ImagePanes.h"
#include "ui/panes/JobDetailPanes.h"
#include "ui/panes/JobHistoryPane.h"
#include "ui/panes/LogPanes.h"
#include "ui/panes/PaneVisibility.h"
#include "ui/util/JobPanes.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/panels/HostConfigurationWidget.h"
#include "ui/widget/panels/PropertiesWidget.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

namespace {

// The job store's record of the job, null when it holds none.
std::shared_ptr<type::VornJob> storedJob(const context::FarmContext& context, int id) {
    const type::VornItemData* row = context.jobs()->row(QVariant(id));
    return row != nullptr ? std::dynamic_pointer_cast<type::VornJob>(row->element) : nullptr;
}

// Of the record the panes were given and the one the store holds now, the
// newer: a record the store took in while the job was read found the panes
// still another job's and was passed over, and without this the panes kept
// the record of the click until the job changed again. The farm stamps its
// records to the second, so a record the store took in during the read is
// the newer one at an equal stamp too; a record older than the one given (a
// plug-in's choice read just now) is not shown.
std::shared_ptr<type::VornJob> newerOfGivenAndStored(
    const std::shared_ptr<type::VornJob>& given, const std::shared_ptr<type::VornJob>& stored,
    const std::weak_ptr<type::VornJob>& storedBefore) {
    if (!stored || stored == given || stored->id != given->id) {
        return given;
    }
    if (stored->lastUpdate > given->lastUpdate) {
        return stored;
    }
    const bool cameDuringRead = stored != storedBefore.lock();
    return cameDuringRead && stored->lastUpdate >= given->lastUpdate ? stored : given;
}

}  // namespace

void VornUIMainWindow::configureSelectionPanes() {
    listDocks_->setJobSelectionReaction(
        [this](ListDocks::Dock*, const std::shared_ptr<type::VornJob>& job) { jobSelected(job); });
    listDocks_->setWorkerSelectionReaction(
        [this](ListDocks::Dock*, const std::shared_ptr<type::VornWorker>& worker) {
            workerSelected(worker);
        });
    listDocks_->setJobDoubleClickAction([this] { jobDoubleClicked(); });
    // The shown job's panes follow its newer records in the lists.
    jobFollower_ = new SelectedJobFollower(
        this, [this] { return currentJob; },
        [this](const std::shared_ptr<type::VornJob>& job) { followJob(job); },
        [this](const QVariant& id) { return context_->jobs()->row(id); });
    connect(listDocks_, &ListDocks::jobRowsApplied, jobFollower_,
            &SelectedJobFollower::rowsApplied);
    // The panes keep the job the user chose when its row leaves the list
    // (a filter, a change of the job, a removal), and say so; they follow
    // no other row by themselves.
    // Until a job is chosen the job panes are empty, and say why.
    setJobPanesNote(tr("No job chosen: choose one in a job list to see it here"));
    connect(listDocks_, &ListDocks::chosenJobShownChanged, this, [this](int id, bool shown) {
        if (id >= 0 && id == panesJobId() && goneJobId_ < 0) {
            setJobPanesNote(shown ? QString() : tr("Job %1 is not in the filtered list").arg(id));
        }
    });
    // A job the farm no longer has (removed, or not in a reload's answer:
    // another farm on the same ports) is shown by no pane.
    connect(context_->jobs(), &context::RowStore::changed, this,
            [this](const context::StoreChange& change) {
                const int id = panesJobId();
                if (id < 0 || change.removed.isEmpty()) {
                    return;
                }
                for (const QVariant& removed : change.removed) {
                    if (removed.toInt() == id) {
                        clearPanesOfGoneJob(id);
                        return;
                    }
                }
            });

    connect(ui_->stdoutBookmarkText, &widget::BookmarkText::refreshLogs, this,
            &VornUIMainWindow::refreshStdout);
    connect(ui_->stderrBookmarkText, &widget::BookmarkText::refreshLogs, this,
            &VornUIMainWindow::refreshStderr);
    // A pane shown again gets what it was not fed while hidden.
    connect(ui_->stdoutDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            logPanes_->paneShown(cache::pack::Stdout);
        }
    });
    connect(ui_->stderrDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            logPanes_->paneShown(cache::pack::Stderr);
        }
    });
    connect(ui_->jobInternalsDock, &QDockWidget::visibilityChanged, this, [this](bool) {
        ui_->jobPackageText->fitRows();
        ui_->jobInternalDetailsText->fitRows();
    });
    connect(ui_->hostPropertiesDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // Shown again: the chosen worker's record as the store holds it now,
        // not the one of the last time the dock showed.
        if (visible && !hostWorkerName_.isEmpty() && !hostWorkerGone_) {
            if (const auto worker = context_->workers()->worker(hostWorkerName_)) {
                showHostProperties(*worker);
            }
        }
        ui_->hostPropertiesWidget->fitRows();
    });
    connect(context_->workers(), &context::RowStore::changed, this,
            &VornUIMainWindow::followHostOf);
    updateOutputRegex();
}

const QList<widget::PropertySection>& VornUIMainWindow::jobPackageSections() const {
    return jobDetailPanes_->packageSections();
}

const QList<widget::PropertySection>& VornUIMainWindow::jobDetailsSections() const {
    return jobDetailPanes_->detailsSections();
}

bool VornUIMainWindow::shownOnScreen(const QWidget* widget) const {
    return panes::shownOnScreen(widget);
}

void VornUIMainWindow::jobSelected(const std::shared_ptr<type::VornJob>& job) {
    if (!job) {
        return;
    }
    ui_->stdoutBookmarkText->seekToTop();
    ui_->stderrBookmarkText->seekToTop();
    goneJobId_ = -1;
    setJobPanesNote(QString());
    // Job Details show no other job while this one is read (plug-ins read
    // the table for the selected job).
    jobDetailPanes_->clearDetails();
    // Job Properties show the list's own record of the job at once, a
    // moment older than the farm's; the re-read record replaces it. Until
    // then newer records of the job shown before stay out of the panes.
    selectingJobId_ = job->id;
    jobDetailPanes_->showListRecord(job);
    // The job is read again and shown, then it becomes the current job, and
    // only then are the listeners told: they find the refreshed record.
    refreshJobThen(job, [this](const std::shared_ptr<type::VornJob>& shown) {
        context_->setCurrentJob(shown);
        QTimer::singleShot(1, this, [this, shown] { emit jobSelectionChanged(shown); });
    });
}

void VornUIMainWindow::workerSelected(const std::shared_ptr<type::VornWorker>& worker) {
    if (!worker) {
        return;
    }
    hostWorkerName_ = worker->name;
    hostWorkerGone_ = false;
    if (ui_->hostPropertiesDock->isVisible()) {
        showHostProperties(*worker);
        if (hostConfigurationWidget_ != nullptr) {
            hostConfigurationWidget_->setWorker(worker);
        }
    }
    QTimer::singleShot(1, this, [this] { emit workerSelectionChanged(); });
}

void VornUIMainWindow::showHostProperties(const type::VornWorker& worker) {
    if (!ui_->hostPropertiesDock->isVisible()) {
        return;
    }
    hostSections_ = util::hostPropertiesSections(worker);
    ui_->hostPropertiesWidget->setData(hostSections_);
    // Until then the empty pane said why.
    ui_->hostPanesNote->hide();
}

void VornUIMainWindow::followHostOf(const context::StoreChange& change) {
    if (hostWorkerName_.isEmpty() || hostWorkerGone_) {
        return;
    }
    const QVariant id(hostWorkerName_);
    if (change.removed.contains(id)) {
        // Banned, or not in a reload's answer: the pane kept its last state
        // ("running") with nothing to say it was gone.
        hostWorkerGone_ = true;
        hostSections_.clear();
        ui_->hostPropertiesWidget->setData(hostSections_);
        ui_->hostPanesNote->setText(tr("Worker %1 is no longer on the farm").arg(hostWorkerName_));
        ui_->hostPanesNote->show();
        return;
    }
    const bool touched =
        change.added.contains(id) ||
        std::any_of(change.changed.cbegin(), change.changed.cend(),
                    [&id](const context::StoreChange::Changed& one) { return one.id == id; });
    if (!touched) {
        return;
    }
    if (const auto worker = context_->workers()->worker(hostWorkerName_)) {
        showHostProperties(*worker);
    }
}

void VornUIMainWindow::jobDoubleClicked() {
    // The double click's first click chose its row, and that job is being
    // read: the current job is still the one before. Reading that one again
    // overtook the chosen job's read, and the panes went back to the job
    // before while the list showed the clicked row chosen.
    if (selectingJobId_ >= 0) {
        return;
    }
    if (currentJob) {
        refreshJob(currentJob);
    }
}

void VornUIMainWindow::refreshJob(std::shared_ptr<type::VornJob> job) {
    refreshJobThen(std::move(job), {});
}

void VornUIMainWindow::refreshJobThen(std::shared_ptr<type::VornJob> job, ShownThen then) {
    if (!job) {
        return;
    }
    // The farm is asked on the pool; the record is changed here, on the GUI
    // thread, and only by the newest request: a job clicked past while its
    // answer was on the way shows nothing of it.
    const int id = job->id;
    const quint64 reread = ++rereadRequest_;
    rereadPending_ = true;
    if (rereadNoted_) {
        setRereadNote(QString());
    }
    // A farm that holds the request (a stopped supervisor holds every one)
    // left Job Properties on the new job and Frames, Instances and the logs
    // on the one before, with no word, until the client gave up.
    QTimer::singleShot(rereadNoticeMs(), this, [this, id, reread] {
        if (reread != rereadRequest_ || !rereadPending_) {
            return;
        }
        const int before = currentJob && currentJob->id != id ? currentJob->id : -1;
        setRereadNote(before >= 0 ? tr("Job %1 is being read from the farm: Frames, Instances "
                                       "and the logs show job %2 until it comes")
                                        .arg(id)
                                        .arg(before)
                                  : tr("Job %1 is being read from the farm").arg(id));
        listDocks_->supervisorWatch()->watch();
    });
    struct Read {
        std::shared_ptr<type::VornJob> job;
        bool answered = false;
        QString error;
    };
    // The store's record as the read goes out: one it takes in meanwhile is
    // newer.
    const std::weak_ptr<type::VornJob> storedBefore = storedJob(*context_, id);
    auto done = [this, job, then, reread, storedBefore](const Read& read) {
        if (reread == rereadRequest_) {
            rereadPending_ = false;
            if (!read.answered) {
                setRereadNote(tr("Job %1 could not be read from the farm (%2): Frames, Instances "
                                 "and the logs do not show it")
                                  .arg(job->id)
                                  .arg(read.error));
            } else if (rereadNoted_) {
                setRereadNote(QString());
            }
        }
        // The farm let the job go while it was read: nothing shows it.
        if (job->id == goneJobId_) {
            return;
        }
        util::copyJobCollections(read.job, *job);
        // Shown with what the read brought: the farm is not asked again.
        const auto shown = newerOfGivenAndStored(job, storedJob(*context_, job->id), storedBefore);
        if (shown != job) {
            util::copyJobCollections(job, *shown);
        }
        fillJobDetails(shown);
        if (then) {
            then(shown);
        }
    };
    logging::runGuardedTask(
        this, QStringLiteral("refreshJob"),
        [id] {
            Read read;
            read.answered = util::fetchJobForUpdate(id, &read.job, &read.error);
            return read;
        },
        done,
        // A failed re-read shows what the record already holds.
        [done](const QString& why) {
            Read read;
            read.error = why;
            done(read);
        });
}

int& VornUIMainWindow::rereadNoticeMs() {
    static int ms = 2000;
    return ms;
}

void VornUIMainWindow::setRereadNote(const QString& text) {
    setJobPanesNote(text);
    rereadNoted_ = !text.isEmpty();
    if (!text.isEmpty()) {
        VN_LOG_WARNING(text);
    }
}

void VornUIMainWindow::fillJobDetails(std::shared_ptr<type::VornJob> job) {
    if (job) {
        updateJobsTree(job);
    }
}

void VornUIMainWindow::getCurrentSelectedJobDetails(bool) {
    // The first row's record only: an item made for each of 100,000
    // selected rows to use one held the window for nothing.
    if (auto job = std::dynamic_pointer_cast<type::VornJob>(mainJobDock_->firstSelectedRecord())) {
        fillJobDetails(job);
    }
}

void VornUIMainWindow::updateJobsTree(std::shared_ptr<type::VornJob> jobItem) {
    currentJob = jobItem;
    if (!jobItem) {
        return;
    }
    // Its newer records come whole from now on (the store keeps other
    // jobs' without their work items and instances).
    context_->jobs()->holdWhole(jobItem->id);
    if (jobItem->id == selectingJobId_) {
        selectingJobId_ = -1;
    }
    // Job Properties and Job History (both read in the background), then
    // Package, Callbacks and Details.
    jobDetailPanes_->fillProperties(jobItem);
    fillJobHistory(jobItem);
    jobDetailPanes_->fillPackage(jobItem);
    jobDetailPanes_->fillCallbacks(jobItem);
    jobDetailPanes_->fillDetails(jobItem);

    // A log pane that is not on screen keeps the job for when it is shown.
    updateStdoutText(jobItem, std::shared_ptr<model::InstanceItem>());
    updateStderrText(jobItem, std::shared_ptr<model::InstanceItem>());

    framePanes_->show(jobItem);

    imagePanes_->showFrames();
    mainJobDock_->treeView()->viewport()->update();
}

void VornUIMainWindow::followJob(const std::shared_ptr<type::VornJob>& job) {
    if (!job || !currentJob || job->id != currentJob->id) {
        return;
    }
    // Another job was clicked and is being read: the panes are its own.
    if (selectingJobId_ >= 0 && selectingJobId_ != job->id) {
        return;
    }
    currentJob = job;
    jobDetailPanes_->follow(job);
    framePanes_->follow(job);
    mainJobDock_->treeView()->viewport()->update();
}

int VornUIMainWindow::panesJobId() const {
    if (selectingJobId_ >= 0) {
        return selectingJobId_;
    }
    return currentJob ? currentJob->id : -1;
}

void VornUIMainWindow::clearPanesOfGoneJob(int id) {
    goneJobId_ = id;
    currentJob.reset();
    selectingJobId_ = -1;
    context_->clearCurrentJob();
    jobDetailPanes_->fillProperties(nullptr);
    jobDetailPanes_->fillPackage(nullptr);
    jobDetailPanes_->clearDetails();
    jobDetailPanes_->fillCallbacks(nullptr);
    historyPane_->fill(std::shared_ptr<type::VornJob>());
    ui_->stdoutBookmarkText->setText(QStringList());
    ui_->stderrBookmarkText->setText(QStringList());
    // A job without work items or instances: the frame and instance trees
    // are emptied.
    framePanes_->show(std::make_shared<type::VornJob>());
    imagePanes_->showFrames();
    setJobPanesNote(tr("Job %1 is no longer on the farm").arg(id));
}

void VornUIMainWindow::setJobPanesNote(const QString& text) {
    // Another note takes the place of the re-read's.
    rereadNoted_ = false;
    ui_->jobPanesNote->setText(text);
    ui_->jobPanesNote->setVisible(!text.isEmpty());
}

QString VornUIMainWindow::hostPanesNote() const {
    return ui_->hostPanesNote->isHidden() ? QString() : ui_->hostPanesNote->text();
}

QString VornUIMainWindow::jobPanesNote() const {
    return ui_->jobPanesNote->isHidden() ? QString() : ui_->jobPanesNote->text();
}

void VornUIMainWindow::refreshJobsUI() {
    ScopedBusyCursor busy;
    refreshStderr();
    refreshStdout();
    mainJobDock_->treeView()->viewport()->update();
    QCoreApplication::processEvents();
}

}  // namespace ui
