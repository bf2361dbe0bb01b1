// What a user's clicks on a job list choose: the panes follow the row
// clicked last (the current row), whichever way a Shift+click extends the
// selection and whether the list is grouped; and the selected jobs are
// handed on in the order the user chose them, however the rows move
// afterwards (the entries that act on "the first selected job" read that
// order).

#include <QElapsedTimer>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <random>
#include <vector>

#include "ListDockTestSupport.h"
#include "TimedCases.h"
#include "context/JobStore.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"

using ui::widget::CustomModelViewDock;
using util::JobColumn;
using vntest::spinUntil;

namespace {

// Jobs 1001-1010: the odd ones "running", the even ones "pending"; the
// priority puts them in id order.
std::shared_ptr<type::VornJob> job(int id, int priority) {
    auto j = std::make_shared<type::VornJob>();
    j->id = id;
    j->pgrp = id;
    j->name = QStringLiteral("job%1").arg(id);
    j->status = id % 2 != 0 ? QStringLiteral("running") : QStringLiteral("pending");
    j->user = QStringLiteral("ann");
    j->priority = priority;
    j->todo = 10;
    j->todoTally.total = 10;
    return j;
}

// The middle of a timed case's rounds, in nanoseconds.
double medianOf(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return double(v[v.size() / 2]);
}

class ClickedRowDockTest : public ::testing::Test {
protected:
    void SetUp() override {
        vntest::installMemoryDockStore();
        vntest::installTestLevels();
        CustomModelViewDock::setPollEnabled(false);
        dock_ = vntest::shownStoreJobDock(store_, testers_, 700);
        CustomModelViewDock::Rows rows;
        for (int id = 1001; id <= 1010; ++id) {
            rows.insert(QVariant(id), util::jobItemData(job(id, id)));
        }
        store_.applyUpdates(rows);
        dock_->setSelectionCallback([this](const QVector<std::shared_ptr<type::VornItem>>& items) {
            for (const auto& item : items) {
                told_ << item->data(0).toInt();
            }
        });
    }
    void TearDown() override {
        testers_.reset();
        dock_.reset();
        CustomModelViewDock::setPollEnabled(true);
    }

    // `jobs` jobs in a flat list, every one chosen (a click, then Ctrl+A),
    // the models' testers gone (they would weigh on what is timed); a job's
    // priority counts down with its id, or up.
    void chooseAllOf(int jobs, bool countingDown) {
        testers_.reset();
        CustomModelViewDock::Rows rows;
        for (int id = 1; id <= jobs; ++id) {
            rows.insert(QVariant(id), util::jobItemData(job(id, countingDown ? jobs - id : id)));
        }
        store_.applyUpdates(rows);
        showGrouped(false);
        QTreeView* view = dock_->treeView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(jobs / 2));
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    }
    void showGrouped(bool grouped) {
        dock_->setLevelState(grouped ? QStringList{QStringLiteral("Status")} : QStringList());
        dock_->treeView()->sortByColumn(JobColumn::kPriority, Qt::AscendingOrder);
        dock_->treeView()->expandAll();
    }
    QPoint pointOf(int id) const {
        QTreeView* view = dock_->treeView();
        const QModelIndex shown = dock_->shownIndexOfId(id);
        EXPECT_TRUE(shown.isValid()) << "job " << id << " is not shown";
        view->scrollTo(shown);
        return view->visualRect(shown).center();
    }
    void click(int id, Qt::KeyboardModifiers held = Qt::NoModifier) {
        QTest::mouseClick(dock_->treeView()->viewport(), Qt::LeftButton, held, pointOf(id));
    }
    QList<int> selectedIds() const {
        QList<int> ids;
        for (const auto& item : dock_->selectedItems()) {
            ids << item->data(0).toInt();
        }
        return ids;
    }

    context::JobStore store_;
    std::unique_ptr<CustomModelViewDock> dock_;
    std::unique_ptr<vntest::DockModelTesters> testers_;
    QList<int> told_;  // every job the panes were handed, in order
};

struct ClickCase {
    const char* name;
    bool grouped;
    int first;  // clicked
    int last;   // then clicked with `held`
    Qt::KeyboardModifiers held;
    int selected;  // how many jobs are selected then
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.name;
}

class ClickedRowCases : public ClickedRowDockTest,
                        public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickedRowCases, ThePanesFollowTheRowClickedLast) {
    const ClickCase& c = GetParam();
    showGrouped(c.grouped);
    click(c.first);
    ASSERT_FALSE(told_.isEmpty());
    ASSERT_EQ(told_.last(), c.first);
    told_.clear();
    click(c.last, c.held);
    EXPECT_EQ(dock_->currentRowId().toInt(), c.last);
    EXPECT_EQ(selectedIds().size(), c.selected);
    // The panes were handed the clicked job, and no other on the way.
    EXPECT_EQ(told_, QList<int>{c.last});
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickedRowCases,
    ::testing::Values(ClickCase{"ShiftDownwards", false, 1003, 1007, Qt::ShiftModifier, 5},
                      ClickCase{"ShiftUpwards", false, 1007, 1003, Qt::ShiftModifier, 5},
                      ClickCase{"ControlDownwards", false, 1003, 1007, Qt::ControlModifier, 2},
                      // Among the running jobs of a grouped list.
                      ClickCase{"GroupedShiftDownwards", true, 1003, 1009, Qt::ShiftModifier, 4},
                      ClickCase{"GroupedShiftUpwards", true, 1009, 1001, Qt::ShiftModifier, 5}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// Shift+Down from the keyboard extends the selection to the row the
// cursor moved to, which the panes then show.
TEST_F(ClickedRowDockTest, ShiftDownFromTheKeyboardHandsOnTheRowTheCursorReached) {
    showGrouped(false);
    click(1004);
    told_.clear();
    QTest::keyClick(dock_->treeView(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(dock_->treeView(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selectedIds().size(), 3);
    EXPECT_EQ(told_, (QList<int>{1005, 1006}));
}

// The jobs a user picked in turn (across the groups of the list) keep that
// order while the farm moves rows about: the order a view's selection model
// gives after any move is that of the rows' places in their groups.
TEST_F(ClickedRowDockTest, TheSelectedJobsKeepTheOrderTheyWereChosenInWhileRowsMove) {
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "flat");
        showGrouped(grouped);
        click(1006);
        click(1003, Qt::ControlModifier);
        click(1009, Qt::ControlModifier);
        click(1001, Qt::ControlModifier);
        ASSERT_EQ(selectedIds(), (QList<int>{1006, 1003, 1009, 1001}));
        // An unselected job moves to the top, a selected one to the end.
        store_.applyUpdates({{QVariant(1008), util::jobItemData(job(1008, 1))}});
        store_.applyUpdates({{QVariant(1006), util::jobItemData(job(1006, 2000))}});
        EXPECT_EQ(selectedIds(), (QList<int>{1006, 1003, 1009, 1001}));
        // A range from its anchor: the anchor first, then the rest of the
        // range as the list shows it now.
        click(1007);
        click(1003, Qt::ShiftModifier);
        store_.applyUpdates({{QVariant(1005), util::jobItemData(job(1005, 3000))}});
        const QList<int> range = selectedIds();
        ASSERT_FALSE(range.isEmpty());
        EXPECT_EQ(range.first(), 1007);
        EXPECT_EQ(range.last(), 1005) << "the range's rows in the list's order";
        if (!grouped) {
            // Rows chosen at once (Ctrl+A) follow the list's order as it
            // moves, as a copy of their ids shows them.
            QTest::keyClick(dock_->treeView(), Qt::Key_A, Qt::ControlModifier);
            store_.applyUpdates({{QVariant(1002), util::jobItemData(job(1002, 2))}});
            store_.applyUpdates({{QVariant(1010), util::jobItemData(job(1010, 0))}});
            const QList<int> all = selectedIds();
            ASSERT_EQ(all.size(), 10);
            EXPECT_EQ(all.mid(0, 3), (QList<int>{1010, 1008, 1002}));
            QTest::keyClick(dock_->treeView(), Qt::Key_A, Qt::ControlModifier);
            store_.applyUpdates({{QVariant(1008), util::jobItemData(job(1008, 5000))}});
            EXPECT_EQ(selectedIds().last(), 1008);
        }
        // Deselected jobs leave the order; a job chosen again joins at its end.
        click(1003, Qt::ControlModifier);
        click(1003, Qt::ControlModifier);
        EXPECT_EQ(selectedIds().last(), 1003);
        // Back to where each job started, for the other list.
        CustomModelViewDock::Rows rows;
        for (int id = 1001; id <= 1010; ++id) {
            rows.insert(QVariant(id), util::jobItemData(job(id, id)));
        }
        store_.applyUpdates(rows);
        dock_->treeView()->clearSelection();
    }
}

// A chosen job the farm let go leaves the list without a current row; the
// list taking the keyboard focus afterwards (the user switches to another
// tabbed list, tabs through the window, closes a dialog) makes its first
// row current, which is nobody's choice: the panes are handed no job.
TEST_F(ClickedRowDockTest, FocusAfterTheChosenJobLeftTheFarmHandsOnNoJob) {
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "flat");
        showGrouped(grouped);
        click(1005);
        ASSERT_EQ(told_.last(), 1005);
        told_.clear();
        store_.applyRemovals({QVariant(1005)});
        for (const Qt::FocusReason reason :
             {Qt::TabFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
            QFocusEvent out(QEvent::FocusOut, reason);
            QCoreApplication::sendEvent(dock_->treeView(), &out);
            QFocusEvent in(QEvent::FocusIn, reason);
            QCoreApplication::sendEvent(dock_->treeView(), &in);
        }
        EXPECT_EQ(told_, QList<int>{});
        // A row the user moves to from the keyboard is a choice again.
        QTest::keyClick(dock_->treeView(), Qt::Key_Down);
        EXPECT_EQ(told_.size(), 1);
        store_.applyUpdates({{QVariant(1005), util::jobItemData(job(1005, 1005))}});
        dock_->treeView()->clearSelection();
        told_.clear();
    }
}

// A column worked out from the clicked row goes into the store after what
// waited for it (a removal the feed's pacer held back): the value of a job
// removed meanwhile does not bring it back, a row with only that cell and no
// record, while a job still held takes it.
TEST_F(ClickedRowDockTest, AColumnWorkedOutForAJobRemovedMeanwhileDoesNotBringItBack) {
    QMap<int, CustomModelViewDock::ColumnFunction> functions;
    functions.insert(JobColumn::kAverage, [](const type::VornItemData&) {
        return QVariant(QStringLiteral("worked out"));
    });
    dock_->setColumnFunctions(functions);
    QVariant removing;
    QObject::connect(&store_, &context::RowStore::aboutToApply, dock_.get(), [&] {
        if (removing.isValid()) {
            const QVariant id = removing;
            removing = QVariant();
            store_.applyRemovals({id});
        }
    });
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "flat");
        showGrouped(grouped);
        const int gone = grouped ? 1007 : 1005;
        removing = gone;
        click(gone);
        EXPECT_FALSE(removing.isValid()) << "the removal went in";
        EXPECT_FALSE(store_.contains(gone));
        EXPECT_FALSE(dock_->shownIndexOfId(gone).isValid());
        click(1003);
        ASSERT_TRUE(store_.contains(1003));
        EXPECT_EQ(store_.row(1003)->values.value(JobColumn::kAverage).toString(),
                  QStringLiteral("worked out"));
        ASSERT_TRUE(store_.row(1003)->element) << "its record kept";
    }
}

// Ctrl+A over 100,000 jobs, reading their records for a right click's
// menu, and the click that chooses one of them after it, each cost about
// what sorting 100,000 numbers costs, timed in turns in this run: noting
// every chosen row's rank one by one (on the selection's change, then once
// more to rank them together) held the window over half a second, and the
// menu read the records through an item made for every row, each row's
// place in the list a list of its own. The rows are still handed on as the
// list shows them, and the clicked job alone after the click.
TEST_F(ClickedRowDockTest, ChoosingEveryRowOfAHugeListAndThenOneCostsAboutASort) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timed against std::sort only in an optimised, uninstrumented build";
#endif
    // The models' testers are the other cases'; here they would time
    // themselves.
    testers_.reset();
    constexpr int kJobs = 100000;
    CustomModelViewDock::Rows rows;
    for (int id = 1; id <= kJobs; ++id) {
        rows.insert(QVariant(id), util::jobItemData(job(id, id)));
    }
    store_.applyUpdates(rows);
    showGrouped(false);
    ASSERT_EQ(dock_->treeView()->model()->rowCount(), kJobs);
    std::mt19937_64 random(11);
    auto sortOnce = [&random] {
        std::vector<std::uint64_t> numbers(kJobs);
        for (auto& n : numbers) {
            n = random();
        }
        QElapsedTimer clock;
        clock.start();
        std::sort(numbers.begin(), numbers.end());
        return clock.nsecsElapsed();
    };
    std::vector<qint64> all;
    std::vector<qint64> one;
    std::vector<qint64> sorts;
    std::vector<qint64> read;
    QTreeView* view = dock_->treeView();
    const QPoint first = view->visualRect(view->model()->index(0, 0)).center();
    for (int round = 0; round < 5; ++round) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first);
        sorts.push_back(sortOnce());
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        all.push_back(clock.nsecsElapsed());
        ASSERT_EQ(view->selectionModel()->selectedRows().size(), kJobs);
        if (round == 0) {
            const QList<int> chosen = selectedIds();
            ASSERT_EQ(chosen.size(), kJobs);
            EXPECT_EQ(chosen.mid(0, 3), (QList<int>{1, 2, 3})) << "as the list shows them";
        }
        // What a right click reads: the chosen jobs' records.
        clock.restart();
        const int records = dock_->selectedRecords().size();
        read.push_back(clock.nsecsElapsed());
        ASSERT_EQ(records, kJobs);
        sorts.push_back(sortOnce());
        clock.restart();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first);
        one.push_back(clock.nsecsElapsed());
        ASSERT_EQ(selectedIds(), QList<int>{1});
    }
    const double sort = std::max(1.0, medianOf(sorts));
    EXPECT_LE(medianOf(all) / sort, 8.0)
        << "Ctrl+A " << medianOf(all) / 1e6 << " ms, a sort " << sort / 1e6 << " ms";
    EXPECT_LE(medianOf(one) / sort, 1.5)
        << "the click " << medianOf(one) / 1e6 << " ms, a sort " << sort / 1e6 << " ms";
    EXPECT_LE(medianOf(read) / sort, 6.0)
        << "the records " << medianOf(read) / 1e6 << " ms, a sort " << sort / 1e6 << " ms";
}

// The items handed on for 100,000 chosen jobs (what the window's and the
// plug-ins' older callers read) cost a few times what reading the chosen
// rows' records costs, timed in turns in this run: made one after another,
// each from its row's values apart in memory, they cost seven times as much
// and more. They come in the order of the records, each with its row's
// values.
TEST_F(ClickedRowDockTest, TheItemsOfAHugeSelectionCostAFewTimesItsRecords) {
    // The items are made in up to four parts at once: on fewer processors
    // than that the time is close to making them one after another, which
    // is what the bound is there to catch.
    if (const char* why = vntest::whyNotTimed(4)) {
        GTEST_SKIP() << why;
    }
    constexpr int kJobs = 100000;
    chooseAllOf(kJobs, true);
    std::vector<qint64> items;
    std::vector<qint64> records;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        const QVector<std::shared_ptr<type::VornElement>> read = dock_->selectedRecords();
        records.push_back(clock.nsecsElapsed());
        clock.restart();
        const QVector<std::shared_ptr<type::VornItem>> made = dock_->selectedItems();
        items.push_back(clock.nsecsElapsed());
        ASSERT_EQ(made.size(), kJobs);
        ASSERT_EQ(read.size(), kJobs);
        if (round == 0) {
            for (int i : {0, 1, kJobs / 2, kJobs - 1}) {
                SCOPED_TRACE(i);
                ASSERT_TRUE(made.at(i));
                EXPECT_EQ(made.at(i)->element(), read.at(i));
                EXPECT_EQ(made.at(i)->data(0), store_.row(made.at(i)->data(0))->values.value(0));
                EXPECT_EQ(made.at(i)->data(JobColumn::kName).toString(),
                          QStringLiteral("job%1").arg(made.at(i)->data(0).toInt()));
            }
        }
    }
    std::sort(items.begin(), items.end());
    std::sort(records.begin(), records.end());
    const double ratio = double(items[2]) / double(std::max<qint64>(records[2], 1));
    EXPECT_LE(ratio, 4.5) << "the items " << items[2] / 1000 << " us, the records "
                          << records[2] / 1000 << " us";
}

// A click on a job (its id) or on a group's row (its status), with the keys
// held; kEveryRow is Ctrl+A.
struct Pick {
    int job;
    const char* group;
    Qt::KeyboardModifiers held;
};
constexpr int kEveryRow = -1;

struct FirstCase {
    const char* name;
    bool grouped;
    std::vector<Pick> picks;
    int first;   // the job the panes are to show; 0 for none
    int groups;  // group rows chosen
};

void PrintTo(const FirstCase& c, std::ostream* out) {
    *out << c.name;
}

class FirstSelectedCases : public ClickedRowDockTest,
                           public ::testing::WithParamInterface<FirstCase> {
protected:
    // The same jobs through the models' chain: a dock of no store, whose
    // own fetch brings them.
    void showThroughTheChain() {
        testers_.reset();
        dock_ = std::make_unique<CustomModelViewDock>();
        dock_->init(
            QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
            [] {
                CustomModelViewDock::Rows rows;
                for (int id = 1001; id <= 1010; ++id) {
                    rows.insert(QVariant(id), util::jobItemData(job(id, id)));
                }
                return rows;
            },
            CustomModelViewDock::BackgroundFunction());
        ASSERT_TRUE(spinUntil([this] { return !dock_->reloading(); }));
        testers_ = std::make_unique<vntest::DockModelTesters>(*dock_);
        dock_->resize(900, 700);
        dock_->show();
    }
    void clickGroup(const char* status, Qt::KeyboardModifiers held) {
        QTreeView* view = dock_->treeView();
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex group = model->index(row, 0);
            if (group.data().toString().startsWith(QLatin1String(status))) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, held,
                                  view->visualRect(group).center());
                return;
            }
        }
        ADD_FAILURE() << "no group " << status;
    }
};

// The job the panes show for a selection, and the rows a reset of the list
// chooses again, are read without an item made for every selected row:
// they are the first of the selected items and the ids of those that are
// jobs, in the order the rows were chosen, a group's row (which holds no
// job, and goes after the jobs) included.
TEST_P(FirstSelectedCases, AreTheFirstOfTheSelectedItemsAndTheirIds) {
    const FirstCase& c = GetParam();
    for (const bool engine : {true, false}) {
        SCOPED_TRACE(engine ? "list engine" : "models' chain");
        if (!engine) {
            showThroughTheChain();
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_EQ(dock_->usesListEngine(), engine);
        showGrouped(c.grouped);
        for (const Pick& pick : c.picks) {
            if (pick.job == kEveryRow) {
                QTest::keyClick(dock_->treeView(), Qt::Key_A, Qt::ControlModifier);
            } else if (pick.group != nullptr) {
                clickGroup(pick.group, pick.held);
            } else {
                click(pick.job, pick.held);
            }
        }
        const QVector<std::shared_ptr<type::VornItem>> items = dock_->selectedItems();
        ASSERT_EQ(items.isEmpty(), c.picks.empty());
        const std::shared_ptr<type::VornElement> first = dock_->firstSelectedRecord();
        EXPECT_EQ(first, items.isEmpty() ? nullptr : items.first()->element());
        const auto shown = std::dynamic_pointer_cast<type::VornJob>(first);
        EXPECT_EQ(shown ? shown->id : 0, c.first);
        QList<int> jobs;
        int groups = 0;
        for (const auto& item : items) {
            if (item->isLevel()) {
                ++groups;
            } else {
                jobs << item->data(0).toInt();
            }
        }
        EXPECT_EQ(groups, c.groups);
        QList<int> ids;
        for (const QVariant& id : dock_->selectedIds()) {
            ids << id.toInt();
        }
        EXPECT_EQ(ids, jobs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Selections, FirstSelectedCases,
    ::testing::Values(
        FirstCase{"Nothing", false, {}, 0, 0},
        FirstCase{"ChosenInTurn",
                  false,
                  {{1006, nullptr, Qt::NoModifier},
                   {1003, nullptr, Qt::ControlModifier},
                   {1009, nullptr, Qt::ControlModifier}},
                  1006,
                  0},
        FirstCase{"RangeUpwards",
                  false,
                  {{1007, nullptr, Qt::NoModifier}, {1003, nullptr, Qt::ShiftModifier}},
                  1007,
                  0},
        FirstCase{"ChosenAgainAfterLettingGo",
                  false,
                  {{1003, nullptr, Qt::NoModifier},
                   {1005, nullptr, Qt::ControlModifier},
                   {1003, nullptr, Qt::ControlModifier},
                   {1003, nullptr, Qt::ControlModifier}},
                  1005,
                  0},
        FirstCase{"EveryRow",
                  false,
                  {{1004, nullptr, Qt::NoModifier}, {kEveryRow, nullptr, Qt::NoModifier}},
                  1001,
                  0},
        FirstCase{"AGroupAlone", true, {{0, "pending", Qt::NoModifier}}, 0, 1},
        FirstCase{"AJobAfterAGroup",
                  true,
                  {{0, "running", Qt::NoModifier}, {1004, nullptr, Qt::ControlModifier}},
                  1004,
                  1},
        FirstCase{"EveryRowGrouped",
                  true,
                  {{1006, nullptr, Qt::NoModifier}, {kEveryRow, nullptr, Qt::NoModifier}},
                  1002,
                  2}),
    [](const ::testing::TestParamInfo<FirstCase>& info) { return std::string(info.param.name); });

// Of 100,000 chosen jobs, the first job's record (what the panes show) and
// the ids (what a reset of the list chooses again) cost no more than
// reading the chosen jobs' records, timed in turns in this run: both were
// read through an item made for every chosen row, twice as long as the
// records and more.
TEST_F(ClickedRowDockTest, TheFirstRecordAndTheIdsOfAHugeSelectionCostNoMoreThanItsRecords) {
    // The items are made in up to four parts at once: what is timed here
    // against them is the same on any number of processors.
    if (const char* why = vntest::whyNotTimed(4)) {
        GTEST_SKIP() << why;
    }
    constexpr int kJobs = 100000;
    chooseAllOf(kJobs, false);
    // One job let go and chosen again: it holds a rank of its own, the
    // others the rank of the rows chosen together.
    click(kJobs / 2, Qt::ControlModifier);
    click(kJobs / 2, Qt::ControlModifier);
    std::vector<qint64> records;
    std::vector<qint64> first;
    std::vector<qint64> ids;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        const QVector<std::shared_ptr<type::VornElement>> read = dock_->selectedRecords();
        records.push_back(clock.nsecsElapsed());
        clock.restart();
        const std::shared_ptr<type::VornElement> shown = dock_->firstSelectedRecord();
        first.push_back(clock.nsecsElapsed());
        clock.restart();
        const QVector<QVariant> chosen = dock_->selectedIds();
        ids.push_back(clock.nsecsElapsed());
        ASSERT_EQ(read.size(), kJobs);
        ASSERT_EQ(chosen.size(), kJobs);
        EXPECT_EQ(shown, read.first());
        EXPECT_EQ(chosen.first().toInt(), 1);
        EXPECT_EQ(chosen.last().toInt(), kJobs / 2) << "the job chosen last";
    }
    const double read = std::max(1.0, medianOf(records));
    EXPECT_LE(medianOf(first) / read, 1.0)
        << "the first " << medianOf(first) / 1e6 << " ms, the records " << read / 1e6 << " ms";
    EXPECT_LE(medianOf(ids) / read, 1.5)
        << "the ids " << medianOf(ids) / 1e6 << " ms, the records " << read / 1e6 << " ms";
}

}  // namespace
