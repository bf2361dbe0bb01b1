// The selected job's frames and instances, thumbnails and preview in the
// main window (offscreen) against the simulated farm: the farm's work items
// name output frames that the test renders as small pictures.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "WindowTestSupport.h"
#include "config/ConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "context/FarmContext.h"
#include "exception/AssertionFailureError.h"
#include "farm/CachedFarmQueries.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "model/InstanceModel.h"
#include "model/RunningInstanceModel.h"
#include "model/VnJobList.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"
#include "type/VornItem.h"
#include "ui/ListDocks.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/RunningInstancesWidget.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "ui/widget/viewers/ThumbnailViewer.h"
#include "util/StringUtil.h"

namespace {

using vntest::spinFor;
using vntest::spinUntil;

// Fixture for a window that runs against a simulated farm. SetUp gives the farm's work items their
// output paths and collects the jobs the tests may use; a test then calls shown(), selectJob() and
// framesOf() in that order. The selection reaches the models and panes through the event loop, so
// the tests wait for a state to come about and do not check it straight after the selection.
class FramePanes : public WindowFarmTest {
protected:
    QStringList arguments() const override { return {QStringLiteral("--nostate")}; }
    // The farm's size. SetUp does not count on each job getting these numbers: it measures the
    // jobs' agendas and instance lists and keeps the ones large enough as candidates_.
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 14;
        o.state.instances = 3;
        o.state.workItems = 6;
        o.state.workers = 4;
    }

    // The base goes first, because the farm and the test folder used below come from it. A fatal
    // failure in a called function only returns from that function, so it has to be asked for here
    // before going on.
    void SetUp() override {
        WindowFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The queries' answers of an earlier test's farm are not this one's.
        ::util::resetQueryCachesForTesting();
        renders_ = QString::fromStdString(folder()) + QStringLiteral("/renders");
        // Every job's work items name one rendered frame each, in a folder
        // per job; the last frame of each job is not rendered yet.
        auto lock = sim().lock();
        // The lock taken above is a local of this function and is held to its end, across the
        // whole rewrite of the farm's work items.
        VnJobList& jobs = sim().state().jobs();
        for (int j = 0; j < jobs.length(); ++j) {
            VnJob* job = jobs.get(j);
            const QString dir = QStringLiteral("%1/job%2").arg(renders_).arg(job->id());
            QDir().mkpath(dir);
            // Taken by reference: the results set below have to land in the farm's own work items,
            // not in a copy.
            VnWorkList& agenda = sim().state().agenda(*job);
            for (int i = 0; i < agenda.length(); ++i) {
                VnWork* work = agenda.get(i);
                // Frame numbers start at 1 and are padded to four digits: i = 0 gives
                // beauty.0001.png, i = 11 gives beauty.0012.png. The "Open In" test expects this
                // same padding as "####".
                const QString path =
                    QStringLiteral("%1/beauty.%2.png").arg(dir).arg(i + 1, 4, 10, QLatin1Char('0'));
                // With six work items, i = 0 to 4 get a picture and i = 5 gets only its name,
                // beauty.0006.png, with no file behind it.
                if (i + 1 < agenda.length()) {
                    QImage image(64, 36, QImage::Format_RGB32);
                    // The hue differs between neighbouring frames, and the modulo keeps it in the
                    // 0 to 359 that fromHsv accepts: job 10 with i = 2 gives 370 + 22 = 392, so
                    // hue 32.
                    image.fill(QColor::fromHsv((job->id() * 37 + i * 11) % 360, 200, 220));
                    image.save(path);
                }
                // Set for the frame without a picture too, so that it still has a path. The bytes
                // stay in a named local, since constData() points into them while the VnString is
                // made.
                const QByteArray result = QStringLiteral("(outputPaths=%1)").arg(path).toUtf8();
                work->result(VnString(result.constData()));
            }
            // The tests lean on these minimums: one falls back to the frame row with index 2,
            // which takes three work items, and others need a second instance row.
            if (agenda.length() >= 3 && job->subjobs().length() >= 2) {
                candidates_ << job->id();
            }
        }
    }

    // The window, shown, with its lists loaded. A modal box (the history's
    // "Could not find log on server" for an instance the farm has no
    // history of yet) is answered at once.
    ui::VornUIMainWindow& shown() {
        // A modal box runs its own event loop and would hold the test until somebody answers it.
        // The timer still fires inside that loop and closes the box. It is started before the
        // window's init(), so boxes opened during that are covered as well.
        auto* closer = new QTimer(qApp);
        QObject::connect(closer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modalTitles_ << modal->windowTitle();
                // The folder has to be read before the dialog is closed. The canonical path has
                // links resolved, so it can be compared with another canonical path even when the
                // test folder is reached through a link.
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    folders_ << QDir(files->directory()).canonicalPath();
                }
                modal->close();
            }
        });
        closer->start(30);
        closer_.reset(closer);
        auto& w = window();
        w.init();
        w.resize(1600, 1100);
        w.show();
        // The panes side by side, each on screen (not behind a tab).
        w.addDockWidget(Qt::LeftDockWidgetArea, dock("framesDock"));
        w.splitDockWidget(dock("framesDock"), dock("instancesDock"), Qt::Vertical);
        w.addDockWidget(Qt::BottomDockWidgetArea, dock("thumbnailsDock"));
        w.addDockWidget(Qt::RightDockWidgetArea, dock("previewDock"));
        w.addDockWidget(Qt::TopDockWidgetArea, dock("runningInstancesDock"));
        // Being visible matters to more than looks: the thumbnail grid is not fed while its dock
        // is hidden, so a dock left behind a tab could keep a test waiting until its time runs
        // out.
        for (QDockWidget* d : {dock("framesDock"), dock("instancesDock"), dock("thumbnailsDock"),
                               dock("previewDock"), dock("runningInstancesDock")}) {
            d->show();
            d->raise();
        }
        // The job list is filled by the farm's answer, some time after show(). This is an EXPECT
        // because an ASSERT returns without a value, which a function that returns a reference
        // does not allow.
        EXPECT_TRUE(spinUntil([&] { return !w.mainJobDock()->items().isEmpty(); }, 20000));
        return w;
    }

    // Selects the job whose id stands in column 0 and drops the earlier selection. The ids are
    // checked at once, so a job missing from the list is reported here and not as a timeout in
    // framesOf(). The frames themselves arrive later.
    void selectJob(int id) {
        window().mainJobDock()->selectByColumn(0, id,
                                               QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Current |
                                                   QItemSelectionModel::Rows);
        const QList<int> selected = window().selectedJobIds();
        EXPECT_TRUE(selected.size() == 1 && selected.first() == id)
            << "asked " << id << " selected " << (selected.isEmpty() ? -1 : selected.first())
            << " of " << window().mainJobDock()->items().size() << " rows, first "
            << window().mainJobDock()->items().first()->data(0).toInt();
    }

    // Waits until the frame model shows the job.
    bool framesOf(int id) {
        // The current job and the frame model need not change at the same moment, so both are
        // asked: the job's id, and a first path inside that job's folder. The slash after the
        // folder matters: without it "/job1" would also match the paths of "/job12".
        const bool ok = spinUntil(
            [&] {
                auto job = window().context()->currentJob();
                return job && job->id == id &&
                       model::DataModelManager::frameModel()->rowCount() > 0 &&
                       !model::DataModelManager::frameModel()->framePaths().isEmpty() &&
                       model::DataModelManager::frameModel()->framePaths().first().startsWith(
                           jobDir(id) + QLatin1Char('/'));
            },
            15000);
        // A timeout is reported with the state it ended in: which job was current, what the model
        // held and what the job's first work item said. The false result lets the caller's ASSERT
        // stop the test.
        if (!ok) {
            auto job = window().context()->currentJob();
            ADD_FAILURE()
                << "current job " << (job ? job->id : -1) << " rows "
                << model::DataModelManager::frameModel()->rowCount() << " paths "
                << model::DataModelManager::frameModel()->framePaths().join(",").toStdString()
                << " agenda " << (job ? job->agenda.size() : -1) << " result "
                << (job && !job->agenda.isEmpty() ? job->agenda.first().result.toStdString() : "");
        }
        return ok;
    }

    // Must build the same folder name as SetUp does, since paths from the models are compared with
    // it.
    QString jobDir(int id) const { return QStringLiteral("%1/job%2").arg(renders_).arg(id); }

    // The timer goes first: its callback writes to members of this fixture and closes whatever
    // modal widget is active, which must not happen while the base takes the farm and window down.
    void TearDown() override {
        closer_.reset();
        WindowFarmTest::TearDown();
    }

    // Root of the pictures, with one folder per job below it. Set in SetUp before the loop that
    // makes these folders.
    QString renders_;
    // Ids of the jobs with at least three work items and two instances, in the farm's order. It
    // may hold fewer than a test needs, so the tests check its size first.
    QList<int> candidates_;
    QStringList modalTitles_;
    // Folders of the file dialogs the timer closed, in the order they were closed. A test that
    // compares them empties the list just before the action that opens the dialogs.
    QStringList folders_;
    // Owns the timer although qApp is its parent as well: deleting a QObject takes it off its
    // parent's list, so it is not deleted a second time.
    std::unique_ptr<QTimer> closer_;
};

TEST_F(FramePanes, ASelectedJobFillsTheTreesTheGridAndThePreview) {
    ASSERT_GE(candidates_.size(), 2);
    auto& w = shown();
    // The testers are attached before the selection, so they watch the proxies through the filling
    // and the change of job below. In Fatal mode a broken model rule ends the program at the spot
    // where it happens.
    QAbstractItemModelTester framesTester(w.framesFilterProxy(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester instancesTester(w.instancesFilterProxy(),
                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int id = candidates_.first();
    selectJob(id);
    ASSERT_TRUE(framesOf(id));
    auto job = window().context()->currentJob();
    EXPECT_EQ(w.framesFilterProxy()->rowCount(), job->agenda.size());
    EXPECT_EQ(w.instancesFilterProxy()->rowCount(), job->subJobs.size());

    // The grid: one slot per frame, the frame not rendered yet without picture.
    auto* viewer = w.form()->thumbnailViewer;
    // Slots are counted against the agenda, not against the files on disk: a job with six work
    // items has five pictures but must get six slots. No adds may be pending either, or the count
    // could be that of a half-fed grid.
    const bool filled = spinUntil(
        [&] {
            return viewer->slotItems(jobDir(id)).size() == job->agenda.size() &&
                   viewer->pendingAdds() == 0;
        },
        15000);
    ASSERT_TRUE(filled) << viewer->isVisible() << " " << viewer->visibleRegion().isEmpty() << " "
                        << dock("thumbnailsDock")->isVisible() << " slots "
                        << viewer->slotItems(jobDir(id)).size() << " geo "
                        << viewer->geometry().width() << "x" << viewer->geometry().height()
                        << " dock " << dock("thumbnailsDock")->width() << "x"
                        << dock("thumbnailsDock")->height() << " tabified "
                        << w.tabifiedDockWidgets(dock("thumbnailsDock")).size() << " pending "
                        << viewer->pendingAdds() << " scene "
                        << (viewer->scene() ? viewer->scene()->items().size() : -1);
    // A slot can exist before its picture is loaded, hence a second wait. The first slot is looked
    // at because its file was written; the last one's was not.
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto items = viewer->slotItems(jobDir(id));
            return items.first() != nullptr && !items.first()->pixmap().isNull();
        },
        15000));
    // The previewer holds the same frames.
    ASSERT_NE(w.previewWidget(), nullptr);
    EXPECT_EQ(w.previewWidget()->sequence().size(),
              model::DataModelManager::frameModel()->framePaths().size());

    // Another job while the grid is hidden: nothing is fed until it is shown.
    const int other = candidates_.at(1);
    // Hidden before the selection, so that the new job's frames arrive while the grid is off
    // screen.
    dock("thumbnailsDock")->hide();
    selectJob(other);
    ASSERT_TRUE(framesOf(other));
    // That something does not happen cannot be waited for, so the event loop gets a fixed time in
    // which a wrongly fed slot would show up.
    spinFor(200);
    EXPECT_TRUE(viewer->slotItems(jobDir(other)).isEmpty());
    dock("thumbnailsDock")->show();
    ASSERT_TRUE(spinUntil(
        [&] { return !viewer->slotItems(jobDir(other)).isEmpty() && viewer->pendingAdds() == 0; },
        15000));
    // The grid holds one job at a time: feeding the new one has to remove the slots of the job
    // that was shown before hiding.
    EXPECT_TRUE(viewer->slotItems(jobDir(id)).isEmpty());

    // Hiding the Preview dock destroys the previewer; showing it makes a
    // new one loaded with the current frames.
    dock("previewDock")->hide();
    // Lets the event loop run, so that a deletion put off until then has been done before the
    // check.
    spinFor(50);
    EXPECT_EQ(w.previewWidget(), nullptr);
    dock("previewDock")->show();
    ASSERT_TRUE(spinUntil([&] { return w.previewWidget() != nullptr; }, 5000));
    // The slashes on both sides keep job 1 from matching job 12. The path must be the second
    // job's: the new previewer starts from the current frames, not from those its predecessor was
    // first loaded with.
    EXPECT_TRUE(
        w.previewWidget()->sequence().first().contains(QStringLiteral("/job%1/").arg(other)));
}

// Checks that answers for jobs passed over on the way do not end up in the grid after the last
// selection.
TEST_F(FramePanes, TenJobsInARowEndWithTheLastOnesFrames) {
    ASSERT_GE(candidates_.size(), 3);
    auto& w = shown();
    auto* viewer = w.form()->thumbnailViewer;
    QList<int> ids;
    for (int i = 0; i < 10; ++i) {
        // Wraps around when there are fewer than ten candidates, so jobs are selected again after
        // others. With four of them the indexes run 0, 1, 2, 3, 0, 1, 2, 3, 0, 1 and the last job
        // is the second candidate.
        ids << candidates_.at(i % candidates_.size());
    }
    for (int id : ids) {
        selectJob(id);
        // One round of events gets each selection's work going without waiting for its end, so the
        // next selection comes while earlier work may still be under way.
        QCoreApplication::processEvents();
    }
    const int last = ids.last();
    ASSERT_TRUE(framesOf(last));
    ASSERT_TRUE(spinUntil(
        [&] { return viewer->pendingAdds() == 0 && !viewer->slotItems(jobDir(last)).isEmpty(); },
        20000));
    // The last job's grid is complete here. The extra time gives late results of the earlier jobs
    // the chance to arrive, which the loop below would then find as slots.
    spinFor(300);
    for (int id : candidates_) {
        if (id != last) {
            EXPECT_TRUE(viewer->slotItems(jobDir(id)).isEmpty()) << id;
        }
    }
    EXPECT_EQ(viewer->slotItems(jobDir(last)).size(),
              window().context()->currentJob()->agenda.size());
}

TEST_F(FramePanes, FrameAndInstanceRowsDriveTheSelectionAndTheAccessors) {
    ASSERT_FALSE(candidates_.isEmpty());
    auto& w = shown();
    const int id = candidates_.first();
    selectJob(id);
    ASSERT_TRUE(framesOf(id));
    QTreeView* frames = w.form()->framesTree;
    // Made only after the job's frames are in, so that it counts the row move below and not the
    // loading.
    QSignalSpy frameChanged(&w, &ui::VornUIMainWindow::frameSelectionChanged);

    // A keyboard move of the current row selects the frame (one that ran,
    // when there is one: its slice of the job's log is then shown).
    w.addDockWidget(Qt::RightDockWidgetArea, dock("stdoutDock"));
    dock("stdoutDock")->show();
    dock("stdoutDock")->raise();
    // The fallback row exists because candidates have at least three work items. A complete frame
    // is preferred, since the check of the log further down is made only for one. Column 4 is the
    // state, 3 the name and 2 the work id.
    int pick = 2;
    for (int r = 0; r < w.framesFilterProxy()->rowCount(); ++r) {
        if (w.framesFilterProxy()->index(r, 4).data().toString() == QLatin1String("complete")) {
            pick = r;
            break;
        }
    }
    const QModelIndex third = w.framesFilterProxy()->index(pick, 0);
    frames->selectionModel()->setCurrentIndex(
        third, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(frameChanged.count(), 0);  // a millisecond later
    // QSignalSpy::wait() is true only for a signal that comes while it waits. The count of zero
    // just above shows that none has slipped by before.
    ASSERT_TRUE(frameChanged.wait(30000));
    const auto current = window().context()->currentFrame();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->name(), third.sibling(pick, 3).data().toString());
    if (third.sibling(pick, 4).data().toString() == QLatin1String("complete")) {
        const QString start = QStringLiteral("got work: %1:%2").arg(id).arg(current->name());
        auto* pane = w.form()->stdoutBookmarkText;
        // Both conditions are needed: a longer log could contain the frame's start line too, and
        // the absence of "Job Instance:" tells the frame's own slice from it.
        EXPECT_TRUE(spinUntil(
            [&] {
                const QString text = pane->document()->toPlainText();
                return text.contains(start) && !text.contains(QStringLiteral("Job Instance:"));
            },
            15000))
            << pane->document()->toPlainText().left(400).toStdString();
    }

    // Ids and records: the work id of the row, not its name read as a number
    // (the farm names work id 2 "3").
    const int workId = third.sibling(pick, 2).data().toInt();
    // Ids are written "job:work id". For work id 2 of job 5, which the farm names "3", the result
    // must be "5:2" and not "5:3".
    EXPECT_EQ(w.selectedFrameIds(), QStringList{QStringLiteral("%1:%2").arg(id).arg(workId)});
    ASSERT_EQ(w.selectedFrameItems().size(), 1);
    const QList<type::VornWork*> records = w.selectedFrames();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->id, workId);
    EXPECT_EQ(records.first()->name, current->name());
    // Guards the test's own data: if name and work id were the same number, the checks above could
    // not tell which of the two was used.
    EXPECT_NE(records.first()->name.toInt(), workId);
    EXPECT_EQ(w.selectedFrameStatusTexts().size(), 1);
    // A poll's record of the job, without its work items and instances (the
    // list asks for none), replaces the list's: the frames shown are still
    // the shown job's, and so are their records.
    {
        const type::VornItemData* listed = window().context()->jobs()->row(QVariant(id));
        ASSERT_NE(listed, nullptr);
        type::VornItemData polled = *listed;
        // Copying the item data copies only the shared pointer to its element. The job is
        // therefore copied too; clearing the lists through the shared pointer would empty the
        // record the list still holds.
        auto bare = std::make_shared<type::VornJob>(
            *std::dynamic_pointer_cast<type::VornJob>(listed->element));
        bare->agenda.clear();
        bare->subJobs.clear();
        bare->priority += 1;
        polled.element = bare;
        // One past the highest key in use, so that no existing value is overwritten. With the
        // raised priority, the record now differs from the listed one in its values as well as in
        // its element.
        polled.values.insert(polled.values.lastKey() + 1, QStringLiteral("polled"));
        type::VornItemModelData rows;
        rows.insert(QVariant(id), polled);
        window().context()->jobs()->applyUpdates(rows);
        QCoreApplication::processEvents();
        // Asked again with the selection untouched: the record must still be found although the
        // job's entry in the list has no agenda any more.
        const QList<type::VornWork*> again = w.selectedFrames();
        ASSERT_EQ(again.size(), 1);
        EXPECT_EQ(again.first()->id, workId);
    }

    // Instances: the current row, the records, the worker of one instance.
    QTreeView* instances = w.form()->instancesTree;
    QSignalSpy instanceChanged(&w, &ui::VornUIMainWindow::instanceSelectionChanged);
    // An instance with a host is wanted for the worker check. If no row has one, this stays -1,
    // row 0 is used for the other checks and the worker check is left out.
    int withHost = -1;
    for (int row = 0; row < w.instancesFilterProxy()->rowCount(); ++row) {
        if (!w.instancesFilterProxy()->index(row, 3).data().toString().isEmpty()) {
            withHost = row;
            break;
        }
    }
    const int row = withHost < 0 ? 0 : withHost;
    const QModelIndex instance = w.instancesFilterProxy()->index(row, 0);
    instances->selectionModel()->setCurrentIndex(
        instance, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Told a millisecond later; a box the choice opened (an instance without
    // history) may have run the event loop meanwhile.
    ASSERT_TRUE(spinUntil([&] { return instanceChanged.count() > 0; }, 30000));
    ASSERT_TRUE(window().context()->currentInstance());
    EXPECT_EQ(window().context()->currentInstance()->id(), instance.sibling(row, 1).data().toInt());
    // With false the ids come from the job's instance tree; the running instances test passes true
    // to get those of the running list.
    EXPECT_EQ(
        w.selectedInstanceIds(false),
        QStringList{QStringLiteral("%1:%2").arg(id).arg(instance.sibling(row, 1).data().toInt())});
    ASSERT_EQ(w.selectedInstances().size(), 1);
    EXPECT_EQ(w.selectedInstances().first()->id, instance.sibling(row, 1).data().toInt());
    if (withHost >= 0) {
        const QString host = instance.sibling(row, 3).data().toString();
        // The focus has a say in which instance list names the worker, so it is put on this tree
        // first.
        instances->setFocus();
        w.selectWorkerFromCurrentInstance();
        ASSERT_FALSE(w.selectedWorkerNames().isEmpty());
        EXPECT_EQ(w.selectedWorkerNames().first(), host);
    }
    // Two instance rows: nothing is selected in the worker list.
    w.mainWorkerDock()->treeView()->clearSelection();
    // Select without Clear adds to the selection: the row chosen before stays, and the other one
    // of rows 0 and 1 joins it.
    instances->selectionModel()->select(w.instancesFilterProxy()->index(row == 0 ? 1 : 0, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(w.selectedInstanceItems().size(), 2);
    w.selectWorkerFromCurrentInstance();
    EXPECT_TRUE(w.selectedWorkerNames().isEmpty());

    // No instance is a failed check.
    EXPECT_THROW(w.instanceSelected(std::shared_ptr<model::InstanceItem>()),
                 exception::AssertionFailureError);

    // A right click on empty space shows no menu.
    w.displayInstanceTreeMenu(QPoint(5, instances->viewport()->height() - 2));
    for (QMenu* menu : instances->findChildren<QMenu*>()) {
        EXPECT_FALSE(menu->isVisible());
    }
}

// A chosen frame's or instance's log opens at its end, where a failed
// render says why: the pane was moved to the end while it still showed the
// log before, and the chosen one, read on the pool, then opened at its top.
TEST_F(FramePanes, AChosenInstancesLogOpensAtItsEnd) {
    ASSERT_FALSE(candidates_.isEmpty());
    const int id = candidates_.first();
    {
        // Each instance's log longer than the one before it.
        auto lock = sim().lock();
        VnJob* job = sim().state().findJob(id);
        ASSERT_NE(job, nullptr);
        // The line count grows with the instance id: instance 1 gets 5000 filler lines, instance 2
        // gets 7000. An end position kept from the log before would therefore be wrong for the
        // next one, and the last line names the instance it belongs to.
        for (int i = 0; i < job->subjobs().length(); ++i) {
            const int sub = job->subjobs().get(i)->id();
            std::string text;
            for (int line = 0; line < 3000 + 2000 * sub; ++line) {
                text += "filler line " + std::to_string(line) + "\n";
            }
            sim().state().appendLog(id, sub, FarmState::kStdout,
                                    text + "the last line of " + std::to_string(sub) + "\n");
        }
    }
    auto& w = shown();
    selectJob(id);
    ASSERT_TRUE(framesOf(id));
    w.addDockWidget(Qt::RightDockWidgetArea, dock("stdoutDock"));
    dock("stdoutDock")->show();
    dock("stdoutDock")->raise();
    auto* pane = w.form()->stdoutBookmarkText;
    // The job's log shown first, at its top.
    ASSERT_TRUE(spinUntil([&] { return pane->rowCount() > 3000 && !pane->busy(); }, 30000));
    // Starting from the top means that a pane found at its end was moved there by opening the
    // chosen log, not left there. The loop does the same after each row.
    pane->seekToTop();
    QTreeView* instances = w.form()->instancesTree;
    ASSERT_GE(w.instancesFilterProxy()->rowCount(), 2);
    for (int row = 0; row < w.instancesFilterProxy()->rowCount(); ++row) {
        SCOPED_TRACE(row);
        const int before = pane->rowCount();
        instances->selectionModel()->setCurrentIndex(
            w.instancesFilterProxy()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Worked out anew at each call, because the current instance changes some time after the
        // row does. While there is none, the text ends in -1 and does not match an instance's last
        // line.
        const auto lastLine = [&] {
            const auto chosen = window().context()->currentInstance();
            return QStringLiteral("the last line of %1").arg(chosen ? chosen->id() : -1);
        };
        ASSERT_TRUE(spinUntil(
            [&] {
                return !pane->busy() && pane->rowCount() > 3000 &&
                       pane->shownText().contains(lastLine());
            },
            30000))
            << before;
        // Lines count from 0, so the last is rowCount() - 1. The scroll bar is checked as well,
        // since the cursor can stand on the last line while the view shows another part.
        EXPECT_EQ(pane->currentLine(), pane->rowCount() - 1);
        EXPECT_EQ(pane->scrollBar()->value(), pane->scrollBar()->maximum());
        // The last row is the log's last line break's empty line.
        const QTextBlock last = pane->textView()->textCursor().block();
        EXPECT_TRUE(last.previous().text().endsWith(lastLine()))
            << last.previous().text().toStdString();
        pane->seekToTop();
    }
}

TEST_F(FramePanes, RunningInstancesFollowTheMainJobList) {
    auto& w = shown();
    auto* panel = w.form()->runningInstancesWidget;
    QSignalSpy loaded(model::DataModelManager::runningInstanceModel().get(),
                      &model::RunningInstanceModel::loaded);
    // Emits the button's signal directly, so the refresh does not depend on mouse events or on the
    // button being visible.
    QMetaObject::invokeMethod(panel->refreshButton(), "released");
    ASSERT_TRUE(loaded.wait(15000));
    ASSERT_GT(panel->runningInstancesModel()->rowCount(), 0);
    const int job = panel->runningInstancesModel()->index(0, 0).data().toInt();
    // The job list's records carry their instances once the job was shown;
    // showing it refreshes the running instances (a reset: no selection).
    loaded.clear();
    selectJob(job);
    // Waiting for the frames lets the events run: the load may be in by now.
    ASSERT_TRUE(framesOf(job));
    // The signal may have come while framesOf() ran the event loop. QSignalSpy::wait() would miss
    // it then, as it takes only signals that arrive during the wait.
    ASSERT_TRUE(vntest::caught(loaded, 15000));
    vntest::spinFor(50);
    // Fetched again after the load: a reset makes earlier indexes invalid, and the row must be
    // shown to belong to the same job still.
    const QModelIndex first = panel->runningInstancesModel()->index(0, 0);
    ASSERT_EQ(first.data().toInt(), job);
    panel->runningInstancesList()->selectionModel()->select(
        first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int instance = first.sibling(0, 1).data().toInt();
    EXPECT_EQ(w.selectedInstanceIds(true),
              QStringList{QStringLiteral("%1:%2").arg(job).arg(instance)});
    const QList<type::VornSubJob*> records = w.selectedRunningInstanceItems();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->id, instance);
    // With the running list focused, its row names the worker.
    panel->runningInstancesList()->setFocus();
    QApplication::setActiveWindow(&w);
    // The platform decides whether the window becomes active, so the focus may not be on the list.
    // The worker check is made only when it is.
    if (QApplication::focusWidget() == panel->runningInstancesList()) {
        w.selectWorkerFromCurrentInstance();
        ASSERT_FALSE(w.selectedWorkerNames().isEmpty());
        EXPECT_EQ(w.selectedWorkerNames().first(), records.first()->host);
    }
}

// The selected running rows must yield full records even when the job list cannot supply them. The
// test first strips the shown job's record and then compares each result with the columns of its
// own row: 0 the job, 1 the instance, 2 the host.
TEST_F(FramePanes, RunningInstanceRecordsAreTheRowsOwnWhateverTheJobListHolds) {
    auto& w = shown();
    auto* panel = w.form()->runningInstancesWidget;
    auto* proxy = panel->runningInstancesModel();
    QSignalSpy loaded(model::DataModelManager::runningInstanceModel().get(),
                      &model::RunningInstanceModel::loaded);
    QMetaObject::invokeMethod(panel->refreshButton(), "released");
    ASSERT_TRUE(loaded.wait(15000));
    ASSERT_GT(proxy->rowCount(), 0);
    const int shownJob = proxy->index(0, 0).data().toInt();
    loaded.clear();
    selectJob(shownJob);
    ASSERT_TRUE(framesOf(shownJob));
    ASSERT_TRUE(vntest::caught(loaded, 15000));
    vntest::spinFor(50);

    // A poll's record of the shown job, without its work items and
    // instances (the list asks for none), replaces the list's.
    {
        const type::VornItemData* listed = w.context()->jobs()->row(QVariant(shownJob));
        ASSERT_NE(listed, nullptr);
        type::VornItemData polled = *listed;
        // A copy of the job, since the element is shared with the list's record and clearing it in
        // place would change that one before the update is applied.
        auto bare = std::make_shared<type::VornJob>(
            *std::dynamic_pointer_cast<type::VornJob>(listed->element));
        bare->agenda.clear();
        bare->subJobs.clear();
        bare->priority += 1;
        polled.element = bare;
        polled.values.insert(polled.values.lastKey() + 1, QStringLiteral("polled"));
        type::VornItemModelData rows;
        rows.insert(QVariant(shownJob), polled);
        w.context()->jobs()->applyUpdates(rows);
        QCoreApplication::processEvents();
    }

    // A row of the shown job and a row of a job never shown (whose list
    // record has no instances): each gives the record of its instance.
    int otherRow = -1;
    for (int r = 0; r < proxy->rowCount() && otherRow < 0; ++r) {
        if (proxy->index(r, 0).data().toInt() != shownJob) {
            otherRow = r;
        }
    }
    ASSERT_GE(otherRow, 0);
    const int otherJob = proxy->index(otherRow, 0).data().toInt();
    // Makes sure of the starting point: neither job's list record holds instances, so the records
    // found below cannot have been taken from there.
    for (const int job : {shownJob, otherJob}) {
        const type::VornItemData* listed = w.context()->jobs()->row(QVariant(job));
        ASSERT_NE(listed, nullptr);
        const auto record = std::dynamic_pointer_cast<type::VornJob>(listed->element);
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->subJobs.isEmpty()) << job;
    }
    for (const int r : {0, otherRow}) {
        SCOPED_TRACE(r);
        panel->runningInstancesList()->selectionModel()->select(
            proxy->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QList<type::VornSubJob*> records = w.selectedRunningInstanceItems();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.first()->id, proxy->index(r, 1).data().toInt());
        EXPECT_EQ(records.first()->host, proxy->index(r, 2).data().toString());
        // The same selection as values instead of pointers; both accessors have to agree on the
        // instance.
        const QList<type::VornSubJob> copies = w.selectedRunningInstances();
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(copies.first().id, records.first()->id);
    }
    // Both rows at once, in the order they were selected.
    panel->runningInstancesList()->selectionModel()->select(
        proxy->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QList<type::VornSubJob*> both = w.selectedRunningInstanceItems();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0]->id, proxy->index(otherRow, 1).data().toInt());
    EXPECT_EQ(both[1]->id, proxy->index(0, 1).data().toInt());
}

TEST_F(FramePanes, OpenInStartsTheViewerOnTheShownJobsFrames) {
    ASSERT_FALSE(candidates_.isEmpty());
    QTemporaryDir records;
    ASSERT_TRUE(records.isValid());
    // Set before the viewer is started, because a child process gets its environment at its start.
    // The recording program leaves its arguments in this folder.
    qputenv("VN_ARGV_RECORD_DIR", records.path().toLocal8Bit());
    auto& w = shown();
    const int id = candidates_.first();
    selectJob(id);
    ASSERT_TRUE(framesOf(id));
    // One viewer named "rec", its fields joined by the separator text: the program's path stands
    // second, and the packed argument template last. The quotes around the path placeholder keep a
    // path with spaces as one argument.
    config::ConfigManager::config(config::constants::configUIExternalViewers)
        ->setValue(
            QVariantMap{{"rec", QStringList{"true", vntest::qBuiltPath(VN_RECORD_ARGUMENTS_PROGRAM),
                                            ::util::packForDB("\"{FRAME_PADDED_HASH_FILEPATH}\" "
                                                              "{FRAME_START} {FRAME_END}")}
                                    .join("%SEPARATOR%")}});
    ASSERT_TRUE(w.rebuildExternalViewerEntries());
    QAction* entry = nullptr;
    // The entry sits one level down, in the "Open In" submenu, under a text built from the
    // viewer's name. It is looked up only after the rebuild, which makes the entries from the new
    // setting.
    for (QAction* a : w.listDocks()->jobContextMenu()->actions()) {
        if (a->menu() && a->text() == QLatin1String("Open In")) {
            for (QAction* inner : a->menu()->actions()) {
                if (inner->text() == QLatin1String("Open in rec")) {
                    entry = inner;
                }
            }
        }
    }
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    QStringList files;
    ASSERT_TRUE(spinUntil(
        [&] {
            // The pattern also matches a file still being written, whose name ends in ".partial".
            // Waiting for the final name keeps the test from reading half the arguments.
            files = QDir(records.path()).entryList({"argv-*"}, QDir::Files);
            return files.size() == 1 && !files.first().endsWith(".partial");
        },
        15000));
    QFile file(records.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A zero byte ends each argument, so the split leaves an empty part after the last one: "a",
    // 0, "b", 0 gives "a", "b" and "". That part is removed before counting.
    QList<QByteArray> parts = file.readAll().split('\0');
    parts.removeLast();
    const int count = window().context()->currentJob()->agenda.size();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(QString::fromUtf8(parts.at(0)), jobDir(id) + "/beauty.####.png");
    EXPECT_EQ(QString::fromUtf8(parts.at(1)), "1");
    // The range runs to the number of work items, so the frame without a picture is included: six
    // work items give 1 and 6.
    EXPECT_EQ(QString::fromUtf8(parts.at(2)), QString::number(count));
    qunsetenv("VN_ARGV_RECORD_DIR");
}

TEST_F(FramePanes, OpenPluginDirectoryShowsThePluginFolderThenEachExistingExtraOne) {
    auto& w = shown();
    const QString extra = QString::fromStdString(folder()) + QStringLiteral("/more plugins");
    ASSERT_TRUE(QDir().mkpath(extra));
    // A path that exists but is a plain file. Together with the missing folder it covers the two
    // kinds of entry that must not open a dialog.
    QFile file(QString::fromStdString(folder()) + QStringLiteral("/not a folder"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    config::ConfigManager::config(config::constants::configSubmissionAdditionalPluginPaths)
        ->setValue(QStringList{extra, QString::fromStdString(folder()) + QStringLiteral("/missing"),
                               file.fileName()});
    QDir().mkpath(appDir_ + QStringLiteral("/plugins"));
    // Drops what was recorded while the window came up, so that only the dialogs of this action
    // are compared.
    folders_.clear();
    w.form()->openPluginDirectoryAction->trigger();
    // No wait is needed: the dialogs are modal, and trigger() returns once the timer has closed
    // them one after the other. The order counts too, the plugin folder before the extra one.
    EXPECT_EQ(folders_, (QStringList{QDir(appDir_ + QStringLiteral("/plugins")).canonicalPath(),
                                     QDir(extra).canonicalPath()}));
}

}  // namespace
