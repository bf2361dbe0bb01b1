// The Frames and Instances trees and the Running Instances panel as panes
// of their own, on trees and a panel of the test's over a context of its
// own, and in the main window (offscreen) when a late farm answer of an
// older selection comes in. The running instances are the simulated farm's.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "RecordGate.h"
#include "ScreenshotFolder.h"
#include "WindowTestSupport.h"
#include "context/FarmContext.h"
#include "exception/AssertionFailureError.h"
#include "farm/CachedFarmQueries.h"
#include "farm/FarmRecordConversion.h"
#include "farmsim/FarmSimRegistry.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "model/InstanceModel.h"
#include "model/RunningInstanceModel.h"
#include "type/VornItem.h"
#include "ui/PlainText.h"
#include "ui/panes/FramePanes.h"
#include "ui/panes/RunningInstancesPane.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/CutCells.h"
#include "ui/widget/lists/RunningInstancesWidget.h"

namespace {

using vntest::spinFor;
using vntest::spinUntil;
using Fatal = QAbstractItemModelTester::FailureReportingMode;

using panetest::gatedJobInfo;
using panetest::kJobInfoTag;
using panetest::recordGate;

// A job of `frames` work items and `instances` instances. Work ids are not
// the numbers the names read as ("f0" is work 10), instance ids start at 1.
std::shared_ptr<type::VornJob> madeJob(int id, int frames, int instances) {
    auto job = std::make_shared<type::VornJob>();
    job->id = id;
    for (int i = 0; i < frames; ++i) {
        type::VornWork work;
        work.id = 10 + i;
        work.name = QStringLiteral("f%1").arg(i);
        work.status = i % 2 == 0 ? QStringLiteral("complete") : QStringLiteral("queued");
        work.result = QStringLiteral("(outputPaths=/nowhere/job%1/f.%2.png)").arg(id).arg(i);
        job->agenda << work;
    }
    for (int i = 0; i < instances; ++i) {
        type::VornSubJob instance;
        instance.id = i + 1;
        instance.status = QStringLiteral("complete");
        instance.host = QStringLiteral("r%1").arg(i + 1);
        job->subJobs << instance;
    }
    return job;
}

// How often a pane chose a frame and an instance, and what it told of
// the last choice.
struct Choices {
    int frames = 0;
    int instances = 0;
    std::shared_ptr<type::VornJob> job;
    explicit Choices(ui::panes::FramePanes* panes) {
        QObject::connect(panes, &ui::panes::FramePanes::frameChosen, panes,
                         [this](const std::shared_ptr<type::VornJob>& j,
                                const std::shared_ptr<model::FrameItem>&) {
                             ++frames;
                             job = j;
                         });
        QObject::connect(panes, &ui::panes::FramePanes::instanceChosen, panes,
                         [this](const std::shared_ptr<type::VornJob>& j,
                                const std::shared_ptr<model::InstanceItem>&) {
                             ++instances;
                             job = j;
                         });
    }
};

QSet<QString> distinct(const QStringList& texts) {
    return QSet<QString>(texts.begin(), texts.end());
}

// One column of every row of a model, as texts.
QStringList column(const QAbstractItemModel* model, int c) {
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        texts << model->index(row, c).data().toString();
    }
    return texts;
}

class FramePanesTest : public WindowFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 8;
        o.state.instances = 2;
        o.state.workItems = 4;
        o.state.workers = 4;
        o.state.workSeconds = 60;
    }

    void SetUp() override {
        WindowFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ::util::resetQueryCachesForTesting();
        model::DataModelManager::clearJobModels();
        // Instances running on the farm's workers.
        auto lock = sim().lock();
        for (int i = 0; i < 4; ++i) {
            sim().tick(20);
        }
    }

    void TearDown() override {
        releaseJobRecords();
        panes_.reset();
        running_.reset();
        delete frames_;
        delete instances_;
        delete panel_;
        model::DataModelManager::clearJobModels();
        WindowFarmTest::TearDown();
    }

    // Panes on trees of their own, over the context.
    ui::panes::FramePanes& panes() {
        if (!panes_) {
            frames_ = new QTreeView;
            instances_ = new QTreeView;
            panes_ = std::make_unique<ui::panes::FramePanes>(
                &context_,
                ui::panes::FramePanes::Widgets{frames_, instances_, nullptr, nullptr,
                                               new QMenu(frames_), new QMenu(instances_)});
        }
        return *panes_;
    }
    model::CustomFieldFilterProxyModel* framesProxy() { return panes().framesProxy(); }
    model::CustomFieldFilterProxyModel* instancesProxy() { return panes().instancesProxy(); }
    void selectRow(QTreeView* tree, int row) {
        tree->selectionModel()->select(tree->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The running instances' pane on a panel of its own, shown (a hidden
    // panel asks the farm nothing).
    ui::panes::RunningInstancesPane& running() {
        if (!running_) {
            panel_ = new ui::widget::RunningInstancesWidget;
            panel_->resize(600, 300);
            panel_->show();
            running_ = std::make_unique<ui::panes::RunningInstancesPane>(panel_, nullptr);
        }
        return *running_;
    }

    void holdJobRecords() {
        {
            std::lock_guard<std::mutex> lock(recordGate().mutex);
            recordGate().held = true;
            recordGate().arrived = 0;
        }
        sim().handle(kJobInfoTag, gatedJobInfo, FarmSimPeer::kSupervisor);
    }
    void releaseJobRecords() {
        std::lock_guard<std::mutex> lock(recordGate().mutex);
        recordGate().held = false;
        recordGate().changed.notify_all();
    }
    int heldRequests() {
        std::lock_guard<std::mutex> lock(recordGate().mutex);
        return recordGate().arrived;
    }

    context::FarmContext context_;
    std::unique_ptr<ui::panes::FramePanes> panes_;
    std::unique_ptr<ui::panes::RunningInstancesPane> running_;
    QTreeView* frames_ = nullptr;
    QTreeView* instances_ = nullptr;
    ui::widget::RunningInstancesWidget* panel_ = nullptr;
};

TEST_F(FramePanesTest, AJobFillsBothTreesAndAChosenRowBecomesTheContextsChoice) {
    QAbstractItemModelTester framesTester(framesProxy(), Fatal::Fatal);
    QAbstractItemModelTester instancesTester(instancesProxy(), Fatal::Fatal);
    QSignalSpy reloaded(&panes(), &ui::panes::FramePanes::instancesReloaded);
    const auto job = madeJob(41, 6, 3);
    context_.setCurrentJob(job);
    panes().show(job);
    ASSERT_EQ(framesProxy()->rowCount(), 6);
    ASSERT_EQ(instancesProxy()->rowCount(), 3);
    EXPECT_EQ(distinct(column(framesProxy(), model::FrameColumn::kJob)), QSet<QString>{"41"});
    EXPECT_EQ(distinct(column(instancesProxy(), model::InstanceColumn::kJob)), QSet<QString>{"41"});
    EXPECT_EQ(reloaded.count(), 1);

    // A frame row: the context's current frame, then frameChosen with the job.
    Choices choices(&panes());
    const QModelIndex third = framesProxy()->index(2, 0);
    const QString name = third.sibling(2, model::FrameColumn::kName).data().toString();
    const int workId = third.sibling(2, model::FrameColumn::kOrder).data().toInt();
    panes().chooseFrame(third);
    ASSERT_EQ(choices.frames, 1);
    ASSERT_TRUE(context_.currentFrame());
    EXPECT_EQ(context_.currentFrame()->name(), name);
    EXPECT_EQ(choices.job, job);
    // A row without a frame (the header's) chooses nothing.
    panes().chooseFrame(QModelIndex());
    EXPECT_EQ(choices.frames, 1);

    // The selection as plug-ins read it: the work id, not the name.
    selectRow(frames_, 2);
    EXPECT_EQ(panes().selectedFrameIds(), QStringList{QStringLiteral("41:%1").arg(workId)});
    const auto frames = panes().selectedFrames({madeJob(7, 1, 0), job});
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first(), &job->agenda[workId - 10]);
    EXPECT_TRUE(panes().selectedFrames({madeJob(7, 6, 3)}).isEmpty());

    // An instance row: told before and after it becomes the context's.
    QStringList order;
    QObject::connect(&panes(), &ui::panes::FramePanes::instanceAboutToBeChosen, &panes(),
                     [&](const std::shared_ptr<model::InstanceItem>& instance) {
                         const auto current = context_.currentInstance();
                         order << QStringLiteral("before %1, current %2")
                                      .arg(instance->id())
                                      .arg(current ? current->id() : -1);
                     });
    QObject::connect(&panes(), &ui::panes::FramePanes::instanceChosen, &panes(),
                     [&](const std::shared_ptr<type::VornJob>& chosenJob,
                         const std::shared_ptr<model::InstanceItem>& instance) {
                         order << QStringLiteral("chosen %1 of %2, current %3")
                                      .arg(instance->id())
                                      .arg(chosenJob->id)
                                      .arg(context_.currentInstance()->id());
                     });
    const int row = 1;
    const int instanceId = instancesProxy()->index(row, model::InstanceColumn::kId).data().toInt();
    panes().chooseInstance(instancesProxy()->index(row, 0));
    EXPECT_EQ(order, (QStringList{QStringLiteral("before %1, current -1").arg(instanceId),
                                  QStringLiteral("chosen %1 of 41, current %1").arg(instanceId)}));
    selectRow(instances_, row);
    EXPECT_EQ(panes().selectedInstanceIds(), QStringList{QStringLiteral("41:%1").arg(instanceId)});
    EXPECT_EQ(panes().selectedInstanceHosts(), QStringList{QStringLiteral("r%1").arg(instanceId)});
    ASSERT_EQ(panes().selectedInstances({job}).size(), 1);
    EXPECT_EQ(panes().selectedInstances({job}).first(), &job->subJobs[instanceId - 1]);
    EXPECT_THROW(panes().chooseInstance(std::shared_ptr<model::InstanceItem>()),
                 exception::AssertionFailureError);
}

TEST_F(FramePanesTest, ANewerJobReplacesEveryRowAndDropsTheOlderSelection) {
    QAbstractItemModelTester framesTester(framesProxy(), Fatal::Fatal);
    QAbstractItemModelTester instancesTester(instancesProxy(), Fatal::Fatal);
    const auto older = madeJob(51, 5, 2);
    const auto newer = madeJob(52, 3, 4);
    context_.setCurrentJob(older);
    panes().show(older);
    selectRow(frames_, 1);
    selectRow(instances_, 0);
    ASSERT_EQ(panes().selectedFrameItems().size(), 1);
    ASSERT_EQ(panes().selectedInstanceItems().size(), 1);

    context_.setCurrentJob(newer);
    panes().show(newer);
    EXPECT_EQ(distinct(column(framesProxy(), model::FrameColumn::kJob)), QSet<QString>{"52"});
    EXPECT_EQ(framesProxy()->rowCount(), 3);
    EXPECT_EQ(distinct(column(instancesProxy(), model::InstanceColumn::kJob)), QSet<QString>{"52"});
    EXPECT_EQ(instancesProxy()->rowCount(), 4);
    // Nothing of the older job stays selected, nor reaches the plug-ins.
    EXPECT_TRUE(panes().selectedFrameItems().isEmpty());
    EXPECT_TRUE(panes().selectedInstanceItems().isEmpty());
    EXPECT_TRUE(panes().selectedFrames({older, newer}).isEmpty());
    EXPECT_TRUE(panes().selectedInstances({older, newer}).isEmpty());
    // A job shown first for another window's rows: nothing is chosen while
    // the context has no job (the instance model is the process's).
    context::FarmContext fresh;
    ui::panes::FramePanes other(&fresh, {});
    Choices chosen(&other);
    other.chooseInstance(model::DataModelManager::instanceModel()->index(0, 0));
    EXPECT_EQ(chosen.instances, 0);
    EXPECT_FALSE(fresh.currentInstance());
}

TEST_F(FramePanesTest, ANewerRecordOfTheShownJobRefreshesItsRowsAndKeepsTheSelection) {
    QAbstractItemModelTester framesTester(framesProxy(), Fatal::Fatal);
    QAbstractItemModelTester instancesTester(instancesProxy(), Fatal::Fatal);
    const auto job = madeJob(61, 6, 3);
    context_.setCurrentJob(job);
    panes().show(job);
    selectRow(frames_, 1);
    selectRow(frames_, 4);
    selectRow(instances_, 2);
    const QStringList frameIds = panes().selectedFrameIds();
    const QStringList instanceIds = panes().selectedInstanceIds();
    ASSERT_EQ(frameIds.size(), 2);
    ASSERT_EQ(instanceIds.size(), 1);
    const QStringList orders = column(framesProxy(), model::FrameColumn::kOrder);
    const QList<model::FrameItem*> items = panes().selectedFrameItems();
    panes().chooseFrame(framesProxy()->index(1, 0));
    const auto chosenFrame = context_.currentFrame();
    ASSERT_TRUE(chosenFrame);

    Choices choices(&panes());
    QSignalSpy reloaded(&panes(), &ui::panes::FramePanes::instancesReloaded);
    QSignalSpy framesReset(framesProxy(), &QAbstractItemModel::modelReset);
    QSignalSpy instancesReset(instancesProxy(), &QAbstractItemModel::modelReset);
    QSignalSpy framesChanged(framesProxy(), &QAbstractItemModel::dataChanged);
    auto record = std::make_shared<type::VornJob>(*job);
    for (type::VornWork& work : record->agenda) {
        work.status = QStringLiteral("failed");
    }
    record->subJobs[2].host = QStringLiteral("moved");
    panes().follow(record);

    // Every row shows the newer values, in the same places and items.
    EXPECT_EQ(framesReset.count(), 0);
    EXPECT_EQ(instancesReset.count(), 0);
    EXPECT_GE(framesChanged.count(), 1);
    EXPECT_EQ(panes().selectedFrameItems(), items);
    EXPECT_EQ(chosenFrame->data(model::FrameColumn::kStatus).toString(), QStringLiteral("failed"));
    EXPECT_EQ(distinct(column(framesProxy(), model::FrameColumn::kStatus)),
              QSet<QString>{"failed"});
    EXPECT_EQ(column(framesProxy(), model::FrameColumn::kOrder), orders);
    EXPECT_EQ(panes().selectedInstanceHosts(), QStringList{"moved"});
    // The same rows are selected, quietly: no choice, no farm refresh.
    EXPECT_EQ(panes().selectedFrameIds(), frameIds);
    EXPECT_EQ(panes().selectedInstanceIds(), instanceIds);
    EXPECT_EQ(choices.frames, 0);
    EXPECT_EQ(choices.instances, 0);
    EXPECT_EQ(reloaded.count(), 0);
    // The records they point at are the newer record's.
    ASSERT_EQ(panes().selectedFrames({record}).size(), 2);
    EXPECT_EQ(panes().selectedFrames({record}).first()->status, QStringLiteral("failed"));

    // A refresh of the context's job is a reload again.
    panes().refreshInstances();
    EXPECT_EQ(reloaded.count(), 1);
}

TEST_F(FramePanesTest, AJobOfMoreWorkItemsThanRowsIsToldAboveTheTreeAndItsRowsStillAct) {
    // The frames tree in a box of its own, as the Frames dock has it.
    QWidget dock;
    auto* box = new QVBoxLayout(&dock);
    auto* tree = new QTreeView;
    box->addWidget(tree);
    auto* instanceTree = new QTreeView(&dock);
    auto* menu = new QMenu(tree);
    const auto frameModel = model::DataModelManager::frameModel();
    // The window's frame model is shared: its bound is given back however
    // the test ends.
    const std::shared_ptr<void> restore(nullptr, [frameModel, most = frameModel->mostRows()](
                                                     void*) { frameModel->setMostRows(most); });
    frameModel->setMostRows(5);
    {
        ui::panes::FramePanes panes(
            &context_, {tree, instanceTree, nullptr, nullptr, menu, new QMenu(instanceTree)});
        QAbstractItemModelTester framesTester(panes.framesProxy(), Fatal::Fatal);
        dock.resize(500, 400);
        dock.show();
        QLabel* note = panes.framesNote();
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(box->indexOf(note), 0);
        EXPECT_EQ(note->textFormat(), Qt::PlainText);
        EXPECT_TRUE(note->isHidden());

        const auto job = madeJob(71, 9, 1);
        context_.setCurrentJob(job);
        panes.show(job);
        EXPECT_EQ(panes.framesProxy()->rowCount(), 5);
        EXPECT_EQ(note->text(), QStringLiteral("Showing the first 5 of 9 work items"));
        EXPECT_TRUE(note->isVisibleTo(&dock));
        // Selected rows of those shown name their frames as before.
        tree->selectionModel()->select(panes.framesProxy()->index(4, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QStringList ids = panes.selectedFrameIds();
        ASSERT_EQ(ids.size(), 1);

        // The job grew: the same rows, the same selection, a new count.
        auto record = std::make_shared<type::VornJob>(*job);
        record->agenda << madeJob(71, 12, 0)->agenda.mid(9);
        panes.follow(record);
        EXPECT_EQ(panes.framesProxy()->rowCount(), 5);
        EXPECT_EQ(panes.selectedFrameIds(), ids);
        EXPECT_EQ(panes.selectedFrames({record}).size(), 1);
        EXPECT_EQ(note->text(), QStringLiteral("Showing the first 5 of 12 work items"));

        // A job the rows hold whole: no note.
        const auto small = madeJob(72, 3, 1);
        context_.setCurrentJob(small);
        panes.show(small);
        EXPECT_EQ(panes.framesProxy()->rowCount(), 3);
        EXPECT_TRUE(note->isHidden());
    }
}

TEST_F(FramePanesTest, PanesThatWentAwayGetNothingLate) {
    const auto job = madeJob(71, 4, 2);
    panes().show(job);
    // The trees go before the panes: the models' announcements and a show
    // reach panes without trees.
    delete frames_;
    delete instances_;
    frames_ = nullptr;
    instances_ = nullptr;
    panes().show(madeJob(72, 3, 1));
    panes().follow(madeJob(72, 2, 1));
    EXPECT_TRUE(panes().selectedFrameItems().isEmpty());
    EXPECT_TRUE(panes().selectedInstanceHosts().isEmpty());
    // The panes go: what another window's panes show reaches nobody else.
    panes_.reset();
    model::DataModelManager::updateFrames(madeJob(73, 2, 2));
    model::DataModelManager::updateInstances(madeJob(73, 2, 2));

    // The running instances: the farm is asked, the pane and its panel go
    // while the answer is on its way, and the answer reaches only the model.
    auto source = model::DataModelManager::runningInstanceModel();
    ASSERT_TRUE(spinUntil([&] { return !source->loading(); }, 15000));
    QSignalSpy loaded(source.get(), &model::RunningInstanceModel::loaded);
    running().refresh();
    ASSERT_TRUE(source->loading());
    running_.reset();
    delete panel_;
    panel_ = nullptr;
    ASSERT_TRUE(loaded.wait(15000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_GT(source->rowCount(), 0);
}

TEST_F(FramePanesTest, TheRunningInstancesSelectionNamesTheRecordsOfItsOwnRows) {
    auto source = model::DataModelManager::runningInstanceModel();
    ASSERT_TRUE(spinUntil([&] { return !source->loading(); }, 15000));
    QAbstractItemModelTester tester(running().panel()->runningInstancesModel(), Fatal::Fatal);
    QSignalSpy loaded(source.get(), &model::RunningInstanceModel::loaded);
    running().refresh();
    ASSERT_TRUE(loaded.wait(15000));
    auto* proxy = running().panel()->runningInstancesModel();
    ASSERT_GE(proxy->rowCount(), 2);
    QTreeView* list = running().panel()->runningInstancesList();

    // Nothing selected, no record.
    EXPECT_TRUE(running().selectedRecords().isEmpty());

    // One row: the record of that instance, on the worker the row shows,
    // with no job list at all; the same record at the next call.
    list->selectionModel()->select(proxy->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(running().selectedIds(), QStringList{QStringLiteral("%1:%2")
                                                       .arg(proxy->index(0, 0).data().toInt())
                                                       .arg(proxy->index(0, 1).data().toInt())});
    const QList<type::VornSubJob*> one = running().selectedRecords();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first()->id, proxy->index(0, 1).data().toInt());
    EXPECT_EQ(one.first()->host, proxy->index(0, 2).data().toString());
    EXPECT_EQ(running().selectedRecords(), one);

    // Every row: one record each, in the order of the selected rows, each
    // the farm's record of that instance.
    list->selectAll();
    const QModelIndexList rows = running().panel()->selectedIndexList();
    const QList<type::VornSubJob*> all = running().selectedRecords();
    ASSERT_EQ(all.size(), rows.size());
    ASSERT_EQ(all.size(), proxy->rowCount());
    for (int i = 0; i < rows.size(); ++i) {
        const int jobId = rows[i].sibling(rows[i].row(), 0).data().toInt();
        const int instanceId = rows[i].sibling(rows[i].row(), 1).data().toInt();
        SCOPED_TRACE(QStringLiteral("%1:%2").arg(jobId).arg(instanceId).toStdString());
        EXPECT_EQ(all[i]->id, instanceId);
        EXPECT_EQ(all[i]->host, rows[i].sibling(rows[i].row(), 2).data().toString());
        auto lock = sim().lock();
        const VnJob* farmJob = sim().state().findJob(jobId);
        ASSERT_NE(farmJob, nullptr);
        const VnSubjob* farmInstance = nullptr;
        for (int s = 0; s < farmJob->subjobs().length(); ++s) {
            const VnSubjob* sub = farmJob->subjobs().get(s);
            if (sub != nullptr && sub->id() == instanceId) {
                farmInstance = sub;
            }
        }
        ASSERT_NE(farmInstance, nullptr);
        const type::VornSubJob expected = ::util::vornSubJobFromVnSubJob(farmInstance);
        EXPECT_EQ(all[i]->status, expected.status);
        EXPECT_EQ(all[i]->allocations, expected.allocations);
        EXPECT_EQ(all[i]->timeStart, expected.timeStart);
    }

    // The rows read again (a reset clears the selection): the new rows give
    // their own records.
    loaded.clear();
    running().refresh();
    ASSERT_TRUE(loaded.wait(15000));
    EXPECT_TRUE(running().selectedRecords().isEmpty());
    ASSERT_GT(proxy->rowCount(), 0);
    list->selectionModel()->select(proxy->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QList<type::VornSubJob*> again = running().selectedRecords();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first()->id, proxy->index(0, 1).data().toInt());
}

TEST_F(FramePanesTest, InTheWindowALateAnswerOfAnOlderSelectionNeverReachesTheTrees) {
    auto& w = window();
    w.init();
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(spinUntil([&] { return !w.mainJobDock()->items().isEmpty(); }, 20000));
    std::vector<std::shared_ptr<type::VornJob>> jobs;
    for (const auto& item : w.mainJobDock()->items()) {
        if (auto job = std::dynamic_pointer_cast<type::VornJob>(item ? item->element() : nullptr)) {
            jobs.push_back(job);
        }
    }
    ASSERT_GE(jobs.size(), 2u);
    // Every job whose frames the model is given, as it is given.
    QStringList shown;
    QObject::connect(
        model::DataModelManager::me().get(), &model::DataModelManager::framesUpdated, &w, [&] {
            auto frames = model::DataModelManager::frameModel();
            shown << (frames->rowCount() > 0
                          ? frames->index(0, model::FrameColumn::kJob).data().toString()
                          : QStringLiteral("none"));
        });

    // The farm holds the first job's record (the job queries of the process
    // wait behind it, one at a time) while the second job is selected.
    holdJobRecords();
    w.jobSelected(jobs[0]);
    ASSERT_TRUE(spinUntil([&] { return heldRequests() >= 1; }, 15000));
    w.jobSelected(jobs[1]);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(",").toStdString();
    releaseJobRecords();
    const QString newest = QString::number(jobs[1]->id);
    ASSERT_TRUE(spinUntil(
        [&] {
            auto current = w.context()->currentJob();
            return current && current->id == jobs[1]->id && !shown.isEmpty();
        },
        15000));
    spinFor(100);
    // The newest job's frames only (a newer record of it may follow).
    EXPECT_FALSE(shown.contains(QString::number(jobs[0]->id))) << shown.join(",").toStdString();
    EXPECT_EQ(shown.last(), newest);
    EXPECT_EQ(distinct(column(w.framesFilterProxy(), model::FrameColumn::kJob)),
              QSet<QString>{newest});
    EXPECT_EQ(w.framesFilterProxy()->rowCount(), jobs[1]->agenda.size());
    EXPECT_EQ(w.instancesFilterProxy()->rowCount(), jobs[1]->subJobs.size());
}

}  // namespace

namespace {

// A host name of 100,000 characters with markup of its own, as a hostile
// farm may send one, and an ordinary one: the farm's workers take them in
// turn.
const QString kHugeHost = QStringLiteral("render<b>") + QString(100000 - 9, QLatin1Char('m'));
const QString kOrdinaryHost = QStringLiteral("render01");

// The tool tip a pause of the pointer over the cell shows (empty: none).
QString tipOver(QAbstractItemView* view, const QModelIndex& cell) {
    // A tip goes a moment after it is told to.
    QToolTip::hideText();
    EXPECT_TRUE(spinUntil([] { return !QToolTip::isVisible(); }, 3000));
    QWidget* viewport = view->viewport();
    const QPoint at = view->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What resizeColumnToContents() makes the column, `extra` pixels wider.
int wholeFit(QAbstractItemView* view, const QHeaderView* header, int column, int extra) {
    return std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column)) + extra;
}

// The room a header that stretches its last shown column gives that column
// beyond its fit (the rest of the view's width), else 0.
int stretchedRoom(const QHeaderView* header, int column) {
    int last = header->count() - 1;
    while (last > 0 && header->isSectionHidden(header->logicalIndex(last))) {
        --last;
    }
    if (!header->stretchLastSection() || header->visualIndex(column) != last) {
        return 0;
    }
    return header->viewport()->width() - header->sectionPosition(column);
}

// Whether the column's width is `fitted`, or the stretched rest beyond it.
bool fittedTo(const QHeaderView* header, int column, int fitted) {
    const int width = header->sectionSize(column);
    return width == fitted || (width > fitted && width <= stretchedRoom(header, column));
}

class HugeHostPanesTest : public FramePanesTest {
protected:
    void configure(FarmSimOptions& o) override {
        FramePanesTest::configure(o);
        o.state.names = {kHugeHost.toStdString(), kOrdinaryHost.toStdString()};
    }
};

// The frames and instances trees and the running instances' list fit a host
// name of any length no wider than the lists' bound, so that the columns
// beside it stay in sight, and show it whole, as written, in the cut
// cell's tool tip; every title stays whole, and every other column fits
// its texts whole as before.
TEST_F(HugeHostPanesTest, AHostOfAnyLengthLeavesEachColumnWithinTheBoundAndIsWholeInItsTip) {
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    auto job = madeJob(43, 3, 3);
    job->agenda[1].host = kHugeHost;
    job->subJobs[1].host = kHugeHost;
    job->agenda[2].host = kOrdinaryHost;
    job->subJobs[2].host = kOrdinaryHost;
    QAbstractItemModelTester framesTester(framesProxy(), Fatal::Fatal);
    QAbstractItemModelTester instancesTester(instancesProxy(), Fatal::Fatal);
    QAbstractItemModelTester runningTester(running().panel()->runningInstancesModel(),
                                           Fatal::Fatal);
    for (QTreeView* tree : {frames_, instances_}) {
        tree->resize(800, 300);
        tree->show();
    }
    context_.setCurrentJob(job);
    panes().show(job);
    auto source = model::DataModelManager::runningInstanceModel();
    ASSERT_TRUE(spinUntil([&] { return !source->loading(); }, 15000));
    QSignalSpy loaded(source.get(), &model::RunningInstanceModel::loaded);
    running().refresh();
    ASSERT_TRUE(loaded.wait(15000));
    const struct {
        const char* pane;
        QTreeView* tree;
        int host;
        int extra;  // the margin the pane fits its columns with
    } cases[] = {
        {"frames", frames_, model::FrameColumn::kHost, 20},
        {"instances", instances_, model::InstanceColumn::kHost, 0},
        {"running instances", running().panel()->runningInstancesList(), 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        QTreeView* tree = c.tree;
        const QHeaderView* header = tree->header();
        QAbstractItemModel* m = tree->model();
        QModelIndex cut;
        QModelIndex ordinary;
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex host = m->index(row, c.host);
            const QString text = host.data().toString();
            if (text.startsWith(kOrdinaryHost)) {
                ordinary = host;
            } else if (text.size() > 1000) {
                cut = host;
            }
        }
        ASSERT_TRUE(cut.isValid()) << "a row on the huge host";
        ASSERT_TRUE(ordinary.isValid()) << "a row on an ordinary host";
        EXPECT_GT(wholeFit(tree, header, c.host, c.extra), 10 * ui::widget::CutCells::kWidestFit)
            << "the huge name is wide";
        QApplication::processEvents();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) {
                continue;
            }
            const int width = header->sectionSize(column);
            const int title = header->sectionSizeHint(column);
            EXPECT_GE(width, title) << column << ": the title whole";
            if (column == c.host) {
                EXPECT_TRUE(fittedTo(header, column, ui::widget::CutCells::kWidestFit))
                    << width << ": cut at the bound";
            } else if (tree == frames_ && column == 0) {
                // The thumbnails' column is fitted again, without the
                // margin, as their pictures arrive.
                EXPECT_TRUE(fittedTo(header, 0, wholeFit(tree, header, 0, 0)) ||
                            fittedTo(header, 0, wholeFit(tree, header, 0, c.extra)))
                    << width;
            } else {
                // (The running instances' jobs take the names in turn too.)
                const int bound = std::max(ui::widget::CutCells::kWidestFit, title + c.extra);
                EXPECT_TRUE(fittedTo(header, column,
                                     std::min(wholeFit(tree, header, column, c.extra), bound)))
                    << column << ": " << width;
            }
        }
        // (Compared, not printed whole: the texts are of thousands of
        // characters.) The name as written, its whole length told.
        // (A worker past the last name has " (2)" after it.)
        const QString tip = tipOver(tree, cut);
        static const QRegularExpression told(QStringLiteral("\\((\\d+) characters\\)"));
        const QRegularExpressionMatch length = told.match(tip);
        EXPECT_TRUE(
            tip.startsWith(QStringLiteral("<p style=\"white-space:pre-wrap\">render&lt;b&gt;mmm")))
            << tip.left(80).toStdString();
        EXPECT_TRUE(length.hasMatch() && length.captured(1).toInt() >= kHugeHost.size())
            << tip.right(80).toStdString();
        EXPECT_LT(tip.size(), 2 * ui::kShownLineChars + 200) << "of a length laid out at once";
        EXPECT_FALSE(tip.contains(QStringLiteral("<b>"))) << "no markup of the farm's";
        EXPECT_EQ(tipOver(tree, ordinary), QString()) << "a name that fits has no tip";
        // A picture to look at, the cut cell in sight.
        tree->scrollTo(cut);
        const QString shot = QDir(vntest::screenshotFolder())
                                 .filePath(QStringLiteral("huge-host-%1.png")
                                               .arg(QString::fromLatin1(c.pane).replace(
                                                   QLatin1Char(' '), QLatin1Char('-'))));
        EXPECT_TRUE(tree->grab().save(shot)) << shot.toStdString();
    }
    QToolTip::hideText();

    // A job on ordinary hosts only: every column fits its texts whole.
    const auto plain = madeJob(44, 3, 3);
    plain->agenda[1].host = kOrdinaryHost;
    context_.setCurrentJob(plain);
    panes().show(plain);
    for (const auto& c : cases) {
        if (c.tree == frames_ || c.tree == instances_) {
            SCOPED_TRACE(c.pane);
            const QHeaderView* header = c.tree->header();
            const int whole = wholeFit(c.tree, header, c.host, c.extra);
            EXPECT_TRUE(fittedTo(header, c.host, whole)) << header->sectionSize(c.host);
            EXPECT_LT(whole, ui::widget::CutCells::kWidestFit);
        }
    }
}

// In the window, a layout chosen fits the frames and instances trees again
// within the same bound.
TEST_F(HugeHostPanesTest, InTheWindowALayoutFitsTheTreesWithinTheBound) {
    auto& w = window();
    w.init();
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(spinUntil([&] { return !w.mainJobDock()->items().isEmpty(); }, 20000));
    auto* instances = w.findChild<QTreeView*>(QStringLiteral("instancesTree"));
    auto* frames = w.findChild<QTreeView*>(QStringLiteral("framesTree"));
    ASSERT_NE(instances, nullptr);
    ASSERT_NE(frames, nullptr);
    QAbstractItemModelTester instancesTester(w.instancesFilterProxy(), Fatal::Fatal);
    const auto onHugeHost = [&] {
        const QAbstractItemModel* m = w.instancesFilterProxy();
        for (int row = 0; row < m->rowCount(); ++row) {
            if (m->index(row, model::InstanceColumn::kHost).data().toString().size() > 1000) {
                return true;
            }
        }
        return false;
    };
    // The first job with an instance on the huge host.
    for (const auto& item : w.mainJobDock()->items()) {
        auto job = std::dynamic_pointer_cast<type::VornJob>(item ? item->element() : nullptr);
        if (!job) {
            continue;
        }
        w.jobSelected(job);
        spinUntil(
            [&] {
                auto current = w.context()->currentJob();
                return current && current->id == job->id &&
                       w.instancesFilterProxy()->rowCount() > 0;
            },
            15000);
        if (onHugeHost()) {
            break;
        }
    }
    ASSERT_TRUE(onHugeHost());
    for (const QString& layout : {QStringLiteral("Wrangler"), QStringLiteral("Artist")}) {
        SCOPED_TRACE(layout.toStdString());
        w.applyLayout(QStringLiteral("Built-in"), layout);
        QApplication::processEvents();
        for (const QTreeView* tree : {frames, instances}) {
            const QHeaderView* header = tree->header();
            for (int column = 0; column < header->count(); ++column) {
                const int title = header->sectionSizeHint(column);
                const int width = header->sectionSize(column);
                EXPECT_TRUE(width <= std::max(ui::widget::CutCells::kWidestFit, title + 20) ||
                            width <= stretchedRoom(header, column))
                    << tree->objectName().toStdString() << " " << column << ": " << width;
            }
        }
    }
}

}  // namespace
