// What a pushed change costs the shown list: the cells it changes are
// announced, not the row or the list, and the first column is fitted again
// only when what it shows can change (rows that come, go or move), a few
// times a second at most and once after the last change.
#include <QHeaderView>
#include <QSignalSpy>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <string>

#include "ListDockTestSupport.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "farm/WorkerColumns.h"
#include "type/VornWorker.h"

using ui::widget::CustomModelViewDock;
using vntest::spinUntil;

namespace {

constexpr int kStatusColumn = 2;
constexpr int kPriorityColumn = 4;

std::shared_ptr<type::VornJob> feedJob(int id, const QString& status, int priority) {
    auto job = std::make_shared<type::VornJob>();
    job->id = id;
    job->pgrp = id;
    job->name = QStringLiteral("job%1").arg(id);
    job->status = status;
    job->priority = priority;
    job->user = QStringLiteral("ann");
    return job;
}

CustomModelViewDock::Rows feedRows(const QVector<std::shared_ptr<type::VornJob>>& jobs) {
    CustomModelViewDock::Rows rows;
    for (const auto& job : jobs) {
        rows.insert(util::jobItemKey(*job), util::jobItemData(job));
    }
    return rows;
}

class FeedPaintDockTest : public ::testing::Test {
protected:
    void SetUp() override {
        vntest::installMemoryDockStore();
        vntest::installTestLevels();
        CustomModelViewDock::setPollEnabled(false);
        dock_ = std::make_unique<CustomModelViewDock>();
        dock_->init(
            QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
            [] {
                return feedRows({feedJob(1, "running", 10), feedJob(2, "running", 20),
                                 feedJob(3, "pending", 30)});
            },
            CustomModelViewDock::BackgroundFunction());
        ASSERT_TRUE(spinUntil([&] { return !dock_->reloading(); }));
        testers_ = std::make_unique<vntest::DockModelTesters>(*dock_);
        dock_->resize(800, 400);
        dock_->show();
        ASSERT_TRUE(spinUntil([&] { return !dock_->fitPending(); }));
    }
    void TearDown() override {
        testers_.reset();
        dock_.reset();
        CustomModelViewDock::setPollEnabled(true);
    }
    std::unique_ptr<CustomModelViewDock> dock_;
    std::unique_ptr<vntest::DockModelTesters> testers_;
};

TEST_F(FeedPaintDockTest, TheFirstColumnIsFittedAgainOnlyWhenItsRowsCanChange) {
    struct Case {
        const char* name;
        bool grouped;
        std::shared_ptr<type::VornJob> change;
        bool fits;
    };
    const Case cases[] = {
        {"a new priority", false, feedJob(1, "running", 99), false},
        {"the same row again", false, feedJob(2, "running", 20), false},
        {"a new row", false, feedJob(1234567, "pending", 1), true},
        {"a new status in a flat list", false, feedJob(2, "failed", 20), false},
        {"a new status moves the row to another group", true, feedJob(3, "running", 30), true},
    };
    QTreeView* view = dock_->treeView();
    for (const Case& c : cases) {
        dock_->setLevelState(c.grouped ? QStringList{QStringLiteral("Status")} : QStringList());
        view->expandAll();
        dock_->fitColumns();
        // A width the user chose: only a fit changes it.
        const int chosen = view->columnWidth(0) + 40;
        view->setColumnWidth(0, chosen);
        dock_->updateData(feedRows({c.change}));
        EXPECT_EQ(dock_->fitPending(), c.fits) << c.name;
        EXPECT_EQ(view->columnWidth(0), chosen) << c.name << ": fitted once the feed pauses";
        ASSERT_TRUE(spinUntil([&] { return !dock_->fitPending(); })) << c.name;
        if (c.fits) {
            const int after = view->columnWidth(0);
            dock_->fitColumns();
            EXPECT_EQ(after, view->columnWidth(0)) << c.name << ": the fit ran";
            EXPECT_NE(after, chosen) << c.name;
        } else {
            EXPECT_EQ(view->columnWidth(0), chosen) << c.name;
        }
    }
}

// A fit that finds the first column as wide as its rows need leaves it as
// it is: a resize repaints the whole list, and most fits after a change of
// the feed find the width they left.
TEST_F(FeedPaintDockTest, AFitThatFindsTheWidthItWantsResizesNothing) {
    QTreeView* view = dock_->treeView();
    QSignalSpy resized(view->header(), &QHeaderView::sectionResized);
    for (const bool grouped : {false, true}) {
        dock_->setLevelState(grouped ? QStringList{QStringLiteral("Status")} : QStringList());
        view->expandAll();
        ASSERT_TRUE(spinUntil([&] { return !dock_->fitPending(); })) << grouped;
        view->setColumnWidth(0, 3);
        dock_->fitColumns();
        const int fitted = view->columnWidth(0);
        EXPECT_GT(fitted, 3) << grouped;
        resized.clear();
        dock_->fitColumns();
        EXPECT_EQ(view->columnWidth(0), fitted) << grouped;
        EXPECT_EQ(resized.count(), 0) << grouped << ": resized to the width it had";
    }
}

// The first column fits its names up to the width the other columns' fit
// stops at: a worker named with a megabyte made it tens of thousands of
// pixels wide and pushed every other column out of sight.
TEST(FirstColumnFit, ANameOfAnyLengthFitsNoWiderThanTheListsWidestFit) {
    vntest::installMemoryDockStore();
    vntest::installTestLevels();
    CustomModelViewDock::setPollEnabled(false);
    const QString huge = QStringLiteral("w") + QString(1 << 20, QLatin1Char('m'));
    const struct {
        const char* what;
        QStringList names;
        bool cut;
    } cases[] = {
        {"ordinary names", {"render01", "render02"}, false},
        {"a name of a megabyte", {"render01", huge}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList names = c.names;
        CustomModelViewDock dock;
        dock.init(
            QStringLiteral("Workers"), QStringLiteral("worker"), ::util::workerColumns(),
            [names] {
                CustomModelViewDock::Rows rows;
                for (const QString& name : names) {
                    auto worker = std::make_shared<type::VornWorker>();
                    worker->name = name;
                    worker->state = QStringLiteral("idle");
                    rows.insert(util::workerItemKey(*worker), util::workerItemData(worker));
                }
                return rows;
            },
            CustomModelViewDock::BackgroundFunction());
        ASSERT_TRUE(spinUntil([&] { return !dock.reloading(); }));
        vntest::DockModelTesters testers(dock);
        dock.resize(800, 400);
        dock.show();
        ASSERT_TRUE(spinUntil([&] { return !dock.fitPending(); }));
        QTreeView* view = dock.treeView();
        view->setColumnWidth(0, 3);
        dock.fitColumns();
        const int contents = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(0);
        EXPECT_LE(view->columnWidth(0), CustomModelViewDock::maxWidenedColumnWidth);
        if (c.cut) {
            EXPECT_EQ(view->columnWidth(0), CustomModelViewDock::maxWidenedColumnWidth);
        } else {
            EXPECT_EQ(view->columnWidth(0), contents + 10) << "ordinary names fit whole";
        }
    }
    CustomModelViewDock::setPollEnabled(true);
}

// Opening or closing groups, one or all of them at once, fits the first
// column once after the last of them, not at every row that opens.
TEST_F(FeedPaintDockTest, OpeningGroupsFitsTheFirstColumnOnceTheyAreOpen) {
    struct Case {
        const char* name;
        std::function<void(QTreeView*)> act;
    };
    const Case cases[] = {
        {"every group at once", [](QTreeView* view) { view->expandAll(); }},
        {"one group", [](QTreeView* view) { view->expand(view->model()->index(0, 0)); }},
        {"closing every group", [](QTreeView* view) { view->collapseAll(); }},
    };
    dock_->setLevelState({QStringLiteral("Status")});
    QTreeView* view = dock_->treeView();
    for (const Case& c : cases) {
        if (std::string(c.name).rfind("closing", 0) == 0) {
            view->expandAll();
        } else {
            view->collapseAll();
        }
        ASSERT_TRUE(spinUntil([&] { return !dock_->fitPending(); })) << c.name;
        const int chosen = view->columnWidth(0) + 40;
        view->setColumnWidth(0, chosen);
        c.act(view);
        EXPECT_TRUE(dock_->fitPending()) << c.name;
        EXPECT_EQ(view->columnWidth(0), chosen) << c.name << ": no fit while groups open";
        ASSERT_TRUE(spinUntil([&] { return !dock_->fitPending(); })) << c.name;
        EXPECT_NE(view->columnWidth(0), chosen) << c.name << ": fitted after the last one";
    }
}

// A change of a row's grouping key moves it to another group: it stays
// selected there, and the other selected rows stay selected. The group it
// left goes when it was the only row in it.
TEST_F(FeedPaintDockTest, ARowThatMovesToAnotherGroupStaysSelected) {
    dock_->setLevelState({QStringLiteral("Status")});
    QTreeView* view = dock_->treeView();
    view->expandAll();
    auto byId = [&](int id) {
        for (const auto& item : dock_->items()) {
            if (item->data(0).toInt() == id) {
                return item;
            }
        }
        return std::shared_ptr<type::VornItem>();
    };
    auto selectedIds = [&] {
        QList<int> ids;
        for (const auto& item : dock_->selectedItems()) {
            ids << item->data(0).toInt();
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    auto groupOf = [&](int id) {
        for (const QModelIndex& row : view->selectionModel()->selectedRows(0)) {
            if (row.data().toInt() == id) {
                return row.parent().data().toString();
            }
        }
        return QString();
    };
    auto currentId = [&] {
        const QModelIndex current = view->selectionModel()->currentIndex();
        return current.sibling(current.row(), 0).data().toInt();
    };
    // The window is told of the current row; a passing neighbour is not told.
    QList<int> told;
    dock_->setSelectionCallback([&](const QVector<std::shared_ptr<type::VornItem>>& items) {
        for (const auto& item : items) {
            told << item->data(0).toInt();
        }
    });
    dock_->setSelection({byId(3), byId(1)});
    ASSERT_EQ(selectedIds(), (QList<int>{1, 3}));
    ASSERT_EQ(currentId(), 3);
    ASSERT_TRUE(groupOf(3).startsWith(QStringLiteral("pending"))) << groupOf(3).toStdString();
    told.clear();

    dock_->updateData(feedRows({feedJob(3, "running", 30)}));
    EXPECT_EQ(selectedIds(), (QList<int>{1, 3}));
    EXPECT_EQ(currentId(), 3) << "the current row moved with its job";
    EXPECT_TRUE(told.isEmpty()) << "told of job " << (told.isEmpty() ? 0 : told.first());
    EXPECT_TRUE(groupOf(3).startsWith(QStringLiteral("running"))) << groupOf(3).toStdString();
    EXPECT_EQ(view->model()->rowCount(), 1) << "the emptied pending group went";

    // Into a group that is new, from one that keeps other rows.
    dock_->updateData(feedRows({feedJob(1, "failed", 10)}));
    EXPECT_EQ(selectedIds(), (QList<int>{1, 3}));
    EXPECT_EQ(currentId(), 3);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(groupOf(1).startsWith(QStringLiteral("failed"))) << groupOf(1).toStdString();
    EXPECT_TRUE(groupOf(3).startsWith(QStringLiteral("running"))) << groupOf(3).toStdString();
}

TEST_F(FeedPaintDockTest, AChangedValueAnnouncesItsCellOnly) {
    QSignalSpy changed(dock_->filterProxy().get(), &QAbstractItemModel::dataChanged);
    dock_->updateData(feedRows({feedJob(2, "running", 77)}));
    ASSERT_EQ(changed.count(), 1);
    const auto from = changed.at(0).at(0).value<QModelIndex>();
    const auto to = changed.at(0).at(1).value<QModelIndex>();
    EXPECT_EQ(from, to) << "one cell";
    EXPECT_EQ(from.column(), kPriorityColumn);
    EXPECT_EQ(from.sibling(from.row(), 0).data().toInt(), 2);
    EXPECT_EQ(from.data().toInt(), 77);

    // Two values of the row: the cells from the first to the last of them.
    changed.clear();
    dock_->updateData(feedRows({feedJob(1, "failed", 5)}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().column(), kStatusColumn);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().column(), kPriorityColumn);

    // Nothing new: nothing announced.
    changed.clear();
    dock_->updateData(feedRows({feedJob(1, "failed", 5)}));
    EXPECT_EQ(changed.count(), 0);
}

}  // namespace
