// A sorted job list that the farm keeps changing stays in order: seeded
// random streams of store batches (new jobs, removed jobs, changes of the
// sorted column, of the grouping key and of the filtered field) reach a
// shown dock, grouped or flat, filtered or not, sorted either way; after
// every batch each shown parent's rows stand as a fresh sort puts them
// (ties by id), the shown rows and the groups' counts are those of the
// store, and the selected jobs are those still shown. A press of the mouse
// on the list holds what the farm changes until its release, for a bounded
// time.
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <map>
#include <set>

#include "ListDockTestSupport.h"
#include "context/JobStore.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"

using ui::widget::CustomModelViewDock;
using util::JobColumn;
using vntest::spinUntil;

namespace {

// The filter "status:==running" of some cases needs "running" in this list. With four statuses
// drawn evenly, about a quarter of the random jobs pass it.
const QStringList kStatuses{"running", "pending", "complete", "failed"};
const QStringList kUsers{"ann", "bob", "cyd"};

// What the test knows of one job: the farm's side.
struct Job {
    // Real ids must not be 0, since idOf answers 0 for a level row.
    int id = 0;
    QString status;
    QString user;
    int priority = 0;
    int complete = 0;  // of 100 frames: the progress
};

// Each job has a total of 100 frames, so Job::complete is the progress in percent, and keyOf can
// compare that plain number in place of the column's value. With totals that differ from job to
// job the two orders would no longer agree.
std::shared_ptr<type::VornJob> recordOf(const Job& j) {
    auto job = std::make_shared<type::VornJob>();
    job->id = j.id;
    job->pgrp = j.id;
    job->name = QStringLiteral("job%1").arg(j.id);
    job->status = j.status;
    job->user = j.user;
    job->priority = j.priority;
    job->todo = 100;
    job->todoTally.total = 100;
    job->todoTally.complete = j.complete;
    return job;
}

struct Case {
    const char* name;
    QStringList levels;
    // The text must be one that passes() knows, as the test works out the expected rows by itself
    // and does not parse filters.
    QString filter;  // empty: none
    int sortColumn;  // JobColumn::kProgress or kPriority
    Qt::SortOrder order;
    quint32 seed;
};

class SortedFeedDockTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        vntest::installMemoryDockStore();
        vntest::installTestLevels();
        CustomModelViewDock::setPollEnabled(false);
    }
    // The poll switch is static and outlives the fixture, so it is turned on again here for the
    // tests that follow. The testers go before the dock they were made with.
    void TearDown() override {
        testers_.reset();
        dock_.reset();
        CustomModelViewDock::setPollEnabled(true);
    }

    void makeDock() { dock_ = vntest::shownStoreJobDock(store_, testers_); }

    // The draws are part of the seeded stream: adding one or changing their order gives every
    // later batch of a case other data under the same seed. Priorities run from 0 to 999, progress
    // from 0 to 100.
    Job randomJob(int id) {
        Job j;
        j.id = id;
        j.status = kStatuses.at(random_.bounded(kStatuses.size()));
        j.user = kUsers.at(random_.bounded(kUsers.size()));
        j.priority = random_.bounded(1000);
        j.complete = random_.bounded(101);
        return j;
    }

    // Reads the jobs as they stand in jobs_ now, so change jobs_ first and call this after. An id
    // listed twice gives the same data both times. An id that is not in jobs_ throws from at().
    CustomModelViewDock::Rows rowsOf(const QList<int>& ids) const {
        CustomModelViewDock::Rows rows;
        for (int id : ids) {
            const Job& j = jobs_.at(id);
            rows.insert(QVariant(id), util::jobItemData(recordOf(j)));
        }
        return rows;
    }

    // Any column other than the progress is taken for the priority, so a case sorted by a third
    // column needs a branch here. Keys are never negative, which rowsAboveTheirFollowers relies
    // on.
    int keyOf(int id, int column) const {
        const Job& j = jobs_.at(id);
        return column == JobColumn::kProgress ? j.complete : j.priority;
    }
    // The test's own reading of the case's filter, kept apart from the dock's so that the two can
    // disagree. The texts are matched whole: a case with a new filter needs a branch here, or it
    // fails with a message. The bound is inclusive: priority 300 is shown, 299 is not.
    bool passes(const Job& j) const {
        const QString filter = GetParam().filter;
        if (filter.isEmpty()) {
            return true;
        }
        if (filter == QLatin1String("status:==running")) {
            return j.status == QLatin1String("running");
        }
        if (filter == QLatin1String("priority:>=300")) {
            return j.priority >= 300;
        }
        ADD_FAILURE() << "no expectation for the filter " << filter.toStdString();
        return true;
    }
    // Only the first level counts, and any level but "User" is read as the status. A flat list
    // gives the empty string, the same group that checkShown hands to its walk of the root.
    QString groupOf(const Job& j) const {
        const QStringList& levels = GetParam().levels;
        if (levels.isEmpty()) {
            return QString();
        }
        return levels.first() == QLatin1String("User") ? j.user : j.status;
    }

    // One random batch: a few changed jobs (mostly their progress), now and
    // then new jobs, and now and then a removal as a batch of its own.
    void applyRandomBatch() {
        // The ids are taken before the batch adds any, so the changes and the removals below pick
        // among jobs the store already had. They come in id order from the map, which keeps the
        // picks the same for a given seed.
        QList<int> ids;
        for (const auto& entry : jobs_) {
            ids << entry.first;
        }
        QList<int> touched;
        const int changes = 1 + random_.bounded(12);
        for (int i = 0; i < changes && !ids.isEmpty(); ++i) {
            Job& j = jobs_[ids.at(random_.bounded(ids.size()))];
            // Of ten draws, five move the progress forward by 0 to 29, one sets it anywhere, even
            // back, one changes the priority, two the status and one the user. A job at 90 that
            // gains 25 stops at 100, so finished jobs pile up on one value and the order of ties
            // by id gets tested.
            const int what = random_.bounded(10);
            if (what < 5) {
                j.complete = std::min(100, j.complete + random_.bounded(30));
            } else if (what < 6) {
                j.complete = random_.bounded(101);
            } else if (what < 7) {
                j.priority = random_.bounded(1000);
            } else if (what < 9) {
                j.status = kStatuses.at(random_.bounded(kStatuses.size()));
            } else {
                j.user = kUsers.at(random_.bounded(kUsers.size()));
            }
            touched << j.id;
        }
        if (random_.bounded(4) == 0) {
            // The bound is drawn anew before each pass. The first pass always runs, the second
            // with a chance of three in four, and no batch adds more than four jobs.
            for (int i = 0; i < 1 + random_.bounded(4); ++i) {
                jobs_[nextId_] = randomJob(nextId_);
                touched << nextId_++;
            }
        }
        // Changed and new jobs go to the store in one call, after jobs_ holds their final state,
        // so a job changed twice in the batch arrives only with its last values.
        store_.applyUpdates(rowsOf(touched));
        // More than 20 jobs must be left before any is removed, so the list never runs empty. The
        // same id can be drawn twice; erase then answers 0 and the id is not listed again. A job
        // changed just above may be removed here, straight after its update.
        if (random_.bounded(5) == 0 && jobs_.size() > 20) {
            QVariantList gone;
            for (int i = 0; i < 1 + random_.bounded(3); ++i) {
                const int id = ids.at(random_.bounded(ids.size()));
                if (jobs_.erase(id) > 0) {
                    gone << id;
                }
            }
            store_.applyRemovals(gone);
        }
    }

    // The id of a shown item row, 0 for a level row.
    int idOf(const QModelIndex& shown) const {
        const auto item = dock_->itemOfIndex(shown);
        return item && !item->isLevel() ? item->data(0).toInt() : 0;
    }

    // Walks the shown tree: every parent's item rows in the order of a
    // fresh sort, the shown rows and the groups' counts as the store's.
    // Answers the rows that stood above one they should follow.
    int checkShown(const std::string& when, std::set<int>& shown) {
        // The ids are added to the caller's set, which is not cleared here. Order, group, cell
        // text, shown set and group counts are checked apart, so a row in the right place with an
        // old value in its cell still fails.
        const Case& c = GetParam();
        QAbstractItemModel* model = dock_->treeView()->model();
        int misplaced = 0;
        std::map<QString, int> groups;
        std::function<void(const QModelIndex&, const QString&)> walk =
            [&](const QModelIndex& parent, const QString& group) {
                std::vector<int> order;
                for (int r = 0; r < model->rowCount(parent); ++r) {
                    const QModelIndex row = model->index(r, 0, parent);
                    const int id = idOf(row);
                    // A level row reads like "ann (12)". Cutting at the last " (" leaves the key
                    // "ann", and the number must equal the rows found below it. Level rows stay
                    // out of the order, which is about jobs only.
                    if (id == 0) {
                        const QString text = row.data().toString();
                        const QString key = text.left(text.lastIndexOf(QLatin1String(" (")));
                        walk(row, key);
                        const int below = model->rowCount(row);
                        EXPECT_EQ(text, QStringLiteral("%1 (%2)").arg(key).arg(below)) << when;
                        groups[key] += below;
                        continue;
                    }
                    order.push_back(id);
                    shown.insert(id);
                    const auto job = jobs_.find(id);
                    if (job == jobs_.end()) {
                        ADD_FAILURE() << when << ": job " << id << " was removed";
                        continue;
                    }
                    EXPECT_EQ(groupOf(job->second), group) << when << ": job " << id;
                    EXPECT_EQ(row.sibling(row.row(), c.sortColumn).data().toString(),
                              util::jobColumnValue(c.sortColumn, *recordOf(job->second)).toString())
                        << when << ": job " << id;
                }
                std::vector<int> sorted = order;
                // Descending is the exact reverse of ascending, ties included: jobs 1004 and 1007,
                // both at 60, stand as 1004, 1007 ascending and as 1007, 1004 descending. The test
                // for a != b keeps an element from sorting before itself, which std::sort does not
                // allow.
                std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
                    const int ka = keyOf(a, c.sortColumn);
                    const int kb = keyOf(b, c.sortColumn);
                    const bool less = ka != kb ? ka < kb : a < b;
                    return c.order == Qt::AscendingOrder ? less : !less && a != b;
                });
                // Counts neighbours that stand the wrong way round, not every row off its place.
                // Shown 5, 3, 4 against a fresh 3, 4, 5 counts one, for the pair 5 and 3, though
                // all three rows differ.
                for (std::size_t i = 0; i + 1 < order.size(); ++i) {
                    const int a = order[i], b = order[i + 1];
                    if (jobs_.count(a) && jobs_.count(b) &&
                        std::find(sorted.begin(), sorted.end(), a) >
                            std::find(sorted.begin(), sorted.end(), b)) {
                        ++misplaced;
                    }
                }
                // Both lists hold the same ids and have the same length, so the comparison cannot
                // run past the end of the sorted one. Only the first difference under each parent
                // is reported, as one stray row shifts those after it.
                const auto differ = std::mismatch(order.begin(), order.end(), sorted.begin());
                if (differ.first != order.end()) {
                    const auto shownText = [&](int id) {
                        return std::to_string(id) + " (" +
                               (jobs_.count(id) ? std::to_string(keyOf(id, c.sortColumn))
                                                : std::string("removed")) +
                               ")";
                    };
                    ADD_FAILURE() << when << " under \"" << group.toStdString() << "\": row "
                                  << (differ.first - order.begin()) << " shows job "
                                  << shownText(*differ.first) << " where a fresh sort puts "
                                  << shownText(*differ.second);
                }
            };
        walk(QModelIndex(), QString());
        std::set<int> expected;
        std::map<QString, int> expectedGroups;
        // A group is expected only if some job in it passes the filter. A level row left standing
        // with no jobs puts its key into the found groups with 0, and so fails the comparison
        // below.
        for (const auto& entry : jobs_) {
            if (passes(entry.second)) {
                expected.insert(entry.first);
                ++expectedGroups[groupOf(entry.second)];
            }
        }
        EXPECT_EQ(shown, expected) << when;
        // A flat list has no level rows, so nothing is found to set against the count that
        // expectedGroups keeps under the empty key.
        if (!c.levels.isEmpty()) {
            EXPECT_EQ(groups, expectedGroups) << when;
        }
        return misplaced;
    }

    // The shown rows, below any parent, that stand above a row whose value
    // should put it first (equal values aside).
    int rowsAboveTheirFollowers() const {
        // Counts without reporting a failure, so it can go on after checkShown has been switched
        // off. It compares each row only with the one before it: ascending 10, 40, 20, 30 counts
        // one, for the 20. The keys come from jobs_, not from the cells.
        const Case& c = GetParam();
        QAbstractItemModel* model = dock_->treeView()->model();
        int count = 0;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            // Stands for no row yet, which works because keys start at 0. Each parent has its own,
            // so the last job of one group is not compared with the first of the next.
            int previous = -1;
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex row = model->index(r, 0, parent);
                const int id = idOf(row);
                if (id == 0) {
                    walk(row);
                    continue;
                }
                if (!jobs_.count(id)) {
                    continue;
                }
                const int key = keyOf(id, c.sortColumn);
                if (previous >= 0 &&
                    (c.order == Qt::AscendingOrder ? key < previous : key > previous)) {
                    ++count;
                }
                previous = key;
            }
        };
        walk(QModelIndex());
        return count;
    }

    std::set<int> selectedIds() const {
        std::set<int> ids;
        for (const auto& item : dock_->selectedItems()) {
            ids.insert(item->data(0).toInt());
        }
        return ids;
    }

    // Declared before the dock, so it is destroyed after it.
    context::JobStore store_;
    std::unique_ptr<CustomModelViewDock> dock_;
    std::unique_ptr<vntest::DockModelTesters> testers_;
    std::map<int, Job> jobs_;
    QRandomGenerator random_;
    // Ids only grow and are not used again after a removal, so a selected job that was removed
    // cannot come back as a new one.
    int nextId_ = 1000;
};

// The dock is made over an empty store and gets its 150 jobs in one batch; the levels, the filter
// and the sorting are set on the filled list. The seed is set before the first job is drawn, so
// the whole run follows from the case.
TEST_P(SortedFeedDockTest, EveryBatchLeavesTheShownRowsInOrderAndTheSelectionOnItsJobs) {
    const Case& c = GetParam();
    random_.seed(c.seed);
    for (int i = 0; i < 150; ++i) {
        jobs_[nextId_] = randomJob(nextId_);
        ++nextId_;
    }
    makeDock();
    QList<int> all;
    for (const auto& entry : jobs_) {
        all << entry.first;
    }
    store_.applyUpdates(rowsOf(all));
    dock_->setLevelState(c.levels);
    dock_->setFilter(c.filter);
    dock_->treeView()->sortByColumn(c.sortColumn, c.order);
    dock_->treeView()->expandAll();

    std::set<int> shown;
    checkShown("at the start", shown);
    // A list that is wrong before any batch would make all later reports misleading, so the test
    // ends here. HasFailure is needed because checkShown reports without stopping.
    if (HasFatalFailure() || ::testing::Test::HasFailure()) {
        return;
    }
    // A few shown jobs selected, by id.
    QVector<std::shared_ptr<type::VornItem>> chosen;
    std::set<int> selected;
    for (const auto& item : dock_->items()) {
        const int id = item->data(0).toInt();
        // Takes at most eight jobs, each shown one with a chance of one in eight. The shown test
        // comes first, so items the filter hides use up no draw.
        if (shown.count(id) && random_.bounded(8) == 0 && selected.size() < 8) {
            chosen << item;
            selected.insert(id);
        }
    }
    dock_->setSelection(chosen);
    ASSERT_EQ(selectedIds(), selected);

    int misplaced = 0;
    int looksOutOfOrder = 0;
    const int batches = 120;
    bool checking = true;
    for (int batch = 0; batch < batches; ++batch) {
        applyRandomBatch();
        // Once something failed, the stream goes on to count the looks at
        // a list out of order, without a report of each.
        if (rowsAboveTheirFollowers() > 0) {
            ++looksOutOfOrder;
        }
        if (!checking) {
            continue;
        }
        const std::string when = "after batch " + std::to_string(batch);
        shown.clear();
        misplaced += checkShown(when, shown);
        // A selected job stays selected while it is shown; one that left
        // the list left the selection and does not come back to it.
        std::set<int> still;
        for (int id : selected) {
            if (shown.count(id)) {
                still.insert(id);
            }
        }
        selected = still;
        EXPECT_EQ(selectedIds(), selected) << when;
        // After the first batch with a failure only the look above goes on. The total of misplaced
        // rows therefore stops there, while looksOutOfOrder covers all the batches.
        checking = !::testing::Test::HasFailure();
    }
    EXPECT_EQ(misplaced, 0) << "rows misplaced, ties by id included";
    EXPECT_EQ(looksOutOfOrder, 0) << "of " << batches
                                  << " looks had a row above one it should follow";
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. Where the list is filtered and sorted by priority, one change can bring a job in
// and decide its place: from 290 to 700 it has to appear among the shown rows.
INSTANTIATE_TEST_SUITE_P(
    Lists, SortedFeedDockTest,
    ::testing::Values(
        Case{"FlatProgressAscending", {}, "", JobColumn::kProgress, Qt::AscendingOrder, 11},
        Case{"FlatRunningProgressDescending",
             {},
             "status:==running",
             JobColumn::kProgress,
             Qt::DescendingOrder,
             12},
        Case{"FlatPriorityFilteredAscending",
             {},
             "priority:>=300",
             JobColumn::kPriority,
             Qt::AscendingOrder,
             13},
        Case{"ByUserProgressDescending",
             {"User"},
             "",
             JobColumn::kProgress,
             Qt::DescendingOrder,
             14},
        Case{"ByUserRunningProgressAscending",
             {"User"},
             "status:==running",
             JobColumn::kProgress,
             Qt::AscendingOrder,
             15},
        Case{"ByStatusPriorityFilteredDescending",
             {"Status"},
             "priority:>=300",
             JobColumn::kPriority,
             Qt::DescendingOrder,
             16},
        Case{"ByStatusProgressAscending",
             {"Status"},
             "",
             JobColumn::kProgress,
             Qt::AscendingOrder,
             17}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class PointerHoldDockTest : public ::testing::Test {
protected:
    void SetUp() override {
        vntest::installMemoryDockStore();
        vntest::installTestLevels();
        CustomModelViewDock::setPollEnabled(false);
        dock_ = vntest::shownStoreJobDock(store_, testers_);
        CustomModelViewDock::Rows rows;
        for (int id = 1; id <= 6; ++id) {
            // Progress runs from 10 to 60 in id order, so in the sorted list row n shows job n +
            // 1. The tests count on this when they press row 2 and expect job 3.
            rows.insert(QVariant(id), util::jobItemData(recordOf(progressJob(id, id * 10))));
        }
        store_.applyUpdates(rows);
        dock_->treeView()->sortByColumn(JobColumn::kProgress, Qt::AscendingOrder);
        // A failed ASSERT here makes the test framework skip the test's body, so no test presses
        // on rows that are not where it thinks.
        ASSERT_EQ(shownIds(), (QStringList{"1", "2", "3", "4", "5", "6"}));
    }
    void TearDown() override {
        testers_.reset();
        dock_.reset();
        CustomModelViewDock::setPollEnabled(true);
    }
    // The status passes the filter "status:==running" and the priority stays 0; the last test
    // depends on both.
    static Job progressJob(int id, int complete) {
        Job j;
        j.id = id;
        j.status = QStringLiteral("running");
        j.user = QStringLiteral("ann");
        j.complete = complete;
        return j;
    }
    // Job 1 done: it belongs last.
    void finishJobOne() {
        store_.applyUpdates({{QVariant(1), util::jobItemData(recordOf(progressJob(1, 100)))}});
    }
    QStringList shownIds() const { return vntest::rowTexts(dock_->treeView()->model()); }
    // The point is worked out from the rows as they stand at the call, in the viewport's
    // coordinates. Once rows have moved, the same number points at another job.
    QPoint rowPoint(int row) const {
        QTreeView* view = dock_->treeView();
        return view->visualRect(view->model()->index(row, 0)).center();
    }

    context::JobStore store_;
    std::unique_ptr<CustomModelViewDock> dock_;
    std::unique_ptr<vntest::DockModelTesters> testers_;
};

TEST_F(PointerHoldDockTest, RowsDoNotMoveBetweenAPressOnTheListAndItsRelease) {
    QWidget* viewport = dock_->treeView()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, rowPoint(2));
    EXPECT_TRUE(dock_->pointerHolds());
    finishJobOne();
    EXPECT_EQ(shownIds(), (QStringList{"1", "2", "3", "4", "5", "6"}))
        << "the rows moved under the pressed button";
    EXPECT_TRUE(dock_->changesWaiting());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rowPoint(2));
    EXPECT_FALSE(dock_->pointerHolds());
    EXPECT_EQ(dock_->selectedItems().size(), 1);
    EXPECT_EQ(dock_->selectedItems().value(0)->data(0).toInt(), 3) << "the click took its row";
    // The release need not put the changes in itself; the test waits until none are left. Job 3 is
    // then in row 1, and the selection must have followed the job and not the row.
    ASSERT_TRUE(spinUntil([&] { return !dock_->changesWaiting(); }));
    EXPECT_EQ(shownIds(), (QStringList{"2", "3", "4", "5", "6", "1"}));
    EXPECT_EQ(dock_->selectedItems().value(0)->data(0).toInt(), 3);
}

// The list's interval does not hold the store's changes back, but a press
// does, past the interval, until its release; then they go in at once.
TEST_F(PointerHoldDockTest, AChangeDuringAPressWaitsForTheReleaseWhateverTheInterval) {
    dock_->setChangeInterval(200);
    // Two changes in a row, well within the 200 of the interval, would leave the second waiting if
    // the interval held it. The values 61 and 52 keep the order as it was, so the row lists below
    // need no change.
    store_.applyUpdates({{QVariant(6), util::jobItemData(recordOf(progressJob(6, 61)))}});
    ASSERT_FALSE(dock_->changesWaiting());
    store_.applyUpdates({{QVariant(5), util::jobItemData(recordOf(progressJob(5, 52)))}});
    ASSERT_FALSE(dock_->changesWaiting()) << "over a store the interval holds nothing";
    QWidget* viewport = dock_->treeView()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    finishJobOne();
    ASSERT_TRUE(dock_->changesWaiting());
    // Well past the interval, within the longest hold.
    spinUntil([] { return false; }, 600);
    EXPECT_EQ(shownIds(), (QStringList{"1", "2", "3", "4", "5", "6"}))
        << "the rows moved under the pressed button";
    EXPECT_TRUE(dock_->changesWaiting());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    // The pressed row is that of the very job whose change is waiting. The click must select job 1
    // before the move, and the selection must go with it from the first row to the last.
    EXPECT_EQ(dock_->selectedItems().value(0)->data(0).toInt(), 1) << "the click took its row";
    ASSERT_TRUE(spinUntil([&] { return !dock_->changesWaiting(); }));
    EXPECT_EQ(shownIds(), (QStringList{"2", "3", "4", "5", "6", "1"}));
    EXPECT_EQ(dock_->selectedItems().value(0)->data(0).toInt(), 1) << "it moved, still chosen";
}

TEST_F(PointerHoldDockTest, AButtonHeldDownHoldsTheChangesBackForABoundedTime) {
    QWidget* viewport = dock_->treeView()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    QElapsedTimer held;
    held.start();
    finishJobOne();
    EXPECT_EQ(shownIds(), (QStringList{"1", "2", "3", "4", "5", "6"}));
    // A release that never comes (a menu took the mouse) does not hold the
    // list still for good.
    ASSERT_TRUE(spinUntil([&] { return shownIds().last() == QLatin1String("1"); },
                          CustomModelViewDock::pointerHoldMaxMs * 5));
    // The clock starts after the press, so it can show a little less than the full hold; the 50
    // allows for that.
    EXPECT_GE(held.elapsed(), CustomModelViewDock::pointerHoldMaxMs - 50);
    ASSERT_TRUE(spinUntil([&] { return !dock_->pointerHolds(); }));
    // Later changes go in at once again.
    store_.applyUpdates({{QVariant(2), util::jobItemData(recordOf(progressJob(2, 100)))}});
    // Jobs 1 and 2 are now both at 100 and stand by id. There is no wait before this check: with
    // the hold run out, the change shows as soon as the store's call returns, though the button is
    // still down.
    EXPECT_EQ(shownIds(), (QStringList{"3", "4", "5", "6", "1", "2"}));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rowPoint(0));
}

}  // namespace

namespace {

// The user's current row leaves the filtered list: the window is told of
// that and of its return, never handed the neighbour the view moved to;
// a removed current row is handed on to nobody either.
TEST_F(PointerHoldDockTest, ACurrentRowThatLeavesTheListIsHandedToNoNeighbour) {
    // Gathers the ids of the items handed over. A call with no items adds nothing, so an empty
    // list below means that no job was named, not that the callback stayed silent.
    QList<int> told;
    dock_->setSelectionCallback([&](const QVector<std::shared_ptr<type::VornItem>>& items) {
        for (const auto& item : items) {
            told << item->data(0).toInt();
        }
    });
    QList<QPair<int, bool>> shownChanges;
    QObject::connect(dock_.get(), &CustomModelViewDock::currentRowShownChanged, dock_.get(),
                     [&](const QVariant& id, bool shown) {
                         shownChanges.append({id.toInt(), shown});
                     });
    // All six jobs are running, so the filter takes none out yet and row 2 is still job 3.
    dock_->setFilter(QStringLiteral("status:==running"));
    QWidget* viewport = dock_->treeView()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowPoint(2));
    // (told once for the current row, once for the selection)
    ASSERT_FALSE(told.isEmpty());
    ASSERT_EQ(told.last(), 3);
    ASSERT_EQ(dock_->currentRowId().toInt(), 3);
    told.clear();

    // It is the status that takes job 3 out of the filtered list; the progress of 100 alone would
    // only move it to the end.
    Job done = progressJob(3, 100);
    done.status = QStringLiteral("complete");
    store_.applyUpdates({{QVariant(3), util::jobItemData(recordOf(done))}});
    EXPECT_EQ(shownIds(), (QStringList{"1", "2", "4", "5", "6"}));
    EXPECT_TRUE(told.isEmpty()) << "handed job " << (told.isEmpty() ? 0 : told.first());
    EXPECT_TRUE(dock_->selectedItems().isEmpty());
    EXPECT_FALSE(dock_->treeView()->selectionModel()->currentIndex().isValid());
    EXPECT_FALSE(dock_->currentRowShown());
    EXPECT_EQ(shownChanges, (QList<QPair<int, bool>>{{3, false}}));

    // Back in the list: told, not selected again.
    store_.applyUpdates({{QVariant(3), util::jobItemData(recordOf(progressJob(3, 30)))}});
    EXPECT_TRUE(dock_->currentRowShown());
    EXPECT_EQ(shownChanges, (QList<QPair<int, bool>>{{3, false}, {3, true}}));
    EXPECT_TRUE(told.isEmpty());

    // A filter of the user's that leaves it out, and a removal.
    dock_->setFilter(QStringLiteral("status:==running,priority:>5"));
    EXPECT_FALSE(dock_->currentRowShown());
    dock_->setFilter(QStringLiteral("status:==running"));
    EXPECT_TRUE(dock_->currentRowShown());
    // The job came back without being selected, so it is clicked again to make it the current row
    // before its removal.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowPoint(2));
    ASSERT_FALSE(told.isEmpty());
    ASSERT_EQ(told.last(), 3);
    told.clear();
    store_.applyRemovals({QVariant(3)});
    EXPECT_TRUE(told.isEmpty()) << "handed job " << (told.isEmpty() ? 0 : told.first());
    EXPECT_FALSE(dock_->currentRowShown());
    EXPECT_FALSE(dock_->treeView()->selectionModel()->currentIndex().isValid());
}

}  // namespace
