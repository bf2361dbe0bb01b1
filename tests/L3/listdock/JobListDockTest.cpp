// The job list dock against the simulated farm: full reload off the GUI
// thread, grouping and sorting, status buttons, search, pushed rows and
// removals keeping the selection, and the poll.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "ListDockTestSupport.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "farmsim/FarmSimRegistry.h"
#include "ui/widget/lists/JobListPoll.h"
#include "ui/widget/lists/LightToolButton.h"

using ui::widget::CustomModelViewDock;
using vntest::spinUntil;

namespace {

class JobListDockTest : public ListDockFarmTest {
protected:
    void SetUp() override {
        ListDockFarmTest::SetUp();
        CustomModelViewDock::setPollEnabled(false);
    }
    void TearDown() override {
        CustomModelViewDock::setPollEnabled(true);
        ui::widget::JobListPoll::setTiming(60000, -1, 30);
        ListDockFarmTest::TearDown();
    }
    // A job dock as the main window makes it, its models under the tester.
    std::unique_ptr<CustomModelViewDock> makeDock() {
        auto dock = std::make_unique<CustomModelViewDock>();
        dock->setBackgroundFetch(ui::listdock::jobBackgroundFetch());
        dock->init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
                   ui::listdock::jobFetchFunction(), ui::listdock::jobBackgroundFunction({}));
        testers_ = std::make_unique<vntest::DockModelTesters>(*dock);
        dock->setStatuses(2, {"pending", "running", "failed", "killed", "blocked", "complete"});
        return dock;
    }
    static bool loaded(CustomModelViewDock& dock) { return !dock.reloading(); }

    std::unique_ptr<vntest::DockModelTesters> testers_;
};

TEST_F(JobListDockTest, FullReloadRunsOffTheGuiThreadAndFillsTheTwelveColumns) {
    auto dock = makeDock();
    // The fetch is running: controls off, wait cursor up.
    EXPECT_TRUE(dock->reloading());
    EXPECT_FALSE(dock->treeView()->isEnabled());
    EXPECT_FALSE(dock->findChild<QToolButton*>(QStringLiteral("resetButton"))->isEnabled());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    EXPECT_TRUE(dock->treeView()->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QAbstractItemModel* view = dock->treeView()->model();
    ASSERT_EQ(view->columnCount(), 12);
    QStringList titles;
    for (int c = 0; c < 12; ++c)
        titles << view->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"ID", "Progress", "Status", "Name", "Priority", "User", "ETA",
                                   "Submitted", "Started", "Average", "Complete", "Slots"}));
    EXPECT_EQ(dock->items().size(), jobCount());
    EXPECT_EQ(view->rowCount(), jobCount());
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Jobs"));
    // Row texts as the job list shows them.
    const QModelIndex first = view->index(0, 0);
    const QModelIndex slotCell = view->index(0, 11);
    EXPECT_TRUE(slotCell.data().toString().contains(QLatin1Char('/')));
    EXPECT_TRUE(view->index(0, 1).data().toString().endsWith(QLatin1Char('%')));
    EXPECT_EQ(view->index(0, 9).data().toString(), QStringLiteral("--"));
    EXPECT_TRUE(first.data().canConvert<int>());
}

TEST_F(JobListDockTest, LevelsGroupAndSortingKeepsLevelsAndOrdersRows) {
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    QTreeView* tree = dock->treeView();
    dock->setLevelState({QStringLiteral("Status")});
    EXPECT_EQ(dock->levelState(), QStringList{QStringLiteral("Status")});
    QAbstractItemModel* view = tree->model();
    ASSERT_GT(view->rowCount(), 0);
    int leaves = 0;
    for (int r = 0; r < view->rowCount(); ++r) {
        const QModelIndex level = view->index(r, 0);
        EXPECT_TRUE(level.data().toString().contains(QStringLiteral(" (")));
        leaves += view->rowCount(level);
    }
    EXPECT_EQ(leaves, jobCount());

    tree->sortByColumn(0, Qt::DescendingOrder);
    const QModelIndex level = view->index(0, 0);
    int previous = INT_MAX;
    for (int r = 0; r < view->rowCount(level); ++r) {
        const int id = view->index(r, 0, level).data().toInt();
        EXPECT_LT(id, previous);
        previous = id;
    }
    // Two levels, then none: a flat list again.
    dock->setLevelState({QStringLiteral("Status"), QStringLiteral("User")});
    EXPECT_EQ(dock->groupingModel()->levelCount(), 2);
    dock->setLevelState({});
    EXPECT_EQ(dock->groupingModel()->levelCount(), 0);
    EXPECT_EQ(view->rowCount(), jobCount());
    EXPECT_FALSE(dock->findChild<QToolButton*>(QStringLiteral("clearLevelsButton"))
                     ->isVisibleTo(dock.get()));
    EXPECT_FALSE(dock->findChild<QToolButton*>(QStringLiteral("addPresetButton"))->isEnabled());
}

TEST_F(JobListDockTest, StatusButtonsAndSearchNarrowTheList) {
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    ASSERT_EQ(dock->statusButtons().size(), 6);
    QAbstractItemModel* view = dock->treeView()->model();
    QMap<QString, int> byStatus;
    for (const auto& item : dock->items())
        byStatus[item->data(2).toString()]++;
    const QString some = byStatus.firstKey();
    dock->statusButtons().value(some)->setChecked(true);
    EXPECT_EQ(view->rowCount(), byStatus.value(some));
    dock->statusButtons().value(some)->setChecked(false);
    EXPECT_EQ(view->rowCount(), jobCount());

    // The separator's blanks go; other blanks stay.
    const int id = dock->items().first()->data(0).toInt();
    dock->setFilter(QStringLiteral("id:==%1 ,  status:=%2")
                        .arg(id)
                        .arg(dock->items().first()->data(2).toString()));
    EXPECT_EQ(dock->filterProxy()->filterRegExp().pattern(),
              QStringLiteral("id:==%1,status:=%2")
                  .arg(id)
                  .arg(dock->items().first()->data(2).toString()));
    EXPECT_EQ(view->rowCount(), 1);
    dock->setFilter(QString());
    EXPECT_EQ(view->rowCount(), jobCount());
}

TEST_F(JobListDockTest, PushedRowsChangeInPlaceAndRemovalsKeepTheOtherSelection) {
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    dock->setLevelState({QStringLiteral("Status")});
    QTreeView* tree = dock->treeView();
    tree->expandAll();
    auto items = dock->items();
    ASSERT_GE(items.size(), 3);
    dock->setSelection({items.at(0), items.at(1), items.at(2)});
    ASSERT_EQ(dock->selectedItems().size(), 3);

    // A pushed change of the first job's priority, same status group.
    auto job = std::make_shared<type::VornJob>(
        *std::dynamic_pointer_cast<type::VornJob>(items.at(0)->element()));
    job->priority = 99;
    QMap<QVariant, type::VornItemData> rows;
    rows.insert(job->id, util::jobItemData(job));
    dock->updateData(rows);
    EXPECT_EQ(dock->selectedItems().size(), 3);
    const QModelIndex found = dock->groupingModel()->findIndex(0, job->id);
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.sibling(found.row(), 4).data().toInt(), 99);
    EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0)));

    // Removing two selected rows leaves the third selected.
    dock->removeItems({items.at(0)->data(0), items.at(1)->data(0)});
    const auto left = dock->selectedItems();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()->data(0), items.at(2)->data(0));
    EXPECT_EQ(dock->items().size(), jobCount() - 2);
    dock->removeItems({});
}

TEST_F(JobListDockTest, SelectionCallbackSeesTheCurrentItemAndColumnFunctionsRun) {
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    QVector<QVariant> told;
    dock->setSelectionCallback([&](const QVector<std::shared_ptr<type::VornItem>>& items) {
        for (const auto& i : items)
            told << i->data(0);
    });
    int averageRuns = 0;
    QMap<int, CustomModelViewDock::ColumnFunction> functions;
    functions.insert(9, [&](const type::VornItemData& row) {
        ++averageRuns;
        return ui::listdock::averageColumnFunction()(row);
    });
    dock->setColumnFunctions(functions);
    const auto items = dock->items();
    dock->setSelection({items.at(1)});
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last(), items.at(1)->data(0));
    EXPECT_GE(averageRuns, 1);
    // Collapsing a group clears the selection and the current index.
    dock->setLevelState({QStringLiteral("Status")});
    dock->treeView()->expandAll();
    dock->setSelection({items.at(1)});
    ASSERT_EQ(dock->selectedItems().size(), 1);
    dock->treeView()->collapse(dock->treeView()->currentIndex().parent());
    EXPECT_TRUE(dock->selectedItems().isEmpty());
    EXPECT_FALSE(dock->treeView()->currentIndex().isValid());
}

TEST_F(JobListDockTest, ANewerReloadSupersedesAnOlderOneAndAClosedDockGetsNothing) {
    auto dock = makeDock();
    dock->resetModels();
    dock->resetModels();
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dock->items().size(), jobCount());
    // Gone while its fetch runs: no late rows, no cursor left behind.
    auto closing = makeDock();
    closing.reset();
    vntest::spinFor(300);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(JobListDockTest, ALongListIsAppliedInSlicesWithTheControlsOffUntilTheLast) {
    CustomModelViewDock::setReloadSliceRows(5);
    auto dock = makeDock();
    QVector<int> seen;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (dock->reloading())
            seen << dock->items().size();
    });
    probe.start(0);
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    probe.stop();
    CustomModelViewDock::setReloadSliceRows(4000);
    EXPECT_EQ(dock->items().size(), jobCount());
    // The list grew while the reload was still outstanding.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int n) { return n > 0; }));
    EXPECT_TRUE(dock->treeView()->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(JobListDockTest, ThePollAppliesAJobChangedOnTheFarm) {
    CustomModelViewDock::setPollEnabled(true);
    ui::widget::JobListPoll::setTiming(200, 0, 0);
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    const int id = firstJobId();
    // The farm's clock is in whole seconds: change the job in a later one.
    vntest::spinFor(1100);
    changeJob(id, 77);
    EXPECT_TRUE(spinUntil(
        [&] {
            const QModelIndex i = dock->groupingModel()->findIndex(0, id);
            return i.isValid() && i.sibling(i.row(), 4).data().toInt() == 77;
        },
        8000));
}

TEST_F(JobListDockTest, PollingListsLeaveTheSharedPoolToTheRestOfTheProgram) {
    // The shared pool has a thread per core: two cores here.
    QThreadPool* shared = QThreadPool::globalInstance();
    const int threads = shared->maxThreadCount();
    shared->setMaxThreadCount(2);
    CustomModelViewDock::setPollEnabled(true);
    ui::widget::JobListPoll::setTiming(60000, 0, 30);
    auto first = makeDock();
    auto second = makeDock();
    ASSERT_TRUE(spinUntil([&] { return loaded(*first) && loaded(*second); }, 10000));
    // Both polls sleep between their looks; work for the pool still runs.
    QFuture<int> work = QtConcurrent::run(shared, [] { return 7; });
    const bool ran = spinUntil([&] { return work.isFinished(); }, 5000);
    first.reset();
    second.reset();
    shared->setMaxThreadCount(threads);
    ASSERT_TRUE(ran) << "the polls hold every thread of the shared pool";
    EXPECT_EQ(work.result(), 7);
}

TEST_F(JobListDockTest, AFailedPollKeepsItsWindowAndADockGoingMidSleepEndsQuickly) {
    CustomModelViewDock::setPollEnabled(true);
    ui::widget::JobListPoll::setTiming(100, 0, 0);
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    using ui::widget::JobListPoll;
    const int failed = JobListPoll::failedLooks();
    QSignalSpy told(dock.get(), &CustomModelViewDock::pollFailed);
    farmGone();
    // The looks are one after another: once one failed, every later one
    // started with the farm gone (one in flight at the stop may still have
    // moved the window).
    ASSERT_TRUE(spinUntil([&] { return JobListPoll::failedLooks() > failed; }, 10000));
    const int start = dock->lastCheck();
    ASSERT_TRUE(spinUntil([&] { return JobListPoll::failedLooks() >= failed + 4; }, 10000));
    EXPECT_EQ(dock->lastCheck(), start) << "a failed look moved the window";
    // Each failed look is told (the window watches the supervisor then).
    EXPECT_TRUE(spinUntil([&] { return told.count() >= 4; }));

    dock.reset();

    // A dock whose poll sleeps for a minute ends without waiting for it.
    JobListPoll::setTiming(60000, 0, 30);
    auto sleeping = makeDock();
    vntest::spinFor(300);  // its first look, then the sleep
    QElapsedTimer clock;
    clock.start();
    sleeping.reset();
    EXPECT_LT(clock.elapsed(), 10000) << "the dock waited for its poll's sleep";
}

// The farm holds the job queries that reach it at this gate until the test
// opens it, or for 4 s at most (the client gives up after 5 s).
struct FarmGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
};
FarmGate& gate() {
    static FarmGate g;
    return g;
}
void setGate(bool open) {
    {
        std::lock_guard<std::mutex> lock(gate().mutex);
        gate().open = open;
    }
    gate().opened.notify_all();
}
constexpr int kJobInfoTag = 100;
void heldJobInfo(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    {
        std::unique_lock<std::mutex> lock(gate().mutex);
        gate().opened.wait_for(lock, std::chrono::seconds(4), [] { return gate().open; });
    }
    FarmSimRegistry::find(kJobInfoTag, peer.side)(sim, request, reply, peer);
}

// A job list closed while its poll waits for a farm that does not answer
// goes at once (a dock closed, a layout changed, the program quitting held
// the window until the farm answered or the client gave up), and the poll's
// late answer reaches nobody.
TEST_F(JobListDockTest, ClosingAListWhileItsPollWaitsForTheFarmGoesAtOnce) {
    using ui::widget::JobListPoll;
    CustomModelViewDock::setPollEnabled(true);
    JobListPoll::setTiming(100, 0, 0);
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return loaded(*dock); }, 10000));
    QSignalSpy polled(dock.get(), &CustomModelViewDock::polled);
    ASSERT_TRUE(spinUntil([&] { return polled.count() > 0; }, 10000));
    setGate(false);
    constexpr int kBothSides = FarmSimPeer::kSupervisor | FarmSimPeer::kSubSupervisor;
    sim().handle(kJobInfoTag, heldJobInfo, kBothSides);
    // A look begun now is held at the gate (its query reached the farm).
    const int asked = sim().served(kJobInfoTag);
    const int begun = JobListPoll::looksBegun();
    const bool held = spinUntil(
        [&] { return JobListPoll::looksBegun() > begun && sim().served(kJobInfoTag) > asked; },
        10000);
    vntest::spinFor(QRandomGenerator::global()->bounded(100));
    QElapsedTimer clock;
    clock.start();
    testers_.reset();
    dock.reset();
    const qint64 closing = clock.elapsed();
    setGate(true);
    sim().handle(kJobInfoTag, nullptr, kBothSides);
    ASSERT_TRUE(held) << "the poll's look never reached the farm";
    // The client gives up on the held look after about a second here.
    EXPECT_LT(closing, 300) << "closing the list waited for its poll's farm call";
    EXPECT_TRUE(JobListPoll::waitForClosed(15000)) << "the poll never ended";
    vntest::spinFor(50);  // what it may have queued is delivered, to nobody
}

}  // namespace
