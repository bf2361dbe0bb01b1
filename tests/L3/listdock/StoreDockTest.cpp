// Job list docks over one job store: every dock shows the store's rows, a
// row of any feed (a dock's reload, pushed rows, removals) reaches every dock
// through the store, a reload removes the jobs the farm no longer has, and
// a dock's first rows reach its grouping tree whichever feed brings them.
#include <QSemaphore>
#include <QSignalSpy>
#include <QTreeView>
#include <atomic>
#include <memory>

#include "ListDockTestSupport.h"
#include "api/VnQuery.h"
#include "config/ConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "context/JobStore.h"
#include "context/WorkerStore.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "farm/WorkerColumns.h"
#include "ui/widget/lists/JobListPoll.h"

using ui::widget::CustomModelViewDock;
using vntest::spinUntil;

namespace {

class StoreDockTest : public ListDockFarmTest {
protected:
    void SetUp() override {
        ListDockFarmTest::SetUp();
        CustomModelViewDock::setPollEnabled(false);
    }
    void TearDown() override {
        docks_.clear();
        testers_.clear();
        CustomModelViewDock::setPollEnabled(true);
        CustomModelViewDock::setBroughtAloneCheckMs(-1);
        ui::widget::JobListPoll::setTiming(60000, -1, 30);
        ListDockFarmTest::TearDown();
    }
    // A job dock over the store, its models under the tester; `fetch`: the
    // farm's rows, else none (a farm that answers with no jobs).
    CustomModelViewDock& makeDock(bool fetch = true) {
        auto dock = std::make_unique<CustomModelViewDock>();
        dock->setStore(&store_);
        if (fetch) {
            dock->setBackgroundFetch(ui::listdock::jobBackgroundFetch());
        }
        dock->init(
            QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
            fetch ? ui::listdock::jobFetchFunction()
                  : CustomModelViewDock::FetchFunction([] { return CustomModelViewDock::Rows(); }),
            ui::listdock::jobBackgroundFunction({}));
        testers_.push_back(std::make_unique<vntest::DockModelTesters>(*dock));
        docks_.push_back(std::move(dock));
        CustomModelViewDock& made = *docks_.back();
        EXPECT_TRUE(spinUntil([&] { return !made.reloading(); }, 10000));
        return made;
    }
    // The job's row as the farm would push it, with a new priority.
    QMap<QVariant, type::VornItemData> pushed(CustomModelViewDock& dock, int id, int priority) {
        for (const auto& item : dock.items()) {
            if (item->data(0).toInt() == id) {
                auto job = std::make_shared<type::VornJob>(
                    *std::dynamic_pointer_cast<type::VornJob>(item->element()));
                job->priority = priority;
                QMap<QVariant, type::VornItemData> rows;
                rows.insert(id, util::jobItemData(job));
                return rows;
            }
        }
        ADD_FAILURE() << "no job " << id;
        return {};
    }
    static int priorityOf(CustomModelViewDock& dock, int id) {
        const QModelIndex i = dock.shownIndexOfId(id);
        return i.isValid() ? i.sibling(i.row(), 4).data().toInt() : -1;
    }

    context::JobStore store_;
    std::vector<std::unique_ptr<vntest::DockModelTesters>> testers_;
    std::vector<std::unique_ptr<CustomModelViewDock>> docks_;
};

TEST_F(StoreDockTest, EveryDockShowsTheStoresRowsAndFollowsItsChanges) {
    CustomModelViewDock& main = makeDock();
    ASSERT_EQ(store_.size(), jobCount());
    EXPECT_EQ(main.items().size(), jobCount());
    CustomModelViewDock& other = makeDock();
    other.setLevelState({QStringLiteral("Status")});
    other.treeView()->expandAll();
    EXPECT_EQ(other.items().size(), jobCount());
    EXPECT_EQ(main.items().size(), jobCount()) << "the second dock's reload changed no count";

    // A row pushed into one dock reaches the other through the store.
    const int id = firstJobId();
    QList<QList<QVariant>> applied;
    QObject::connect(&other, &CustomModelViewDock::rowsApplied, &other,
                     [&](const QVector<QVariant>& ids) {
                         applied << QList<QVariant>(ids.cbegin(), ids.cend());
                     });
    main.updateData(pushed(main, id, 4321));
    EXPECT_EQ(priorityOf(main, id), 4321);
    EXPECT_EQ(priorityOf(other, id), 4321);
    EXPECT_EQ(applied, QList<QList<QVariant>>{QList<QVariant>{id}})
        << "the one changed row, not the list";
    // The same row again changes nothing and tells nobody.
    ASSERT_NE(store_.row(id), nullptr);
    main.updateData({{id, *store_.row(id)}});
    EXPECT_EQ(applied.size(), 1);

    // A removal through either dock leaves both, and the store.
    other.removeItems({id});
    EXPECT_FALSE(store_.contains(id));
    EXPECT_EQ(main.items().size(), jobCount() - 1);
    EXPECT_EQ(other.items().size(), jobCount() - 1);
    EXPECT_FALSE(main.holdsRow(id));
    EXPECT_FALSE(other.holdsRow(id));
}

// A group the user closes costs the view nothing while its rows change: no
// move, insertion or changed cell below it is announced until it is opened
// again, which shows the rows as they are then.
TEST_F(StoreDockTest, AClosedGroupsChangesCostTheViewNothing) {
    CustomModelViewDock& dock = makeDock();
    dock.setLevelState({QStringLiteral("Status")});
    QTreeView* view = dock.treeView();
    view->expandAll();
    QCoreApplication::processEvents();
    QAbstractItemModel* model = view->model();
    // The biggest group.
    int biggest = 0;
    for (int row = 1; row < model->rowCount(); ++row) {
        if (model->rowCount(model->index(row, 0)) > model->rowCount(model->index(biggest, 0))) {
            biggest = row;
        }
    }
    const QPersistentModelIndex group = model->index(biggest, 0);
    QList<int> ids;
    for (int row = 0; row < model->rowCount(group) && ids.size() < 6; ++row) {
        ids << model->index(row, 0, group).data().toInt();
    }
    ASSERT_GE(ids.size(), 2);
    view->collapse(group);
    QCoreApplication::processEvents();
    int below = 0;
    auto count = [&below](const QModelIndex& parent) { below += parent.isValid() ? 1 : 0; };
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, view,
                     [&count](const QModelIndex& from, int, int, const QModelIndex& to) {
                         count(from.isValid() ? from : to);
                     });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, view,
                     [&count](const QModelIndex& parent) { count(parent); });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, view,
                     [&count](const QModelIndex& parent) { count(parent); });
    QObject::connect(model, &QAbstractItemModel::dataChanged, view,
                     [&count](const QModelIndex& cell) { count(cell.parent()); });
    // Each row of the group to the other end of the order, one by one.
    int priority = 9000;
    for (int id : ids) {
        dock.updateData(pushed(dock, id, --priority));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(below, 0) << "changes below a closed group were announced";
    view->expand(group);
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(priorityOf(dock, ids.at(i)), 8999 - i);
    }
}

// "View job list as a subjob tree" switched while the list shows: the member
// jobs of each process group come below the rows of their leading job (a
// member whose leading job the list does not hold under none), with the
// user's levels too, and go again when it is switched off; the list engine
// shows the rows throughout, the current row kept. A job whose process
// group changes moves to its new leading job.
TEST_F(StoreDockTest, TheSubjobTreeSettingShowsMemberJobsBelowTheirLeadingJob) {
    const std::shared_ptr<config::IConfig> asTree =
        config::ConfigManager::config(config::constants::configUIJobListAsTree);
    asTree->setValue(false);
    CustomModelViewDock& dock = makeDock(false);
    auto row = [](int id, int pgrp, int priority) {
        auto job = std::make_shared<type::VornJob>();
        job->id = id;
        job->pgrp = pgrp;
        job->name = QStringLiteral("job%1").arg(id);
        job->status = QStringLiteral("running");
        job->user = QStringLiteral("ann");
        job->priority = priority;
        return util::jobItemData(job);
    };
    CustomModelViewDock::Rows rows;
    rows.insert(501, row(501, 501, 10));
    rows.insert(502, row(502, 501, 30));
    rows.insert(503, row(503, 501, 20));
    rows.insert(504, row(504, 504, 40));
    rows.insert(505, row(505, 999, 50));  // its leading job is not in the list
    dock.updateData(rows);
    ASSERT_TRUE(dock.usesListEngine());
    QTreeView* view = dock.treeView();
    QAbstractItemModel* shown = view->model();
    view->sortByColumn(::util::JobColumn::kPriority, Qt::AscendingOrder);
    // "id{rows below}" for every row, depth first.
    std::function<QString(const QModelIndex&)> tree = [&](const QModelIndex& parent) {
        QStringList parts;
        for (int r = 0; r < shown->rowCount(parent); ++r) {
            const QModelIndex index = shown->index(r, 0, parent);
            QString text = index.data().toString();
            if (shown->rowCount(index) > 0) {
                text += "{" + tree(index) + "}";
            }
            parts << text;
        }
        return parts.join(' ');
    };
    auto currentId = [&] {
        const QModelIndex current = view->selectionModel()->currentIndex();
        return current.parent().isValid() ? -1 : current.data().toInt();
    };
    dock.selectByColumn(0, 503, QItemSelectionModel::Select | QItemSelectionModel::Current);
    EXPECT_EQ(tree(QModelIndex()), "501 503 502 504 505");
    ASSERT_EQ(currentId(), 503);

    asTree->setValue(true);
    EXPECT_TRUE(dock.usesListEngine());
    EXPECT_EQ(view->model(), shown);
    EXPECT_EQ(tree(QModelIndex()), "501{503 502} 503 502 504 505");
    EXPECT_EQ(currentId(), 503);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(dock.shownIndexOfId(503).row(), {}));

    // 503 joins the group 504 leads, and ends first by priority.
    dock.updateData({{503, row(503, 504, 5)}});
    EXPECT_EQ(tree(QModelIndex()), "503 501{502} 502 504{503} 505");
    EXPECT_EQ(currentId(), 503);

    // With a level: the leading jobs within their groups, each counting
    // by the member rows it shows.
    dock.setLevelState({QStringLiteral("Status")});
    view->expandAll();
    EXPECT_EQ(tree(QModelIndex()), "running (5){503 501{502} 502 504{503} 505}");
    asTree->setValue(false);
    EXPECT_EQ(view->model(), shown);
    EXPECT_EQ(tree(QModelIndex()), "running (5){503 501 502 504 505}");
    asTree->setValue(true);
    dock.updateData({{502, row(502, 502, 30)}});
    EXPECT_EQ(tree(QModelIndex()), "running (5){503 501 502 504{503} 505}");
    asTree->setValue(false);
}

TEST_F(StoreDockTest, AReloadRemovesTheJobsTheFarmNoLongerHas) {
    CustomModelViewDock& dock = makeDock();
    // A job the farm never had (a removal the feed lost) is in the store.
    auto ghost = std::make_shared<type::VornJob>(
        *std::dynamic_pointer_cast<type::VornJob>(dock.items().first()->element()));
    ghost->id = 987654;
    store_.applyUpdates({{ghost->id, util::jobItemData(ghost)}});
    ASSERT_EQ(dock.items().size(), jobCount() + 1);
    ASSERT_TRUE(dock.holdsRow(ghost->id));

    dock.resetModels();
    ASSERT_TRUE(spinUntil([&] { return !dock.reloading(); }, 10000));
    EXPECT_FALSE(store_.contains(ghost->id));
    EXPECT_EQ(dock.items().size(), jobCount());
    EXPECT_FALSE(dock.holdsRow(ghost->id));
}

// A reload that read the farm while a job was there only between two looks
// of the change feed: the feed tells neither its coming nor its going, and
// the job stayed listed for good. What only the reload brought is read from
// the farm again: a job the farm no longer has goes, one it has (the store
// had missed it) stays.
TEST_F(StoreDockTest, AJobTheFarmHadOnlyWhileAReloadReadItDoesNotStayListed) {
    CustomModelViewDock::setBroughtAloneCheckMs(0);
    constexpr int kFleeting = 987654;
    auto fleeting = std::make_shared<std::atomic<bool>>(false);
    const CustomModelViewDock::FetchFunction read = ui::listdock::jobFetchFunction();
    auto dock = std::make_unique<CustomModelViewDock>();
    dock->setStore(&store_);
    dock->init(
        QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
        [read, fleeting] {
            CustomModelViewDock::Rows rows = read();
            if (fleeting->load() && !rows.isEmpty()) {
                // The answer has a job submitted just before the farm was
                // read and removed just after.
                auto job = std::make_shared<type::VornJob>(
                    *std::dynamic_pointer_cast<type::VornJob>(rows.first().element));
                job->id = kFleeting;
                rows.insert(job->id, util::jobItemData(job));
            }
            return rows;
        },
        ui::listdock::jobBackgroundFunction({}));
    vntest::DockModelTesters testers(*dock);
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    ASSERT_EQ(store_.size(), jobCount());
    // A job on the farm that the store missed.
    const int missed = firstJobId();
    store_.applyRemovals({missed});

    bool brought = false;
    QObject::connect(&store_, &context::RowStore::changed, dock.get(),
                     [&](const context::StoreChange& change) {
                         brought = brought || change.added.contains(QVariant(kFleeting));
                     });
    fleeting->store(true);
    dock->resetModels();
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    fleeting->store(false);
    ASSERT_TRUE(brought) << "the answer brought it";
    EXPECT_TRUE(spinUntil([&] { return !store_.contains(kFleeting); }, 10000));
    EXPECT_FALSE(dock->holdsRow(kFleeting));
    EXPECT_TRUE(store_.contains(missed));
    EXPECT_TRUE(dock->holdsRow(missed));
    EXPECT_EQ(dock->items().size(), jobCount());
}

// The user's reload while the farm moves: a job the feed told removed and
// a priority it told changed since the last reload stay as the feed told
// them, as the farm has them. The reload took an answer the program had
// kept for ten seconds, older than the feed's word, and brought the removed
// job back and the old priority with it, for good: the feed had told them
// once already.
TEST_F(StoreDockTest, AReloadShowsTheFarmAsItIsNotAsAnEarlierReloadFoundIt) {
    CustomModelViewDock& dock = makeDock();
    const int changed = firstJobId();
    const int removed = changed + 1;
    ASSERT_TRUE(store_.contains(removed));
    const QMap<QVariant, type::VornItemData> told = pushed(dock, changed, 4321);
    changeJob(changed, 4321);
    {
        auto lock = sim().lock();
        ASSERT_TRUE(sim().state().removeJob(removed));
    }
    store_.applyRemovals({removed});
    store_.applyUpdates(told);
    ASSERT_EQ(priorityOf(dock, changed), 4321);

    dock.resetModels();
    ASSERT_TRUE(spinUntil([&] { return !dock.reloading(); }, 10000));
    EXPECT_FALSE(store_.contains(removed));
    EXPECT_FALSE(dock.holdsRow(removed));
    EXPECT_EQ(priorityOf(dock, changed), 4321);
    EXPECT_EQ(dock.items().size(), jobCount());
}

// A farm that came back (its change feed starts afresh) resets the list's
// models: the rows chosen that the farm still has stay chosen, in their
// order, the current row stays current and the panes are handed nothing
// anew; a row the farm no longer has leaves the selection. The reset let
// go of the whole selection while the panes still showed their row.
TEST_F(StoreDockTest, AFarmThatCameBackKeepsTheRowsChosenThatItStillHas) {
    context::WorkerStore workers;
    struct Case {
        const char* what;
        context::RowStore* store;
        QString type;
        const ::util::ListColumns* columns;
        CustomModelViewDock::FetchFunction fetch;
        CustomModelViewDock::BackgroundFunction background;
        QVariant ghost;  // a row the farm does not have
    };
    const QList<Case> cases{
        {"jobs", &store_, QStringLiteral("job"), &::util::jobColumns(),
         ui::listdock::jobFetchFunction(), ui::listdock::jobBackgroundFunction({}), 987654},
        {"workers", &workers, QStringLiteral("worker"), &::util::workerColumns(),
         ui::listdock::workerFetchFunction(), ui::listdock::workerBackgroundFunction({}),
         QStringLiteral("127.0.9.99")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dock = std::make_unique<CustomModelViewDock>();
        dock->setStore(c.store);
        dock->init(QStringLiteral("List"), c.type, *c.columns, c.fetch, c.background);
        vntest::DockModelTesters testers(*dock);
        ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
        ASSERT_TRUE(dock->usesListEngine());
        QStringList chosen;
        dock->setSelectionCallback([&](const QVector<std::shared_ptr<type::VornItem>>& items) {
            for (const auto& item : items) {
                chosen << item->data(0).toString();
            }
        });
        // A row the feed brought that the farm has lost since.
        auto ghost = dock->items().first()->element();
        if (auto job = std::dynamic_pointer_cast<type::VornJob>(ghost)) {
            auto copy = std::make_shared<type::VornJob>(*job);
            copy->id = c.ghost.toInt();
            c.store->applyUpdates({{c.ghost, util::jobItemData(copy)}});
        } else {
            auto copy = std::make_shared<type::VornWorker>(
                *std::dynamic_pointer_cast<type::VornWorker>(ghost));
            copy->name = c.ghost.toString();
            c.store->applyUpdates({{c.ghost, util::workerItemData(copy)}});
        }
        const auto items = dock->items();
        ASSERT_GE(items.size(), 4);
        std::shared_ptr<type::VornItem> ghostItem;
        for (const auto& item : items) {
            if (item->data(0) == c.ghost) {
                ghostItem = item;
            }
        }
        ASSERT_TRUE(ghostItem);
        // Chosen out of the list's order, the ghost among them; the first
        // one clicked is current.
        QVector<std::shared_ptr<type::VornItem>> picks;
        for (const auto& item : items) {
            if (item != ghostItem && picks.size() < 2) {
                picks.prepend(item);
            }
        }
        picks.insert(1, ghostItem);
        dock->setSelection(picks);
        const QVariant current = dock->itemOfIndex(dock->treeView()->currentIndex())->data(0);
        ASSERT_EQ(current, picks.first()->data(0));
        chosen.clear();

        dock->resetModels();
        ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
        ASSERT_FALSE(dock->holdsRow(c.ghost));
        QStringList kept;
        for (const auto& item : dock->selectedItems()) {
            kept << item->data(0).toString();
        }
        EXPECT_EQ(
            kept.join(QLatin1Char(' ')).toStdString(),
            (picks.at(0)->data(0).toString() + QLatin1Char(' ') + picks.at(2)->data(0).toString())
                .toStdString());
        const std::shared_ptr<type::VornItem> after =
            dock->itemOfIndex(dock->treeView()->currentIndex());
        ASSERT_TRUE(after);
        EXPECT_EQ(after->data(0), current);
        EXPECT_TRUE(chosen.isEmpty()) << chosen.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(StoreDockTest, FirstRowsFromTheFeedReachTheGroupingTree) {
    // The farm answered with no jobs; the feed then brings them.
    CustomModelViewDock& dock = makeDock(false);
    EXPECT_EQ(dock.items().size(), 0);
    CustomModelViewDock::Rows rows = ui::listdock::fetchJobs(ui::listdock::jobQuery());
    ASSERT_FALSE(rows.isEmpty());
    dock.updateData(rows);
    EXPECT_EQ(dock.items().size(), rows.size());
    EXPECT_TRUE(dock.usesListEngine());
    EXPECT_EQ(dock.listEngine()->heldCount(), rows.size());
    EXPECT_EQ(dock.treeView()->model()->rowCount(), rows.size());

    // The same without a store: the flat model and the tree in one order.
    auto bare = std::make_unique<CustomModelViewDock>();
    bare->init(
        QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
        [] { return CustomModelViewDock::Rows(); }, ui::listdock::jobBackgroundFunction({}));
    vntest::DockModelTesters testers(*bare);
    ASSERT_TRUE(spinUntil([&] { return !bare->reloading(); }, 10000));
    bare->updateData(rows);
    EXPECT_EQ(bare->items().size(), rows.size());
    EXPECT_EQ(bare->groupingModel()->rowCount(), rows.size());
}

// The first load shows a page of the farm's rows while the whole list is on
// its way; the whole list then replaces it, as one reload. A page that comes
// after the whole list is dropped, and a list the store already holds asks
// for none.
TEST_F(StoreDockTest, AFirstPageShowsUntilTheWholeListReplacesIt) {
    struct Gate {
        QSemaphore open;
        std::atomic<int> asked{0};
        std::atomic<int> answered{0};
    };
    auto whole = std::make_shared<Gate>();
    auto page = std::make_shared<Gate>();
    // Each fetch waits (bounded) until the test lets it answer.
    const auto gated = [](std::shared_ptr<Gate> gate, int limit) {
        return [gate, limit] {
            auto query = std::make_shared<VnQuery>(ui::listdock::jobQuery());
            query->limit(limit);
            return CustomModelViewDock::FetchFunction([gate, query] {
                ++gate->asked;
                gate->open.tryAcquire(1, 10000);
                CustomModelViewDock::Rows rows = ui::listdock::fetchJobs(*query);
                ++gate->answered;
                return rows;
            });
        };
    };
    const int pageRows = 3;
    ASSERT_GT(jobCount(), pageRows);
    auto dock = std::make_unique<CustomModelViewDock>();
    dock->setStore(&store_);
    dock->setBackgroundFetch(gated(whole, 0));
    dock->setFirstPageFetch(gated(page, pageRows));
    QSignalSpy reloaded(dock.get(), &CustomModelViewDock::reloaded);
    page->open.release();
    dock->init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
               ui::listdock::jobFetchFunction(), ui::listdock::jobBackgroundFunction({}));
    vntest::DockModelTesters testers(*dock);

    // The page shows while the whole list is held; the reload is not over.
    ASSERT_TRUE(spinUntil([&] { return dock->items().size() == pageRows; }, 10000));
    EXPECT_EQ(dock->treeView()->model()->rowCount(), pageRows);
    EXPECT_TRUE(dock->reloading());
    EXPECT_EQ(reloaded.count(), 0);
    whole->open.release();
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    EXPECT_EQ(dock->items().size(), jobCount());
    EXPECT_EQ(store_.size(), jobCount());
    EXPECT_EQ(reloaded.count(), 1);

    // The store holds the list: a reload asks for no page.
    dock->resetModels();
    whole->open.release();
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    EXPECT_EQ(page->asked.load(), 1);
    EXPECT_EQ(whole->asked.load(), 2);

    // A late page (the whole list came first) leaves the whole list.
    dock.reset();
    context::JobStore fresh;
    auto second = std::make_unique<CustomModelViewDock>();
    second->setStore(&fresh);
    second->setBackgroundFetch(gated(whole, 0));
    second->setFirstPageFetch(gated(page, pageRows));
    whole->open.release();
    second->init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
                 ui::listdock::jobFetchFunction(), ui::listdock::jobBackgroundFunction({}));
    vntest::DockModelTesters secondTesters(*second);
    ASSERT_TRUE(spinUntil([&] { return !second->reloading(); }, 10000));
    ASSERT_EQ(second->items().size(), jobCount());
    page->open.release();
    ASSERT_TRUE(spinUntil([&] { return page->answered.load() == 2; }, 10000));
    vntest::spinFor(200);  // its completion's turn on this thread
    EXPECT_EQ(second->items().size(), jobCount());
    EXPECT_EQ(fresh.size(), jobCount());
    EXPECT_EQ(second->treeView()->model()->rowCount(), jobCount());
}

}  // namespace
