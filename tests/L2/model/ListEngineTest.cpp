// The list engine over a job store: what each kind of change announces
// (a move, one insertion or removal, the changed cells), level rows kept
// with counts that follow the filter, and seeded random streams of store
// batches, grouped and flat, filtered and not, sorted both ways, through a
// tree view with rows selected: after every batch the tree is the one a
// fresh full sort gives and the selected ids are the ones selected before
// that are still shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QSet>
#include <QSignalSpy>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>

#include "FilterTestSupport.h"
#include "GroupingTestSupport.h"
#include "QtPrinters.h"
#include "TimedCases.h"
#include "context/RowStore.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/ListEngine.h"
#include "model/NumericSortRules.h"
#include "model/ValueOrder.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "model/VornItemModel.h"

using namespace modeltest;

// Named inside the unnamed namespace: the tests of a folder are compiled
// in batches, and their helpers share names.
namespace {
namespace listengine {

constexpr int kName = 1;
constexpr int kCluster = 4;
constexpr int kProgress = 7;

// A job as the tests change it.
struct Job {
    int id = 0;
    QString name;
    QString status = "running";
    int priority = 50;
    QString cluster = "c0";
    QString user = "ann";
    int progress = 0;
    QString progressText;  // shown instead of the share when given
};

type::VornItemData rowOf(const Job& j) {
    JobFields fields{j.id, j.name, j.status, j.priority, j.cluster, j.user};
    type::VornItemData row = jobRow(fields);
    row.values.insert(kProgress,
                      j.progressText.isEmpty() ? QString("%1%").arg(j.progress) : j.progressText);
    return row;
}

context::RowStore::Rows rowsOf(const QList<Job>& jobs) {
    context::RowStore::Rows rows;
    for (const Job& j : jobs) {
        rows.insert(j.id, rowOf(j));
    }
    return rows;
}

// The record's cluster, a key that is read from the record, not a column.
model::GetLevelKeyFunction clusterOfRecord() {
    return model::GetLevelKeyFunction::text([](const type::VornItem* node) -> const QString& {
        static const QString none;
        const type::VornJob* job = node && node->element() ? node->element()->asJob() : nullptr;
        return job ? job->cluster : none;
    });
}

struct Engine {
    explicit Engine(const QList<Job>& jobs = {}, bool checked = true)
        : engine(jobTitles(), {0, 1, 2, 5}) {
        useMemoryFilterSettings();
        engine.setPositionalNumericalSorting(kProgress, 1);
        store.applyUpdates(rowsOf(jobs));
        engine.setStore(&store);
        if (checked) {
            checker = tester(&engine);
        }
    }
    void update(const QList<Job>& jobs) { store.applyUpdates(rowsOf(jobs)); }
    QString text() const { return treeText(engine); }

    context::RowStore store;
    model::ListEngine engine;
    std::unique_ptr<QAbstractItemModelTester> checker;
};

QList<Job> fourJobs() {
    return {{1, "render_a", "running", 40, "c0", "ann", 10},
            {2, "comp_b", "pending", 60, "c1", "bob", 20},
            {3, "render_c", "running", 50, "c0", "ann", 30},
            {4, "render_d", "failed", 70, "c1", "bob", 40}};
}

TEST(ListEngine, EachKindOfChangeIsAnnouncedAsWhatItIs) {
    Engine e(fourJobs());
    e.engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr}});
    e.engine.sort(kPriority, Qt::AscendingOrder);
    ASSERT_EQ(e.text(), "ann (2){1 3} bob (2){2 4}");
    SignalLog log(&e.engine);
    QSignalSpy moved(&e.engine, &QAbstractItemModel::rowsMoved);

    // A cell that does not order anything: that cell alone.
    QList<Job> jobs = fourJobs();
    jobs[0].name = "render_aa";
    e.update({jobs[0]});
    EXPECT_EQ(log.entries, QStringList({"dataChanged 0,1-0,1"}));
    EXPECT_EQ(moved.count(), 0);

    // The sorted column: one move in the group, then its cell.
    log.entries.clear();
    jobs[0].priority = 55;
    e.update({jobs[0]});
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(log.entries, QStringList({"dataChanged 1,3-1,3"}));
    EXPECT_EQ(e.text(), "ann (2){3 1} bob (2){2 4}");

    // A level key: a move into the other group (kept by views), the counts.
    log.entries.clear();
    moved.clear();
    jobs[0].user = "bob";
    e.update({jobs[0]});
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(log.count("aboutToInsert") + log.count("aboutToRemove"), 0);
    EXPECT_EQ(e.text(), "ann (1){3} bob (3){1 2 4}");
    // Both level rows' counts, each announced as its whole row (a view
    // told of one cell measures the rows above it to find it).
    const QString last = QString::number(e.engine.columnCount() - 1);
    EXPECT_TRUE(log.entries.contains("dataChanged 0,0-0," + last))
        << log.entries.join("; ").toStdString();
    EXPECT_TRUE(log.entries.contains("dataChanged 1,0-1," + last))
        << log.entries.join("; ").toStdString();

    // The last row of a group leaving it: the group goes with it.
    log.entries.clear();
    moved.clear();
    jobs[2].user = "bob";
    e.update({jobs[2]});
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(log.count("aboutToRemove"), 1);
    EXPECT_EQ(e.text(), "bob (4){3 1 2 4}");

    // A new key: its group comes in its place, then the row moves into it.
    log.entries.clear();
    jobs[3].user = "ann";
    e.update({jobs[3]});
    EXPECT_EQ(e.text(), "ann (1){4} bob (3){3 1 2}");

    // Rows that leave and enter the filter: one removal, one insertion.
    e.engine.setFilterText("render");
    ASSERT_EQ(e.text(), "ann (1){4} bob (2){3 1}");
    log.entries.clear();
    jobs[1].name = "render_b";
    e.update({jobs[1]});
    EXPECT_EQ(log.count("aboutToInsert"), 1);
    EXPECT_EQ(log.count("aboutToRemove"), 0);
    EXPECT_EQ(e.text(), "ann (1){4} bob (3){3 1 2}");
    log.entries.clear();
    jobs[3].name = "comp_d";
    e.update({jobs[3]});
    EXPECT_EQ(log.count("aboutToRemove"), 1) << "the group and its row, one removal";
    EXPECT_EQ(log.count("aboutToInsert"), 0);
    EXPECT_EQ(e.text(), "bob (3){3 1 2}");

    // Removed and added rows.
    log.entries.clear();
    e.store.applyRemovals({3});
    EXPECT_EQ(log.count("aboutToRemove"), 1);
    e.update({{9, "render_z", "running", 1, "c0", "cho", 0}});
    EXPECT_EQ(e.text(), "bob (2){1 2} cho (1){9}");
    EXPECT_EQ(e.engine.heldCount(), 4);
}

// A row's colour follows its record (the status's, in the program): a
// changed row is told whole, its colour's roles named, so that a view
// repaints every cell in the new colour and not only the changed ones. A
// few rows are told one by one; many that move are told after one change
// of layout.
QVariant statusColour(const type::VornItemData* row) {
    if (!row) {
        return QVariant();
    }
    const bool running = row->values.value(kStatus).toString() == "running";
    return QColor(running ? Qt::green : Qt::yellow);
}

// The rows a spy of dataChanged saw told whole with their colour, by id,
// each with how often.
QMap<int, int> toldWhole(const QSignalSpy& changed, const model::ListEngine& engine) {
    QMap<int, int> told;
    const int last = engine.columnCount() - 1;
    for (const QList<QVariant>& signal : changed) {
        const auto from = signal.at(0).value<QModelIndex>();
        const auto to = signal.at(1).value<QModelIndex>();
        const auto roles = signal.at(2).value<QVector<int>>();
        EXPECT_EQ(from.row(), to.row());
        if (from.column() == 0 && to.column() == last &&
            (roles.isEmpty() || roles.contains(Qt::BackgroundRole))) {
            ++told[engine.idOf(from).toInt()];
        }
    }
    return told;
}

TEST(ListEngine, AChangedRowOfAColouredListIsToldWholeWithItsColour) {
    struct Case {
        const char* what;
        int changed;        // rows whose status changes
        bool alsoPriority;  // and whose sorted priority changes with it
    };
    const Case cases[] = {{"one row's status", 1, false},
                          {"a few rows' status", 3, false},
                          {"many rows moved by the sort", 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Job> jobs;
        for (int id = 1; id <= 60; ++id) {
            jobs.append({id, QString("render_%1").arg(id), "pending", id, "c0", "ann", 0});
        }
        Engine e(jobs);
        e.engine.setBackgroundRoleFunction(statusColour);
        e.engine.sort(kPriority, Qt::AscendingOrder);
        const int last = e.engine.columnCount() - 1;
        QSignalSpy changed(&e.engine, &QAbstractItemModel::dataChanged);
        QSignalSpy layouts(&e.engine, &QAbstractItemModel::layoutChanged);
        QList<Job> batch;
        for (int i = 0; i < c.changed; ++i) {
            Job j = jobs[i];
            j.status = "running";
            if (c.alsoPriority) {
                j.priority = 1000 - i;
            }
            batch.append(j);
        }
        e.update(batch);
        EXPECT_EQ(layouts.count() > 0, c.alsoPriority) << "the path of many moved rows";

        const QMap<int, int> told = toldWhole(changed, e.engine);
        for (const Job& j : batch) {
            EXPECT_TRUE(told.contains(j.id)) << "row " << j.id << " told cell by cell";
            const QModelIndex cell = e.engine.indexOfId(j.id, last);
            EXPECT_EQ(e.engine.data(cell, Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
        }
        EXPECT_EQ(told.size(), c.changed);
    }
}

TEST(ListEngine, LevelRowsAreKeptAndTheirCountsFollowTheFilter) {
    Engine e(fourJobs());
    e.engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                        {model::GetLevelKeyFunction::column(kStatus), nullptr}});
    e.engine.sort(0, Qt::DescendingOrder);
    ASSERT_EQ(e.text(), "ann (2){running (2){3 1}} bob (2){failed (1){4} pending (1){2}}");
    const QPersistentModelIndex bob = e.engine.index(1, 0);
    const QPersistentModelIndex failed = e.engine.index(0, 0, bob);
    e.engine.setStatuses(kStatus, {"running", "failed"});
    EXPECT_EQ(e.text(), "ann (2){running (2){3 1}} bob (1){failed (1){4}}");
    EXPECT_EQ(e.engine.shownCount(), 3);
    // The level rows shown before are the same rows.
    EXPECT_TRUE(failed.isValid());
    EXPECT_EQ(failed.data().toString(), "failed (1)");
    EXPECT_EQ(e.engine.levelKey(failed), QVariant("failed"));

    QList<Job> jobs = fourJobs();
    jobs[1].status = "running";
    e.update({jobs[1]});
    EXPECT_EQ(e.text(), "ann (2){running (2){3 1}} bob (2){failed (1){4} running (1){2}}");
    EXPECT_EQ(failed.data().toString(), "failed (1)");

    e.engine.setFilterText("status:=fail");
    EXPECT_EQ(e.text(), "bob (1){failed (1){4}}");
    EXPECT_EQ(failed.data().toString(), "failed (1)");
    e.engine.setFilterText(QString());
    e.engine.setStatuses(kStatus, {});
    EXPECT_EQ(e.text(), "ann (2){running (2){3 1}} bob (2){failed (1){4} running (1){2}}");

    // A key of a list of texts puts the row under each of its texts.
    e.engine.setLevels({{model::GetLevelKeyFunction([](const std::shared_ptr<type::VornItem>& n) {
                             return QVariant(QStringList{n->data(kUser).toString(), "all"});
                         }),
                         nullptr}});
    EXPECT_EQ(e.text(), "all (4){4 3 2 1} ann (2){3 1} bob (2){4 2}");
    jobs[2].user = "bob";
    e.update({jobs[2]});
    EXPECT_EQ(e.text(), "all (4){4 3 2 1} ann (1){1} bob (3){4 3 2}");
    EXPECT_EQ(e.engine.indexOfId(3).parent().data().toString(), "all (4)");

    // A free-text term that a level row's key holds is met by every row
    // below it; the other terms still ask the row.
    const struct {
        const char* filter;
        const char* tree;
    } byKey[] = {{"all", "all (4){4 3 2 1}"},
                 {"all,render", "all (3){4 3 1}"},
                 {"all,ann", "all (1){1}"},
                 {"ann,render", "all (1){1} ann (1){1}"},
                 {"bob,b", "all (3){4 3 2} bob (3){4 3 2}"}};
    for (const auto& c : byKey) {
        e.engine.setFilterText(c.filter);
        EXPECT_EQ(e.text(), c.tree) << c.filter;
    }
    e.engine.setFilterText(QString());
}

TEST(ListEngine, AnOrderFunctionOrdersTheLevelRowsInBothDirections) {
    Engine e(fourJobs());
    e.engine.setLevels(
        {{model::GetLevelKeyFunction::column(kUser), model::reverseLevelOrderFunction()}});
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        e.engine.sort(kPriority, order);
        EXPECT_EQ(e.text(), order == Qt::AscendingOrder ? "bob (2){2 4} ann (2){1 3}"
                                                        : "bob (2){4 2} ann (2){3 1}");
    }
    e.update({{7, "x", "running", 1, "c0", "ben", 0}});
    EXPECT_EQ(e.text(), "bob (2){4 2} ben (1){7} ann (2){3 1}");
}

// ---------------------------------------------------------------------------
// Random streams of batches

enum class Levels { Flat, UserStatus, UserCluster };
struct Config {
    Levels levels;
    bool filtered;
    int sortColumn;
    Qt::SortOrder order;
};

QString configName(const Config& c) {
    const char* levels[] = {"flat", "user+status", "user+record's cluster"};
    return QString("%1, %2, column %3 %4")
        .arg(levels[static_cast<int>(c.levels)])
        .arg(c.filtered ? "filtered" : "unfiltered")
        .arg(c.sortColumn)
        .arg(c.order == Qt::AscendingOrder ? "ascending" : "descending");
}

// The order a fresh sort gives: the column's values (Progress by its
// number), then ids, the whole reversed for a descending sort.
bool freshLess(const Job& a, const Job& b, const Config& c) {
    auto ascending = [&c](const Job& l, const Job& r) {
        auto tie = [&]() { return l.id < r.id; };
        switch (c.sortColumn) {
            case kPriority:
                return l.priority != r.priority ? l.priority < r.priority : tie();
            case kName:
                return l.name != r.name ? l.name < r.name : tie();
            case kProgress:
                return l.progress != r.progress ? l.progress < r.progress : tie();
            default:
                return tie();
        }
    };
    return c.order == Qt::AscendingOrder ? ascending(a, b) : ascending(b, a);
}

// What passes the filter of the random streams: "render" in the name (no
// user, status or level key holds it) and a status among two.
bool passes(const Job& j, const Config& c) {
    return !c.filtered ||
           (j.name.contains("render") && (j.status == "running" || j.status == "pending"));
}

QString freshTree(const QMap<int, Job>& jobs, const Config& c) {
    // Keys in value order (lower-case texts), rows by the fresh order.
    std::map<QString, std::map<QString, std::vector<Job>>> grouped;
    std::vector<Job> flat;
    for (const Job& j : jobs) {
        if (!passes(j, c)) {
            continue;
        }
        switch (c.levels) {
            case Levels::Flat:
                flat.push_back(j);
                break;
            case Levels::UserStatus:
                grouped[j.user][j.status].push_back(j);
                break;
            case Levels::UserCluster:
                grouped[j.user][j.cluster].push_back(j);
                break;
        }
    }
    auto ids = [&c](std::vector<Job> rows) {
        std::sort(rows.begin(), rows.end(),
                  [&c](const Job& a, const Job& b) { return freshLess(a, b, c); });
        QStringList texts;
        for (const Job& j : rows) {
            texts.append(QString::number(j.id));
        }
        return texts.join(' ');
    };
    if (c.levels == Levels::Flat) {
        return ids(flat);
    }
    QStringList outer;
    for (const auto& user : grouped) {
        QStringList inner;
        int total = 0;
        for (const auto& second : user.second) {
            inner.append(QString("%1 (%2){%3}")
                             .arg(second.first)
                             .arg(second.second.size())
                             .arg(ids(second.second)));
            total += static_cast<int>(second.second.size());
        }
        outer.append(QString("%1 (%2){%3}").arg(user.first).arg(total).arg(inner.join(' ')));
    }
    return outer.join(' ');
}

QSet<int> selectedIds(const QTreeView& view, const model::ListEngine& engine) {
    QSet<int> ids;
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) {
        if (!engine.isLevel(index)) {
            ids.insert(engine.idOf(index).toInt());
        }
    }
    return ids;
}

struct Stream {
    explicit Stream(unsigned seed) : random(seed) {}
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    Job fresh(int id) {
        static const char* const users[] = {"ann", "bob", "cho", "dev"};
        static const char* const statuses[] = {"running", "pending", "failed", "complete"};
        Job j;
        j.id = id;
        j.name = QString("%1_%2").arg(pick(3) == 0 ? "comp" : "render").arg(pick(40));
        j.status = statuses[pick(4)];
        j.priority = pick(20);
        j.cluster = QString("c%1").arg(pick(3));
        j.user = users[pick(4)];
        j.progress = pick(101);
        return j;
    }
    // One field of the job changed: what orders it, groups it or filters it.
    void change(Job& j) {
        const Job other = fresh(j.id);
        switch (pick(6)) {
            case 0:
                j.priority = other.priority;
                break;
            case 1:
                j.progress = other.progress;
                break;
            case 2:
                j.name = other.name;
                break;
            case 3:
                j.status = other.status;
                break;
            case 4:
                j.user = other.user;
                break;
            default:
                j.cluster = other.cluster;
                break;
        }
    }
    std::mt19937 random;
};

// The levels and the filter of a stream's configuration.
void setUp(model::ListEngine& engine, const Config& c) {
    if (c.levels == Levels::UserStatus) {
        engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                          {model::GetLevelKeyFunction::column(kStatus), nullptr}});
    } else if (c.levels == Levels::UserCluster) {
        engine.setLevels(
            {{model::GetLevelKeyFunction::column(kUser), nullptr}, {clusterOfRecord(), nullptr}});
    }
    if (c.filtered) {
        engine.setFilterText("render");
        engine.setStatuses(kStatus, {"running", "pending"});
    }
}

// A tree view of the engine as a list dock has it, sorted as configured.
void showSorted(QTreeView& view, model::ListEngine& engine, const Config& c) {
    view.setModel(&engine);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSortingEnabled(true);
    view.sortByColumn(c.sortColumn, c.order);
    view.resize(600, 400);
    view.show();
}

TEST(ListEngine, RandomBatchesLeaveTheTreeOfAFreshSortAndTheSelectionAsItWas) {
    std::vector<Config> configs;
    for (Levels levels : {Levels::Flat, Levels::UserStatus, Levels::UserCluster}) {
        for (bool filtered : {false, true}) {
            for (int column : {kPriority, kName, kProgress}) {
                for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                    configs.push_back({levels, filtered, column, order});
                }
            }
        }
    }
    constexpr int kBatches = 30;
    unsigned seed = 4801;
    for (Config c : configs) {
        SCOPED_TRACE(configName(c).toStdString());
        Stream stream(++seed);
        QMap<int, Job> jobs;
        for (int id = 1; id <= 120; ++id) {
            jobs.insert(id, stream.fresh(id));
        }
        Engine e(jobs.values());
        setUp(e.engine, c);
        QTreeView view;
        showSorted(view, e.engine, c);
        view.expandAll();
        ASSERT_EQ(e.text(), freshTree(jobs, c));
        int nextId = 1000;
        for (int b = 0; b < kBatches; ++b) {
            SCOPED_TRACE(b);
            // A few rows chosen anew now and then; one of them current.
            if (b % 10 == 0) {
                view.selectionModel()->clearSelection();
                for (int i = 0; i < 8; ++i) {
                    const QModelIndex index =
                        e.engine.indexOfId(jobs.keys().at(stream.pick(jobs.size())));
                    if (index.isValid()) {
                        view.selectionModel()->select(
                            index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                        view.selectionModel()->setCurrentIndex(index,
                                                               QItemSelectionModel::NoUpdate);
                    }
                }
            }
            const QSet<int> before = selectedIds(view, e.engine);
            const QModelIndex currentIndex = view.selectionModel()->currentIndex();
            const QVariant current = e.engine.idOf(currentIndex);
            // One batch: changed rows and new ones, then removals.
            QList<Job> changed;
            const int changes = 1 + stream.pick(12);
            for (int i = 0; i < changes && !jobs.isEmpty(); ++i) {
                Job& j = jobs[jobs.keys().at(stream.pick(jobs.size()))];
                stream.change(j);
                if (stream.pick(3) == 0) {
                    stream.change(j);
                }
                changed.append(j);
            }
            for (int i = stream.pick(4); i > 0; --i) {
                const Job j = stream.fresh(nextId++);
                jobs.insert(j.id, j);
                changed.append(j);
            }
            e.update(changed);
            QVariantList gone;
            for (int i = stream.pick(4); i > 0 && !jobs.isEmpty(); --i) {
                const int id = jobs.keys().at(stream.pick(jobs.size()));
                jobs.remove(id);
                gone.append(id);
            }
            e.store.applyRemovals(gone);
            QCoreApplication::processEvents();
            if (b % 7 == 6) {
                view.expandAll();
            }
            // Now and then the header clicked again: the other direction.
            if (b % 5 == 4) {
                c.order = c.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
                view.sortByColumn(c.sortColumn, c.order);
            }

            ASSERT_EQ(e.text(), freshTree(jobs, c));
            QSet<int> stay;
            for (int id : before) {
                if (jobs.contains(id) && passes(jobs.value(id), c)) {
                    stay.insert(id);
                }
            }
            EXPECT_EQ(selectedIds(view, e.engine), stay);
            if (current.isValid() && stay.contains(current.toInt())) {
                EXPECT_EQ(e.engine.idOf(view.selectionModel()->currentIndex()), current);
            }
        }
        // The filter let go and set again: the rows it held back come
        // back in the order kept for them meanwhile.
        if (c.filtered) {
            e.engine.setFilterText("");
            e.engine.setFilterText("render");
            EXPECT_EQ(e.text(), freshTree(jobs, c));
        }
        // A reload: the same rows, a few changed, in one announcement.
        for (int i = 0; i < 5; ++i) {
            stream.change(jobs[jobs.keys().at(stream.pick(jobs.size()))]);
        }
        e.store.applyReload(rowsOf(jobs.values()));
        EXPECT_EQ(e.text(), freshTree(jobs, c));
        // A full build places the rows by the keys the batches left them.
        e.engine.rebuild();
        EXPECT_EQ(e.text(), freshTree(jobs, c));
    }
}

// A reload in slices, each slice built after the store took it and only
// the slice's rows read (the rows held keep what was read of them), with
// the live feed's batches between the slices: after every slice and batch
// the tree is the one a fresh build of every row gives, and at the end the
// one of a fresh sort.
TEST(ListEngine, AReloadBuiltSliceAfterSliceGivesTheTreeOfAFreshBuild) {
    std::vector<Config> configs;
    for (Levels levels : {Levels::Flat, Levels::UserStatus, Levels::UserCluster}) {
        for (bool filtered : {false, true}) {
            configs.push_back({levels, filtered, levels == Levels::Flat ? kProgress : kPriority,
                               filtered ? Qt::DescendingOrder : Qt::AscendingOrder});
        }
    }
    unsigned seed = 7301;
    for (const Config& c : configs) {
        SCOPED_TRACE(configName(c).toStdString());
        Stream stream(++seed);
        QMap<int, Job> jobs;
        for (int id = 1; id <= 150; ++id) {
            jobs.insert(id, stream.fresh(id));
        }
        auto configure = [&c](model::ListEngine& engine) {
            if (c.levels == Levels::UserStatus) {
                engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                                  {model::GetLevelKeyFunction::column(kStatus), nullptr}});
            } else if (c.levels == Levels::UserCluster) {
                engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                                  {clusterOfRecord(), nullptr}});
            }
            if (c.filtered) {
                engine.setFilterText("render");
                engine.setStatuses(kStatus, {"running", "pending"});
            }
            engine.sort(c.sortColumn, c.order);
        };
        Engine e(jobs.values());
        e.engine.setStore(&e.store, false);
        configure(e.engine);
        int builds = 0;
        QObject::connect(&e.store, &context::RowStore::changed,
                         [&](const context::StoreChange& change) {
                             if (change.reload && !change.added.isEmpty()) {
                                 ++builds;
                                 e.engine.rebuild(change);
                             } else {
                                 e.engine.apply(change);
                             }
                         });
        // After each step, the tree of an engine built whole over the store.
        auto step = [&](const std::function<void()>& change) {
            change();
            model::ListEngine fresh(jobTitles(), {0, 1, 2, 5});
            fresh.setPositionalNumericalSorting(kProgress, 1);
            configure(fresh);
            fresh.setStore(&e.store, false);
            ASSERT_EQ(e.text(), treeText(fresh));
        };
        // The reload: most jobs again (a third of them changed), a few
        // gone, many new, in slices of random sizes.
        QMap<int, Job> reloaded;
        for (const Job& j : jobs) {
            if (stream.pick(10) != 0) {
                Job again = j;
                if (stream.pick(3) == 0) {
                    stream.change(again);
                }
                reloaded.insert(again.id, again);
            }
        }
        for (int id = 500; id < 800; ++id) {
            reloaded.insert(id, stream.fresh(id));
        }
        const int reload = e.store.beginReload();
        QList<Job> pending = reloaded.values();
        std::shuffle(pending.begin(), pending.end(), stream.random);
        int guard = 0;
        while (!pending.isEmpty() && ++guard < 1000) {
            const int n = std::min(pending.size(), 1 + stream.pick(60));
            const QList<Job> slice = pending.mid(0, n);
            pending = pending.mid(n);
            ASSERT_NO_FATAL_FAILURE(step([&] { e.store.applyReloadSlice(reload, rowsOf(slice)); }));
            // The feed between slices: held rows changed, a new one now
            // and then.
            QList<Job> fed;
            for (int i = 0; i < 1 + stream.pick(6); ++i) {
                Job& j = reloaded[reloaded.keys().at(stream.pick(reloaded.size()))];
                stream.change(j);
                fed.append(j);
            }
            if (stream.pick(4) == 0) {
                const int id = 900 + guard;
                reloaded.insert(id, stream.fresh(id));
                fed.append(reloaded.value(id));
            }
            // A slice yet to come brings a job as the farm holds it now.
            for (Job& j : pending) {
                j = reloaded.value(j.id);
            }
            ASSERT_NO_FATAL_FAILURE(step([&] { e.store.applyUpdates(rowsOf(fed)); }));
        }
        ASSERT_TRUE(pending.isEmpty());
        ASSERT_NO_FATAL_FAILURE(step([&] { e.store.endReload(reload); }));
        EXPECT_GT(builds, 5);
        // What the store holds now: the reload's rows and those fed since.
        QMap<int, Job> held;
        e.store.forEachRow([&](const QVariant& id, const type::VornItemData&) {
            held.insert(id.toInt(), reloaded.value(id.toInt()));
        });
        EXPECT_EQ(e.text(), freshTree(held, c));
    }
}

// Process grouping: random streams in which jobs join, leave and change
// process groups, whose leading jobs come and go. After every batch the
// tree is the one a fresh build gives: each shown job, in its groups, with
// the shown members of its process group below it in the fresh order, a
// leading job counting by the members it shows; at the end of each stream
// the same tree as the chain of models (flat model, grouping model with
// process grouping, filter and sort proxy) built afresh from the rows.

// Each job's process group: its leading job's id (absent: its own).
using Groups = QMap<int, int>;

context::RowStore::Rows rowsOf(const QList<Job>& jobs, const Groups& groups) {
    context::RowStore::Rows rows;
    for (const Job& j : jobs) {
        type::VornItemData row = rowOf(j);
        auto job = std::make_shared<type::VornJob>(*row.element->asJob());
        job->pgrp = groups.value(j.id, j.id);
        row.element = job;
        rows.insert(j.id, row);
    }
    return rows;
}

QString freshGroupedTree(const QMap<int, Job>& jobs, const Groups& groups, const Config& c) {
    // The shown members of each leading job, in the fresh order.
    QMap<int, std::vector<Job>> members;
    for (const Job& j : jobs) {
        const int leader = groups.value(j.id, j.id);
        if (leader != j.id && jobs.contains(leader) && passes(j, c)) {
            members[leader].push_back(j);
        }
    }
    for (std::vector<Job>& list : members) {
        std::sort(list.begin(), list.end(),
                  [&c](const Job& a, const Job& b) { return freshLess(a, b, c); });
    }
    auto rowsText = [&](std::vector<Job> rows, int* count) {
        std::sort(rows.begin(), rows.end(),
                  [&c](const Job& a, const Job& b) { return freshLess(a, b, c); });
        QStringList texts;
        *count = 0;
        for (const Job& j : rows) {
            QString text = QString::number(j.id);
            const std::vector<Job>& below = members[j.id];
            if (!below.empty()) {
                QStringList ids;
                for (const Job& m : below) {
                    ids.append(QString::number(m.id));
                }
                text += "{" + ids.join(' ') + "}";
            }
            *count += std::max<int>(1, static_cast<int>(below.size()));
            texts.append(text);
        }
        return texts.join(' ');
    };
    std::map<QString, std::map<QString, std::vector<Job>>> grouped;
    std::vector<Job> flat;
    for (const Job& j : jobs) {
        if (!passes(j, c)) {
            continue;
        }
        if (c.levels == Levels::Flat) {
            flat.push_back(j);
        } else {
            grouped[j.user][c.levels == Levels::UserStatus ? j.status : j.cluster].push_back(j);
        }
    }
    int count = 0;
    if (c.levels == Levels::Flat) {
        return rowsText(flat, &count);
    }
    QStringList outer;
    for (const auto& user : grouped) {
        QStringList inner;
        int total = 0;
        for (const auto& second : user.second) {
            const QString rows = rowsText(second.second, &count);
            inner.append(QString("%1 (%2){%3}").arg(second.first).arg(count).arg(rows));
            total += count;
        }
        outer.append(QString("%1 (%2){%3}").arg(user.first).arg(total).arg(inner.join(' ')));
    }
    return outer.join(' ');
}

// The chain of models the list dock used for process grouping, built
// afresh from the rows, as its tree text.
QString chainTree(const context::RowStore::Rows& rows, const Config& c) {
    model::VornItemModel flat(jobTitles());
    model::VornItemCustomTreeProxyModel grouping;
    grouping.setSourceModel(&flat);
    grouping.setGroupByProcessGroup(true);
    if (c.levels != Levels::Flat) {
        grouping.addLevel(byColumn(kUser), model::defaultLevelOrderFunction());
        grouping.addLevel(c.levels == Levels::UserStatus ? byColumn(kStatus) : clusterOfRecord(),
                          model::defaultLevelOrderFunction());
    }
    model::CustomTreeFieldFilterProxyModel proxy({0, 1, 2, 5});
    proxy.setPositionalNumericalSorting(kProgress, 1);
    proxy.setSourceModel(&grouping);
    const type::UpdateDetail detail(rows);
    grouping.reset();
    flat.update(detail);
    grouping.update(detail);
    if (c.filtered) {
        proxy.setFilterRegExp("render");
        proxy.setStatuses(kStatus, {"running", "pending"});
    }
    proxy.sort(c.sortColumn, c.order);
    return treeText(proxy);
}

// Selected rows: a job's own row by its id, a member row by its leading
// job's id and its own.
struct Selected {
    QSet<int> own;
    QSet<QPair<int, int>> members;
};

Selected selectedRows(const QTreeView& view, const model::ListEngine& engine) {
    Selected selected;
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) {
        if (engine.isLevel(index)) {
            continue;
        }
        const QModelIndex parent = index.parent();
        if (parent.isValid() && !engine.isLevel(parent)) {
            selected.members.insert({engine.idOf(parent).toInt(), engine.idOf(index).toInt()});
        } else {
            selected.own.insert(engine.idOf(index).toInt());
        }
    }
    return selected;
}

TEST(ListEngine, RandomBatchesWithProcessGroupsLeaveTheTreeOfAFreshBuild) {
    std::vector<Config> configs;
    for (Levels levels : {Levels::Flat, Levels::UserStatus, Levels::UserCluster}) {
        for (bool filtered : {false, true}) {
            for (int column : {kPriority, kName, kProgress}) {
                for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                    configs.push_back({levels, filtered, column, order});
                }
            }
        }
    }
    constexpr int kBatches = 30;
    unsigned seed = 7300;
    for (const Config& c : configs) {
        SCOPED_TRACE(configName(c).toStdString());
        Stream stream(++seed);
        // A job's process group: mostly its own, else that of a job among
        // the first ids (some of which are gone, or never were).
        auto someGroup = [&stream](int id) {
            return stream.pick(3) == 0 ? id : 1 + stream.pick(40);
        };
        QMap<int, Job> jobs;
        Groups groups;
        for (int id = 1; id <= 120; ++id) {
            if (id % 9 == 0) {
                continue;  // never there: their members show under none
            }
            jobs.insert(id, stream.fresh(id));
            if (stream.pick(2) == 0) {
                groups.insert(id, someGroup(id));
            }
        }
        Engine e;
        e.store.applyUpdates(rowsOf(jobs.values(), groups));
        setUp(e.engine, c);
        QTreeView view;
        showSorted(view, e.engine, c);
        e.engine.setProcessGrouping(true);
        view.expandAll();
        ASSERT_EQ(e.text(), freshGroupedTree(jobs, groups, c));
        int nextId = 1000;
        for (int b = 0; b < kBatches; ++b) {
            SCOPED_TRACE(b);
            // Now and then off and on again: the plain tree, then the
            // grouped one, the rows shown keeping their selection.
            if (b % 10 == 5) {
                e.engine.setProcessGrouping(false);
                ASSERT_EQ(e.text(), freshTree(jobs, c));
                e.engine.setProcessGrouping(true);
                view.expandAll();
                ASSERT_EQ(e.text(), freshGroupedTree(jobs, groups, c));
            }
            // A few rows chosen anew now and then, member rows among them.
            if (b % 10 == 0) {
                view.selectionModel()->clearSelection();
                for (int i = 0; i < 8; ++i) {
                    QModelIndex index =
                        e.engine.indexOfId(jobs.keys().at(stream.pick(jobs.size())));
                    if (index.isValid() && i % 2 == 1 && e.engine.rowCount(index) > 0) {
                        index = e.engine.index(stream.pick(e.engine.rowCount(index)), 0, index);
                    }
                    if (index.isValid()) {
                        view.selectionModel()->select(
                            index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    }
                }
            }
            const Selected before = selectedRows(view, e.engine);
            // One batch: changed rows (process groups among the changes),
            // new ones, then removals.
            QList<Job> changed;
            QSet<int> regrouped;
            const int changes = 1 + stream.pick(12);
            for (int i = 0; i < changes && !jobs.isEmpty(); ++i) {
                Job& j = jobs[jobs.keys().at(stream.pick(jobs.size()))];
                if (stream.pick(4) == 0) {
                    const int group = stream.pick(3) == 0 ? j.id : someGroup(j.id);
                    if (group != groups.value(j.id, j.id)) {
                        regrouped.insert(j.id);
                    }
                    groups.insert(j.id, group);
                } else {
                    stream.change(j);
                }
                changed.append(j);
            }
            for (int i = stream.pick(4); i > 0; --i) {
                // Now and then a leading job long gone comes back.
                const int id = stream.pick(3) == 0 ? 9 * (1 + stream.pick(4)) : nextId++;
                if (jobs.contains(id)) {
                    continue;
                }
                const Job j = stream.fresh(id);
                jobs.insert(j.id, j);
                if (stream.pick(2) == 0) {
                    groups.insert(id, someGroup(id));
                }
                changed.append(j);
            }
            e.store.applyUpdates(rowsOf(changed, groups));
            QVariantList gone;
            for (int i = stream.pick(4); i > 0 && !jobs.isEmpty(); --i) {
                const int id = jobs.keys().at(stream.pick(jobs.size()));
                jobs.remove(id);
                gone.append(id);
            }
            e.store.applyRemovals(gone);
            QCoreApplication::processEvents();
            if (b % 7 == 6) {
                view.expandAll();
            }

            ASSERT_EQ(e.text(), freshGroupedTree(jobs, groups, c));
            // Selected rows stay selected while they are shown, member rows
            // while under the same leading job.
            const Selected after = selectedRows(view, e.engine);
            auto shown = [&](int id) { return jobs.contains(id) && passes(jobs.value(id), c); };
            QSet<int> own;
            for (int id : before.own) {
                if (shown(id)) {
                    own.insert(id);
                }
            }
            EXPECT_EQ(after.own, own);
            for (const auto& pair : before.members) {
                if (shown(pair.first) && shown(pair.second) && !regrouped.contains(pair.second)) {
                    EXPECT_TRUE(after.members.contains(pair)) << pair.first << " " << pair.second;
                }
            }
            for (const auto& pair : after.members) {
                EXPECT_TRUE(before.members.contains(pair) || regrouped.contains(pair.second))
                    << pair.first << " " << pair.second;
            }
        }
        // The same tree as the chain built from the same rows, and as a
        // full build of the engine.
        const context::RowStore::Rows rows = rowsOf(jobs.values(), groups);
        EXPECT_EQ(e.text(), chainTree(rows, c));
        e.engine.rebuild();
        EXPECT_EQ(e.text(), freshGroupedTree(jobs, groups, c));
        // A reload: the same rows, a few changed, in one announcement.
        for (int i = 0; i < 5; ++i) {
            stream.change(jobs[jobs.keys().at(stream.pick(jobs.size()))]);
        }
        e.store.applyReload(rowsOf(jobs.values(), groups));
        EXPECT_EQ(e.text(), freshGroupedTree(jobs, groups, c));
    }
}

// A leading job that a list of keys puts under two level rows shows its
// member rows below each of them; a member row that moves among them, or
// to another leading job, stays selected where it is shown before and after.
// A member job shown again below its leading job takes the new colour in
// every cell there too.
TEST(ListEngine, AChangedMemberRowOfAColouredListIsToldWholeBelowItsLeader) {
    QList<Job> jobs{{1, "render_1", "pending", 10, "c0", "ann", 0},
                    {2, "render_2", "pending", 30, "c0", "ann", 0}};
    const Groups groups{{2, 1}};
    Engine e;
    e.store.applyUpdates(rowsOf(jobs, groups));
    e.engine.setBackgroundRoleFunction(statusColour);
    e.engine.sort(kPriority, Qt::AscendingOrder);
    e.engine.setProcessGrouping(true);
    const QModelIndex leader = e.engine.indexOfId(1);
    ASSERT_EQ(e.engine.rowCount(leader), 1);
    QSignalSpy changed(&e.engine, &QAbstractItemModel::dataChanged);
    jobs[1].status = "running";
    e.store.applyUpdates(rowsOf({jobs[1]}, groups));
    // Its own row and its copy below job 1.
    EXPECT_EQ(toldWhole(changed, e.engine).value(2), 2);
    const QModelIndex copy = e.engine.index(0, e.engine.columnCount() - 1, leader);
    EXPECT_EQ(e.engine.data(copy, Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
}

TEST(ListEngine, MemberRowsStandBelowEveryRowOfTheirLeadingJob) {
    auto job = [](int id, const QString& clusters, int priority) {
        Job j;
        j.id = id;
        j.name = QString("render_%1").arg(id);
        j.cluster = clusters;
        j.priority = priority;
        return j;
    };
    QList<Job> jobs{job(1, "a,b", 10), job(2, "a", 30), job(3, "b", 20), job(4, "b", 70)};
    Groups groups{{2, 1}, {3, 1}};
    Engine e;
    e.store.applyUpdates(rowsOf(jobs, groups));
    e.engine.setLevels(
        {{model::GetLevelKeyFunction([](const std::shared_ptr<type::VornItem>& node) {
              return QVariant(node->data(kCluster).toString().split(','));
          }),
          nullptr}});
    e.engine.sort(kPriority, Qt::AscendingOrder);
    e.engine.setProcessGrouping(true);
    EXPECT_EQ(e.text(), "a (3){1{3 2} 2} b (4){1{3 2} 3 4}");

    // The member row of 2 below 1 in "b", selected.
    QItemSelectionModel selection(&e.engine);
    const QModelIndex b = e.engine.index(1, 0);
    const QModelIndex leader = e.engine.index(0, 0, b);
    ASSERT_EQ(e.engine.idOf(leader), 1);
    selection.select(e.engine.index(1, 0, leader),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto selected = [&] {
        QStringList out;
        for (const QModelIndex& index : selection.selectedRows()) {
            out << QString("%1/%2/%3")
                       .arg(e.engine.levelKey(index.parent().parent()).toString())
                       .arg(e.engine.idOf(index.parent()).toInt())
                       .arg(e.engine.idOf(index).toInt());
        }
        return out.join(' ');
    };
    ASSERT_EQ(selected(), "b/1/2");

    jobs[1].priority = 5;
    e.store.applyUpdates(rowsOf({jobs[1]}, groups));
    EXPECT_EQ(e.text(), "a (3){2 1{2 3}} b (4){1{2 3} 3 4}");
    EXPECT_EQ(selected(), "b/1/2");

    groups[2] = 4;
    e.store.applyUpdates(rowsOf({jobs[1]}, groups));
    EXPECT_EQ(e.text(), "a (2){2 1{3}} b (3){1{3} 3 4{2}}");
    EXPECT_EQ(selected(), "b/4/2");

    // Filtered out, the leading job takes its member rows along; the
    // member row under another leading job stays.
    jobs[0].status = "failed";
    e.store.applyUpdates(rowsOf({jobs[0]}, groups));
    e.engine.setStatuses(kStatus, {"running"});
    EXPECT_EQ(e.text(), "a (1){2} b (2){3 4{2}}");
    EXPECT_EQ(selected(), "b/4/2");
    e.engine.setProcessGrouping(false);
    EXPECT_EQ(e.text(), "a (1){2} b (2){3 4}");
    EXPECT_EQ(selected(), "");
}

// A batch that would tell views of many rows one by one (moves, insertions
// and removals under expanded groups) tells its first few so and the rest
// as one change of layout, its changed cells after it: the tree of a fresh
// sort, the selection and the current row kept by id, removed or filtered
// out rows gone from the selection, the model whole for its tester.
TEST(ListEngine, ABatchOfManyShownChangesIsOneChangeOfLayoutThatKeepsTheSelection) {
    const Config c{Levels::UserStatus, true, kPriority, Qt::AscendingOrder};
    Stream stream(5151);
    QMap<int, Job> jobs;
    for (int id = 1; id <= 200; ++id) {
        jobs.insert(id, stream.fresh(id));
        jobs[id].name = "render_" + jobs[id].name;
    }
    Engine e(jobs.values());
    e.engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                        {model::GetLevelKeyFunction::column(kStatus), nullptr}});
    e.engine.setFilterText("render");
    e.engine.setStatuses(kStatus, {"running", "pending"});
    QTreeView view;
    view.setModel(&e.engine);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSortingEnabled(true);
    view.sortByColumn(kPriority, Qt::AscendingOrder);
    view.resize(600, 400);
    view.show();
    view.expandAll();
    QCoreApplication::processEvents();
    ASSERT_EQ(e.text(), freshTree(jobs, c));
    std::vector<int> shown;
    for (const Job& j : jobs) {
        if (passes(j, c)) {
            shown.push_back(j.id);
        }
    }
    ASSERT_GT(shown.size(), 40u);
    for (std::size_t i = 0; i < shown.size(); i += 7) {
        view.selectionModel()->select(e.engine.indexOfId(shown[i]),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    const int currentId = shown[21];
    view.selectionModel()->setCurrentIndex(e.engine.indexOfId(currentId),
                                           QItemSelectionModel::NoUpdate);

    struct Batch {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Batch> batches{
        {"sixty changed rows (order, group, filter) and new ones",
         [&] {
             QList<Job> changed;
             for (int i = 0; i < 60; ++i) {
                 Job& j = jobs[jobs.keys().at(stream.pick(jobs.size()))];
                 stream.change(j);
                 changed.append(j);
             }
             for (int id = 500; id < 510; ++id) {
                 jobs.insert(id, stream.fresh(id));
                 changed.append(jobs[id]);
             }
             e.update(changed);
         }},
        {"twenty removals, selected rows among them",
         [&] {
             QVariantList gone;
             for (int i = 0; i < 20; ++i) {
                 const int id = shown[static_cast<std::size_t>(i) * 2 % shown.size()];
                 if (jobs.remove(id) > 0) {
                     gone.append(id);
                 }
             }
             e.store.applyRemovals(gone);
         }},
    };
    for (const Batch& batch : batches) {
        SCOPED_TRACE(batch.name);
        const QSet<int> before = selectedIds(view, e.engine);
        SignalLog log(&e.engine);
        QSignalSpy moved(&e.engine, &QAbstractItemModel::rowsMoved);
        batch.run();
        const int oneByOne =
            moved.count() + log.count("aboutToInsert") + log.count("aboutToRemove");
        EXPECT_GT(oneByOne, 0);
        EXPECT_LE(oneByOne, 3);
        EXPECT_EQ(log.count("layoutChanged"), 1);
        QCoreApplication::processEvents();
        ASSERT_EQ(e.text(), freshTree(jobs, c));
        QSet<int> stay;
        for (int id : before) {
            if (jobs.contains(id) && passes(jobs.value(id), c)) {
                stay.insert(id);
            }
        }
        EXPECT_EQ(selectedIds(view, e.engine), stay);
        if (jobs.contains(currentId) && passes(jobs.value(currentId), c)) {
            EXPECT_EQ(e.engine.idOf(view.selectionModel()->currentIndex()), currentId);
        }
    }
}

// Enough rows that a filter pass shares its work among threads: the same
// tree as a fresh sort, whether the copy of the texts decides every row
// (plain texts) or the rows are asked one by one (a wildcard expression).
TEST(ListEngine, AFilterOverManyRowsGivesTheTreeOfAFreshSort) {
    Stream stream(4848);
    QMap<int, Job> jobs;
    for (int id = 1; id <= 40000; ++id) {
        jobs.insert(id, stream.fresh(id));
    }
    Engine e(jobs.values());
    e.engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                        {model::GetLevelKeyFunction::column(kStatus), nullptr}});
    const Config c{Levels::UserStatus, true, kPriority, Qt::DescendingOrder};
    e.engine.sort(c.sortColumn, c.order);
    e.engine.setStatuses(kStatus, {"running", "pending"});
    for (const char* filter : {"render", "Rend*", "render", "ren?er"}) {
        e.engine.setFilterText(filter);
        ASSERT_EQ(e.text(), freshTree(jobs, c)) << filter;
        e.engine.setFilterText("comp");
        EXPECT_LT(e.engine.shownCount(), jobs.size() / 2) << filter;
    }
    e.engine.setFilterText("render");
    QList<Job> changed;
    for (int i = 0; i < 200; ++i) {
        Job& j = jobs[1 + stream.pick(jobs.size())];
        stream.change(j);
        changed.append(j);
    }
    e.update(changed);
    EXPECT_EQ(e.text(), freshTree(jobs, c));
}

// A whole sort of many rows by a column of texts (most of them shared)
// ranks the texts once and sorts the rows by their ranks: the order of a
// fresh sort, in both directions, flat and grouped.
TEST(ListEngine, AWholeSortOfManyRowsByTextsGivesTheOrderOfAFreshSort) {
    Stream stream(5150);
    QMap<int, Job> jobs;
    for (int id = 1; id <= 6000; ++id) {
        jobs.insert(id, stream.fresh(id));
    }
    Engine e(jobs.values());
    for (const Levels levels : {Levels::Flat, Levels::UserStatus}) {
        if (levels == Levels::UserStatus) {
            e.engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                                {model::GetLevelKeyFunction::column(kStatus), nullptr}});
        }
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            // From another column, so that the whole sort runs.
            e.engine.sort(kPriority, order);
            e.engine.sort(kName, order);
            EXPECT_EQ(e.text(), freshTree(jobs, Config{levels, false, kName, order}));
        }
    }
}

// Enough rows that whole numbers (negative ones among them, most shared)
// are placed in parts at once, in one group too large for one part beside
// many small groups sorted by a few threads at once: a full build and a
// whole sort give the order of a fresh sort.
TEST(ListEngine, AWholeSortOfManyRowsByWholeNumbersGivesTheOrderOfAFreshSort) {
    Stream stream(5353);
    QMap<int, Job> jobs;
    for (int id = 1; id <= 40000; ++id) {
        Job j = stream.fresh(id);
        j.priority = stream.pick(101) - 50;
        if (stream.pick(10) < 7) {
            j.user = "ann";
            j.status = "running";
        }
        jobs.insert(id, j);
    }
    Engine e(jobs.values(), false);
    for (const Levels levels : {Levels::Flat, Levels::UserStatus}) {
        SCOPED_TRACE(levels == Levels::Flat ? "flat" : "grouped");
        if (levels == Levels::UserStatus) {
            e.engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                                {model::GetLevelKeyFunction::column(kStatus), nullptr}});
        }
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const Config c{levels, false, kPriority, order};
            e.engine.sort(kName, order);
            e.engine.sort(kPriority, order);
            EXPECT_EQ(e.text(), freshTree(jobs, c));
            e.engine.rebuild();
            EXPECT_EQ(e.text(), freshTree(jobs, c));
        }
    }
}

// Enough rows that the texts are sorted in parts at once and merged, their
// names made of units that QString orders unlike a byte or code point
// order would (zeros, surrogates, 0xffff), of lengths about every chunk
// boundary of the comparison, many shared: QString's order, then ids.
TEST(ListEngine, AWholeSortOfTextsInPartsKeepsQStringsOrderToTheLastUnit) {
    std::mt19937 random(4242);
    const ushort alphabet[] = {0, 'a', 'b', 'A', '_', 0x00e9, 0xd83d, 0xde00, 0xffff};
    QStringList shared;
    for (int i = 0; i < 5000; ++i) {
        QString text(random() % 2 == 0 ? "x" : "\u00e9");
        const int length = static_cast<int>(random() % 14);
        for (int u = 0; u < length; ++u) {
            text.append(QChar(alphabet[random() % (sizeof alphabet / sizeof alphabet[0])]));
        }
        shared.append(text);
    }
    QMap<int, Job> jobs;
    for (int id = 1; id <= 70000; ++id) {
        Job j;
        j.id = id;
        j.name = shared.at(static_cast<int>(random() % static_cast<unsigned>(shared.size())));
        jobs.insert(id, j);
    }
    Engine e(jobs.values(), false);
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        e.engine.sort(kPriority, order);
        e.engine.sort(kName, order);
        EXPECT_EQ(e.text(), freshTree(jobs, Config{Levels::Flat, false, kName, order}));
    }
}

// A column whose rule orders every pair (lengths of time, the natural
// order, the number at a position where every value or none has it) is
// sorted by places of its distinct values: the order of the rule itself,
// pair by pair, then ids, both ways, flat and grouped; so is one whose
// values the rule orders only with the plain order's help (counts beside
// texts without a number, which the plain order puts before or after
// every count, equal counts of other texts among them).
TEST(ListEngine, AWholeSortByARuleThatOrdersEveryPairGivesTheRulesOrder) {
    const QStringList times{"45s", "5s",    "01:30", "1:30", "01:02:03", "-5s", "--", " ",
                            "45",  "01:60", "abc",   "0s",   "9:59",     "10s", "x"};
    const QStringList names{"render9", "render10", "Render10", "render010", "r", "10", " ", "a1b2"};
    struct Case {
        const char* rule;
        QStringList values;
    };
    // Counts with their unit, all with their number, then with texts that
    // have none, then texts alone.
    const QStringList counts{
        "45%", "100%", "9%", "045%", "0%", "3/16", "12/4", "7", "99999999999999999999%"};
    const QStringList someCounts{"45%", "9%", "--", " ", "100%"};
    const QStringList countsAndWords{"45%", "9%",   "--",   "Pending", "n/a", "  ",
                                     "0%",  "100%", "45 %", "~",       "45%x"};
    const QStringList noCounts{"--", "abc", " ", "ABC"};
    const Case cases[] = {{"duration", times},
                          {"natural", names},
                          {"first number", counts},
                          {"first number", someCounts},
                          {"first number", countsAndWords},
                          {"first number", noCounts}};
    for (const Case& c : cases) {
        std::mt19937 random(99);
        QMap<int, Job> jobs;
        for (int id = 1; id <= 20000; ++id) {
            Job j;
            j.id = id;
            j.name = c.values.at(static_cast<int>(random() % c.values.size()));
            j.user = random() % 2 == 0 ? "ann" : "bob";
            jobs.insert(id, j);
        }
        Engine e(jobs.values(), false);
        model::NumericSortRules rules;
        if (QString(c.rule) == "duration") {
            e.engine.setDurationSorting(kName);
            rules.setDuration(kName);
        } else if (QString(c.rule) == "first number") {
            e.engine.setPositionalNumericalSorting(kName, 1);
            rules.setPositionalNumerical(kName, 1);
        } else {
            e.engine.setNaturalSorting(kName);
            rules.setNatural(kName);
        }
        auto ruleLess = [&rules](const Job& a, const Job& b) {
            bool less = false;
            const QVariant l(a.name);
            const QVariant r(b.name);
            if (rules.decide(kName, l, r, &less)) {
                return less;
            }
            return model::orderedLess(l, r);
        };
        for (const bool grouped : {false, true}) {
            e.engine.setLevels(
                grouped ? QList<model::LevelFunctions>{{model::GetLevelKeyFunction::column(kUser),
                                                        nullptr}}
                        : QList<model::LevelFunctions>{});
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                e.engine.sort(kPriority, order);
                e.engine.sort(kName, order);
                std::map<QString, std::vector<Job>> byUser;
                for (const Job& j : jobs) {
                    byUser[grouped ? j.user : QString()].push_back(j);
                }
                QStringList expected;
                for (auto& group : byUser) {
                    std::vector<Job>& rows = group.second;
                    std::sort(rows.begin(), rows.end(), [&](const Job& a, const Job& b) {
                        const Job& l = order == Qt::AscendingOrder ? a : b;
                        const Job& r = order == Qt::AscendingOrder ? b : a;
                        if (ruleLess(l, r)) {
                            return true;
                        }
                        return !ruleLess(r, l) && l.id < r.id;
                    });
                    QStringList ids;
                    for (const Job& j : rows) {
                        ids.append(QString::number(j.id));
                    }
                    expected.append(grouped ? QString("%1 (%2){%3}")
                                                  .arg(group.first)
                                                  .arg(rows.size())
                                                  .arg(ids.join(' '))
                                            : ids.join(' '));
                }
                EXPECT_EQ(e.text(), expected.join(' ')) << c.rule << (grouped ? ", grouped" : "");
            }
        }
    }
}

// A header click that sorts 100,000 jobs by Progress ("45%", by its
// number) costs about what one sorting them by Name costs, the two timed
// in turns in this run: compared pair by pair, the rule read two texts'
// numbers at every comparison, several times the Name sort, which places
// each distinct name once. So it does where some rows show a text without
// a number ("--", "Pending"), which the plain order puts before or after
// every number. Each click sorts by the column afresh (from Priority), as
// the first click on a header does.
TEST(ListEngine, SortingManyRowsByANumberInTheirTextsCostsAboutASortByName) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timed only in an optimised, uninstrumented build";
#endif
    struct Case {
        const char* what;
        int textEvery;  // every so many rows a text, 0 none
        const char* first;
        const char* last;
    };
    const Case cases[] = {{"every row a number", 0, "0%", "100%"},
                          {"a row in eight a text", 8, "--", "Pending"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream stream(6161);
        QList<Job> jobs;
        for (int id = 1; id <= 100000; ++id) {
            Job j = stream.fresh(id);
            j.name = QString("%1_sh%2_v%3").arg(j.name).arg(stream.pick(400)).arg(stream.pick(30));
            if (c.textEvery > 0 && id % c.textEvery == 0) {
                j.progressText = id % (2 * c.textEvery) == 0 ? "--" : "Pending";
            }
            jobs.append(j);
        }
        Engine e(jobs, false);
        auto timedSort = [&e](int column) {
            e.engine.sort(kPriority, Qt::AscendingOrder);
            QElapsedTimer clock;
            clock.start();
            e.engine.sort(column, Qt::AscendingOrder);
            return clock.nsecsElapsed();
        };
        std::vector<qint64> progress;
        std::vector<qint64> name;
        for (int round = 0; round < 5; ++round) {
            if (round % 2 == 0) {
                progress.push_back(timedSort(kProgress));
                name.push_back(timedSort(kName));
            } else {
                name.push_back(timedSort(kName));
                progress.push_back(timedSort(kProgress));
            }
        }
        std::sort(progress.begin(), progress.end());
        std::sort(name.begin(), name.end());
        EXPECT_LE(double(progress[2]) / double(std::max<qint64>(name[2], 1)), 2.0)
            << "by Progress " << progress[2] / 1000 << " us, by Name " << name[2] / 1000 << " us";
        // And in the rule's order: by number, then by id.
        timedSort(kProgress);
        const QModelIndex first = e.engine.index(0, kProgress);
        const QModelIndex last = e.engine.index(e.engine.rowCount() - 1, kProgress);
        EXPECT_EQ(first.data().toString(), QString(c.first));
        EXPECT_EQ(last.data().toString(), QString(c.last));
    }
}

// Many rows arriving at once in an order other than the shown one (the
// farm answering a reload into a list that held a few) are placed in about
// the time a build of all of them takes, and so are most of them going
// again: each went into (or out of) its group's shown rows one at a time,
// moving those after it, a wait that grew as the square of the rows.
TEST(ListEngine, ManyRowsArrivingOutOfTheShownOrderOrGoingCostAboutABuildOfThem) {
    if (const char* why = vntest::whyNotTimed(4)) {
        GTEST_SKIP() << why;
    }
    constexpr int kJobs = 100000;
    Stream stream(4242);
    QList<Job> jobs;
    for (int id = 1; id <= kJobs; ++id) {
        Job j = stream.fresh(id);
        j.name = QString("%1_sh%2").arg(j.name).arg(stream.pick(100000));
        jobs.append(j);
    }
    const QList<Job> few = jobs.mid(0, 4);
    const QList<Job> rest = jobs.mid(4);
    std::vector<qint64> built;
    std::vector<qint64> arrived;
    std::vector<qint64> left;
    for (int round = 0; round < 3; ++round) {
        {
            Engine e({}, false);
            e.engine.sort(kName, Qt::AscendingOrder);
            QElapsedTimer clock;
            clock.start();
            e.update(jobs);
            built.push_back(clock.nsecsElapsed());
        }
        {
            Engine e(few, false);
            e.engine.sort(kName, Qt::AscendingOrder);
            // A view that has read the top level is told of every row.
            e.engine.rowCount();
            QElapsedTimer clock;
            clock.start();
            e.update(rest);
            arrived.push_back(clock.nsecsElapsed());
            ASSERT_EQ(e.engine.rowCount(), kJobs);
            const QModelIndex first = e.engine.index(0, kName);
            const QModelIndex last = e.engine.index(kJobs - 1, kName);
            EXPECT_LE(first.data().toString(), last.data().toString());
            // And most of them going again (a reload that no longer has them).
            QVariantList gone;
            for (const Job& j : rest) {
                gone.append(j.id);
            }
            clock.restart();
            e.store.applyRemovals(gone);
            left.push_back(clock.nsecsElapsed());
            EXPECT_EQ(e.engine.rowCount(), few.size());
        }
    }
    std::sort(built.begin(), built.end());
    std::sort(arrived.begin(), arrived.end());
    std::sort(left.begin(), left.end());
    EXPECT_LE(double(left[1]) / double(std::max<qint64>(built[1], 1)), 2.0)
        << "removed " << left[1] / 1000 << " us, built " << built[1] / 1000 << " us";
    EXPECT_LE(double(arrived[1]) / double(std::max<qint64>(built[1], 1)), 2.0)
        << "arrived " << arrived[1] / 1000 << " us, built " << built[1] / 1000 << " us";
}

// Groups nobody has looked into (no tester, the view's groups collapsed)
// change without a word; the level rows shown above them keep their counts,
// a row selected in one of them stays selected when it moves to another,
// and whoever looks in later finds the rows of a fresh sort.
TEST(ListEngine, GroupsNobodyLookedIntoAreRightWhenLookedInto) {
    const Config c{Levels::UserStatus, true, kPriority, Qt::DescendingOrder};
    Stream stream(77);
    QMap<int, Job> jobs;
    for (int id = 1; id <= 300; ++id) {
        jobs.insert(id, stream.fresh(id));
    }
    Engine e(jobs.values(), false);
    e.engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                        {model::GetLevelKeyFunction::column(kStatus), nullptr}});
    e.engine.setFilterText("render");
    e.engine.setStatuses(kStatus, {"running", "pending"});
    e.engine.sort(kPriority, Qt::DescendingOrder);
    QTreeView view;
    view.setModel(&e.engine);
    view.resize(600, 400);
    view.show();
    QCoreApplication::processEvents();
    SignalLog log(&e.engine);
    // The top level's texts, read without looking into any group.
    auto topLevel = [&e] {
        QStringList texts;
        for (int row = 0; row < e.engine.rowCount(); ++row) {
            texts.append(e.engine.index(row, 0).data().toString());
        }
        return texts.join(' ');
    };
    auto freshTopLevel = [&jobs, &c] {
        std::map<QString, int> counts;
        for (const Job& j : jobs) {
            counts[j.user] += passes(j, c) ? 1 : 0;
        }
        QStringList texts;
        for (const auto& user : counts) {
            if (user.second > 0) {
                texts.append(QString("%1 (%2)").arg(user.first).arg(user.second));
            }
        }
        return texts.join(' ');
    };
    ASSERT_FALSE(freshTopLevel().isEmpty());
    ASSERT_EQ(topLevel(), freshTopLevel());
    int selected = -1;
    for (const Job& j : jobs) {
        if (passes(j, c)) {
            selected = j.id;
            break;
        }
    }
    ASSERT_GT(selected, 0);
    view.selectionModel()->select(e.engine.indexOfId(selected),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    int nextId = 1000;
    for (int b = 0; b < 40; ++b) {
        SCOPED_TRACE(b);
        QList<Job> changed;
        for (int i = 0; i < 10; ++i) {
            Job& j = jobs[jobs.keys().at(stream.pick(jobs.size()))];
            if (j.id == selected) {
                // The selected row changes only its group (and order).
                j.user = stream.fresh(j.id).user;
                j.priority = stream.fresh(j.id).priority;
            } else {
                stream.change(j);
            }
            changed.append(j);
        }
        const Job fresh = stream.fresh(nextId++);
        jobs.insert(fresh.id, fresh);
        changed.append(fresh);
        e.update(changed);
        int gone = jobs.keys().at(stream.pick(jobs.size()));
        if (gone != selected) {
            jobs.remove(gone);
            e.store.applyRemovals({gone});
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(topLevel(), freshTopLevel());
        EXPECT_EQ(selectedIds(view, e.engine), QSet<int>({selected}));
    }
    EXPECT_LT(log.count("aboutToInsert") + log.count("aboutToRemove"), 40 * 12)
        << "rows of groups nobody looked into came and went without a word";
    view.expandAll();
    EXPECT_EQ(e.text(), freshTree(jobs, c));
    auto checker = tester(&e.engine);
}

// A group a view opened and closed again costs no announcement of its
// rows' changes (moves, cells, rows that come and go below it) unless
// someone still holds a row in it, which then stays where it stands. Level
// rows left open inside it keep only their own counts told (the view holds
// them); the level rows above keep their counts and whoever opens it again
// finds the rows of a fresh sort.
TEST(ListEngine, AClosedGroupsRowsChangeWithoutAWordUnlessSomeoneHoldsOne) {
    const Config c{Levels::UserStatus, false, kPriority, Qt::AscendingOrder};
    enum class Inside { Closed, LevelRowsOpen, ARowHeld };
    const struct {
        const char* what;
        Inside inside;
    } cases[] = {{"nothing open or held inside", Inside::Closed},
                 {"its level rows left open", Inside::LevelRowsOpen},
                 {"a row held inside", Inside::ARowHeld}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const bool holdOne = k.inside == Inside::ARowHeld;
        Stream stream(29 + static_cast<int>(k.inside));
        QMap<int, Job> jobs;
        for (int id = 1; id <= 120; ++id) {
            Job j = stream.fresh(id);
            j.user = id % 2 ? "ann" : "bob";
            jobs.insert(id, j);
        }
        Engine e(jobs.values(), false);
        e.engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr},
                            {model::GetLevelKeyFunction::column(kStatus), nullptr}});
        e.engine.sort(kPriority, Qt::AscendingOrder);
        QTreeView view;
        view.setModel(&e.engine);
        QObject::connect(&view, &QTreeView::collapsed, &e.engine, &model::ListEngine::closeGroup);
        view.resize(600, 400);
        view.show();
        if (k.inside == Inside::Closed) {
            view.expand(e.engine.index(0, 0));
        } else {
            view.expandAll();
        }
        QCoreApplication::processEvents();
        QPersistentModelIndex held;
        if (holdOne) {
            held = e.engine.indexOfId(1);
        }
        const QModelIndex ann = e.engine.index(0, 0);
        ASSERT_TRUE(e.engine.index(0, 0).data().toString().startsWith("ann"));
        view.collapse(ann);
        QCoreApplication::processEvents();
        // Announcements among the closed group's level rows, and among
        // the rows below them.
        int levelRows = 0;
        int rows = 0;
        auto count = [&levelRows, &rows](const QModelIndex& parent) {
            levelRows += parent.isValid() && !parent.parent().isValid() ? 1 : 0;
            rows += parent.parent().isValid() ? 1 : 0;
        };
        QObject::connect(&e.engine, &QAbstractItemModel::rowsAboutToBeInserted, &view,
                         [&count](const QModelIndex& parent) { count(parent); });
        QObject::connect(&e.engine, &QAbstractItemModel::rowsAboutToBeRemoved, &view,
                         [&count](const QModelIndex& parent) { count(parent); });
        QObject::connect(&e.engine, &QAbstractItemModel::rowsAboutToBeMoved, &view,
                         [&count](const QModelIndex& from, int, int, const QModelIndex& to) {
                             count(from.isValid() ? from : to);
                         });
        QObject::connect(&e.engine, &QAbstractItemModel::dataChanged, &view,
                         [&count](const QModelIndex& cell) { count(cell.parent()); });
        int nextId = 1000;
        for (int b = 0; b < 30; ++b) {
            QList<Job> changed;
            // Ann's rows change (order, cells, status group); one comes, one
            // goes.
            for (int i = 0; i < 6; ++i) {
                const auto it = jobs.find(1 + 2 * stream.pick(60));
                if (it == jobs.end()) {
                    continue;
                }
                Job& j = it.value();
                stream.change(j);
                j.user = "ann";
                changed.append(j);
            }
            Job fresh = stream.fresh(nextId++);
            fresh.user = "ann";
            jobs.insert(fresh.id, fresh);
            changed.append(fresh);
            e.update(changed);
            const int gone = 3 + 2 * stream.pick(58);
            if (jobs.contains(gone)) {
                jobs.remove(gone);
                e.store.applyRemovals({gone});
            }
            QCoreApplication::processEvents();
        }
        if (holdOne) {
            EXPECT_GT(rows, 0) << "the rows before a held row were not told";
            EXPECT_EQ(held, e.engine.indexOfId(1));
        } else {
            EXPECT_EQ(rows, 0) << "a closed group's rows were announced";
        }
        if (k.inside == Inside::Closed) {
            EXPECT_EQ(levelRows, 0) << "a closed group's level rows were announced";
        }
        EXPECT_TRUE(e.engine.index(0, 0).data().toString().startsWith(
            QString("ann (%1)").arg(std::count_if(jobs.begin(), jobs.end(), [](const Job& j) {
                return j.user == "ann";
            }))));
        view.expandAll();
        EXPECT_EQ(e.text(), freshTree(jobs, c));
        auto checker = tester(&e.engine);
    }
}

// A row someone holds (a view's selected or current row, or a persistent
// index of the program's own) that moves into a group nobody opened is
// still held there: rows that come and go before it in that group are
// told, and whoever holds it finds it where it stands.
TEST(ListEngine, AHeldRowThatMovesIntoAClosedGroupIsFoundWhereItStands) {
    enum class Holder { Selection, Current, Code };
    const struct {
        const char* held;
        Holder holder;
    } cases[] = {{"selected in a view", Holder::Selection},
                 {"current in a view", Holder::Current},
                 {"held by code", Holder::Code}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        QList<Job> jobs{{1, "render_a", "running", 50, "c0", "ann"},
                        {2, "render_b", "running", 60, "c0", "ann"}};
        for (int id = 10; id < 20; ++id) {
            jobs.append({id, "render_x", "running", 40 + 2 * id, "c0", "bob"});
        }
        Engine e(jobs, false);
        e.engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr}});
        e.engine.sort(kPriority, Qt::AscendingOrder);
        QTreeView view;
        view.setModel(&e.engine);
        view.resize(600, 400);
        view.show();
        view.expand(e.engine.index(0, 0));
        QCoreApplication::processEvents();
        const QModelIndex row = e.engine.indexOfId(1);
        QPersistentModelIndex own;
        switch (c.holder) {
            case Holder::Selection:
                view.selectionModel()->select(
                    row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                break;
            case Holder::Current:
                view.selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
                break;
            case Holder::Code:
                own = row;
                break;
        }
        // Into bob's group, which the view never opened; then rows before it
        // there come and go, batch after batch, nobody asking in between.
        e.update({{1, "render_a", "running", 65, "c0", "bob"}});
        e.update({{30, "render_y", "running", 1, "c0", "bob"},
                  {31, "render_y", "running", 2, "c0", "bob"}});
        e.store.applyRemovals({12});
        e.update({{32, "render_y", "running", 3, "c0", "bob"}});
        QCoreApplication::processEvents();
        const QModelIndexList held =
            c.holder == Holder::Selection ? view.selectionModel()->selectedRows()
            : c.holder == Holder::Current ? QModelIndexList{view.selectionModel()->currentIndex()}
                                          : QModelIndexList{own};
        ASSERT_EQ(held.size(), 1);
        EXPECT_EQ(held.front(), e.engine.indexOfId(1));
        EXPECT_EQ(e.engine.idOf(held.front()), 1);
        auto checker = tester(&e.engine);
    }
}

// A long session: rows keep moving out of the groups a view has open into
// groups nobody opened. A group a row moved into is looked into only when
// someone holds that row (it is selected): what the views are told of a
// round stays what the first rounds told, the open groups show what the
// view shows, the selection keeps its ids, and whoever looks in at the end
// finds the rows of a fresh sort.
TEST(ListEngine, WhatARoundTellsStaysAsMuchAsTheRoundChangesOverALongSession) {
    const Config configs[] = {{Levels::UserStatus, false, kPriority, Qt::AscendingOrder},
                              {Levels::UserCluster, true, kProgress, Qt::DescendingOrder}};
    constexpr int kRounds = 60;
    constexpr int kBatchesARound = 2;
    constexpr int kFirst = 5;
    unsigned seed = 9100;
    for (const Config& c : configs) {
        SCOPED_TRACE(configName(c).toStdString());
        Stream stream(++seed);
        QMap<int, Job> jobs;
        for (int id = 1; id <= 400; ++id) {
            jobs.insert(id, stream.fresh(id));
        }
        Engine e(jobs.values(), false);
        setUp(e.engine, c);
        QTreeView view;
        showSorted(view, e.engine, c);
        // The first user's first group open, and its first two rows selected.
        const QModelIndex user = e.engine.index(0, 0);
        view.expand(user);
        const QModelIndex leaf = e.engine.index(0, 0, user);
        view.expand(leaf);
        ASSERT_GE(e.engine.rowCount(leaf), 2);
        for (int row = 0; row < 2; ++row) {
            view.selectionModel()->select(e.engine.index(row, 0, leaf),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QCoreApplication::processEvents();
        const QSet<int> selected = selectedIds(view, e.engine);
        ASSERT_EQ(selected.size(), 2);

        // The rows the view lays out, as it lays them out and as the
        // engine has them below the groups the view holds open.
        auto laidOut = [&view] {
            QStringList texts;
            int bound = 10000;
            for (QModelIndex index = view.model()->index(0, 0); index.isValid() && bound-- > 0;
                 index = view.indexBelow(index)) {
                texts.append(index.data().toString());
            }
            return texts;
        };
        std::function<void(const QModelIndex&, QStringList&)> open = [&](const QModelIndex& parent,
                                                                         QStringList& texts) {
            for (int row = 0; row < e.engine.rowCount(parent); ++row) {
                const QModelIndex index = e.engine.index(row, 0, parent);
                texts.append(index.data().toString());
                if (view.isExpanded(index)) {
                    open(index, texts);
                }
            }
        };

        SignalLog log(&e.engine);
        QSignalSpy moved(&e.engine, &QAbstractItemModel::rowsMoved);
        std::vector<int> told;
        int nextId = 1000;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            log.entries.clear();
            moved.clear();
            for (int b = 0; b < kBatchesARound; ++b) {
                QList<Job> changed;
                for (int i = 0; i < 8; ++i) {
                    Job& j = jobs[jobs.keys().at(stream.pick(jobs.size()))];
                    stream.change(j);
                    changed.append(j);
                }
                for (int i = 0; i < 2; ++i) {
                    const Job j = stream.fresh(nextId++);
                    jobs.insert(j.id, j);
                    changed.append(j);
                }
                e.update(changed);
                QVariantList gone;
                for (int i = 0; i < 2; ++i) {
                    const int id = jobs.keys().at(stream.pick(jobs.size()));
                    if (!selected.contains(id)) {
                        jobs.remove(id);
                        gone.append(id);
                    }
                }
                e.store.applyRemovals(gone);
                QCoreApplication::processEvents();
            }
            told.push_back(moved.count() + log.count("aboutToInsert") + log.count("aboutToRemove") +
                           log.count("dataChanged") + log.count("layoutChanged"));
            QStringList expected;
            open(QModelIndex(), expected);
            ASSERT_EQ(laidOut(), expected);
            QSet<int> stay;
            for (int id : selected) {
                if (passes(jobs.value(id), c)) {
                    stay.insert(id);
                }
            }
            ASSERT_EQ(selectedIds(view, e.engine), stay);
        }
        const double first = std::accumulate(told.begin(), told.begin() + kFirst, 0.0) / kFirst;
        const double last = std::accumulate(told.end() - kFirst, told.end(), 0.0) / kFirst;
        QStringList rounds;
        for (int n : told) {
            rounds.append(QString::number(n));
        }
        EXPECT_GT(first, 0);
        EXPECT_LE(last, 1.5 * first) << "told a round: " << rounds.join(' ').toStdString();

        view.expandAll();
        EXPECT_EQ(e.text(), freshTree(jobs, c));
        auto checker = tester(&e.engine);
    }
}

// ---------------------------------------------------------------------------
// The order of every kind of value

// A column's values of one kind (or of many), which the engine orders by
// keys it keeps beside each row where it can and by the values themselves
// where it cannot: the rows must stand as a full comparison of the values
// (orderedLess, then the id) puts them, after a sort, in the other
// direction, and after every batch of changed, new and removed rows.
struct ValueCase {
    const char* name;
    QVariantList values;
    bool textIds = false;
};

QDateTime at(int hour, Qt::TimeSpec zone, int offset = 0) {
    const QDate day(2021, 1, 10);
    return zone == Qt::OffsetFromUTC ? QDateTime(day, QTime(hour, 0), zone, offset)
                                     : QDateTime(day, QTime(hour, 0), zone);
}

std::vector<ValueCase> valueCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<ValueCase> cases{
        {"ties broken by the id", {5, 5, 5, 1, 1, 5}},
        {"negative numbers, both zeros, whole numbers past a double's digits",
         {-3, 0, -0.0, 0.0, 2, -1e300, 1e300, std::numeric_limits<int>::min(), 2.5, -2.5,
          qlonglong(9007199254740993LL), qlonglong(9007199254740992LL), -1, 1u, -2.5}},
        {"numbers written as texts", {"12", "-3.5", " 7", "1e3", 12, "0x10", "12.0", 7}},
        {"NaN, infinities and invalid values",
         {QVariant(), nan, QString("nan"), inf, -inf, QString("inf"), QString("-inf"), 0,
          QVariant(), nan}},
        {"durations: seconds, their texts and times",
         {qint64(45), qint64(3661), "45s", "01:01", "01:01:01", "100:00:00", QTime(0, 0, 45),
          QTime(1, 1, 1), QTime(), QTime(0, 0), qint64(-1)}},
        {"date-times in UTC, in local time and at offsets from UTC, and invalid ones",
         {at(10, Qt::UTC), at(9, Qt::LocalTime), at(11, Qt::OffsetFromUTC, 3600),
          at(10, Qt::OffsetFromUTC, -7200), QDateTime(), at(10, Qt::UTC), at(23, Qt::LocalTime),
          at(9, Qt::LocalTime)}},
        {"texts that share their first units",
         {"render", "rend", "render_a", "render_b", "Render", "", "renderer",
          QString::fromLatin1("rend\0x", 6), QString("ren"), QString::fromUtf8("rend\xc3\xa9"),
          QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("r\xc3\xa9nd"), "render",
          "rend"}},
        {"values the engine cannot key",
         {QStringList{"b"}, QStringList{"a", "c"}, QByteArray("b"), QDate(2021, 1, 1),
          QByteArray("a"), "b", QStringList{"b"}, true}},
        {"text ids", {1, 1, 2, "a", "a"}, true},
    };
    QVariantList every;
    for (const ValueCase& c : cases) {
        every += c.values;
    }
    cases.push_back({"every kind in one column", every});
    return cases;
}

struct ValueRows {
    QVariant id(int n) const { return textIds ? QVariant(QString("j%1").arg(n)) : QVariant(n); }
    type::VornItemData row(int n) const {
        JobFields fields;
        fields.id = n;
        fields.user = n % 2 ? "ann" : "bob";
        type::VornItemData row = jobRow(fields);
        row.values.insert(0, id(n));
        row.values.insert(kCluster, values.value(n));
        return row;
    }
    // The ids in the order a full comparison gives.
    QString fresh(Qt::SortOrder order, bool grouped) const {
        auto ascending = [this](int a, int b) {
            const QVariant& l = values[a];
            const QVariant& r = values[b];
            if (model::orderedLess(l, r) || model::orderedLess(r, l)) {
                return model::orderedLess(l, r);
            }
            return model::orderedLess(id(a), id(b));
        };
        auto ids = [&](std::vector<int> rows) {
            std::sort(rows.begin(), rows.end(), [&](int a, int b) {
                return order == Qt::AscendingOrder ? ascending(a, b) : ascending(b, a);
            });
            QStringList texts;
            for (int n : rows) {
                texts.append(id(n).toString());
            }
            return texts.join(' ');
        };
        std::vector<int> users[2];
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            users[grouped ? it.key() % 2 : 0].push_back(it.key());
        }
        if (!grouped) {
            return ids(users[0]);
        }
        QStringList groups;
        for (int user : {1, 0}) {
            if (!users[user].empty()) {
                groups.append(QString("%1 (%2){%3}")
                                  .arg(user ? "ann" : "bob")
                                  .arg(users[user].size())
                                  .arg(ids(users[user])));
            }
        }
        return groups.join(' ');
    }
    bool textIds = false;
    QMap<int, QVariant> values;
};

TEST(ListEngine, EveryKindOfValueStandsWhereAFullComparisonPutsIt) {
    unsigned seed = 9100;
    for (const ValueCase& c : valueCases()) {
        for (const bool grouped : {false, true}) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                SCOPED_TRACE(QString("%1, %2, %3")
                                 .arg(c.name)
                                 .arg(grouped ? "grouped" : "flat")
                                 .arg(order == Qt::AscendingOrder ? "ascending" : "descending")
                                 .toStdString());
                std::mt19937 random(++seed);
                auto pick = [&random](int n) {
                    return static_cast<int>(random() % static_cast<unsigned>(n));
                };
                const int pool = static_cast<int>(c.values.size());
                ValueRows rows;
                rows.textIds = c.textIds;
                context::RowStore store;
                context::RowStore::Rows first;
                for (int n = 1; n <= 2 * pool + 3; ++n) {
                    rows.values.insert(n, c.values.at(n % pool));
                    first.insert(rows.id(n), rows.row(n));
                }
                store.applyUpdates(first);
                model::ListEngine engine(jobTitles(), {0, 1, 2, 5});
                if (grouped) {
                    engine.setLevels({{model::GetLevelKeyFunction::column(kUser), nullptr}});
                }
                engine.setStore(&store);
                auto checker = tester(&engine);
                QTreeView view;
                view.setModel(&engine);
                view.expandAll();
                engine.sort(kCluster, order);
                ASSERT_EQ(treeText(engine), rows.fresh(order, grouped));
                // The other direction and back.
                const Qt::SortOrder other =
                    order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
                engine.sort(kCluster, other);
                ASSERT_EQ(treeText(engine), rows.fresh(other, grouped));
                engine.sort(kCluster, order);
                ASSERT_EQ(treeText(engine), rows.fresh(order, grouped));
                int next = 2 * pool + 4;
                for (int b = 0; b < 25; ++b) {
                    SCOPED_TRACE(b);
                    context::RowStore::Rows changed;
                    context::RowStore::Rows cleared;
                    for (int i = 1 + pick(4); i > 0; --i) {
                        const int n = rows.values.keys().at(pick(rows.values.size()));
                        const QVariant value = c.values.at(pick(pool));
                        if (value.userType() != rows.values[n].userType()) {
                            // The store takes values of two types that
                            // QVariant calls equal (true and "b") for no
                            // change: the cell is emptied first.
                            type::VornItemData row = rows.row(n);
                            row.values.insert(kCluster, QVariant());
                            cleared.insert(rows.id(n), row);
                        }
                        rows.values[n] = value;
                        changed.insert(rows.id(n), rows.row(n));
                    }
                    store.applyUpdates(cleared);
                    if (pick(2) == 0) {
                        rows.values.insert(next, c.values.at(pick(pool)));
                        changed.insert(rows.id(next), rows.row(next));
                        ++next;
                    }
                    store.applyUpdates(changed);
                    if (pick(3) == 0 && rows.values.size() > 2) {
                        const int n = rows.values.keys().at(pick(rows.values.size()));
                        rows.values.remove(n);
                        store.applyRemovals({rows.id(n)});
                    }
                    ASSERT_EQ(treeText(engine), rows.fresh(order, grouped));
                    view.expandAll();
                }
                // Another column and back: every key made afresh.
                engine.sort(kPriority, order);
                engine.sort(kCluster, order);
                EXPECT_EQ(treeText(engine), rows.fresh(order, grouped));
                engine.rebuild();
                EXPECT_EQ(treeText(engine), rows.fresh(order, grouped));
            }
        }
    }
}

}  // namespace listengine
}  // namespace
