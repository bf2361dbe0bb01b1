// bench-links: vnL2
// The list engine (model::ListEngine over the job store) side by side with
// the chain of models it replaces (flat model, grouping model, tree filter
// proxy), each under a tree view (offscreen) as a list dock has them, at
// 100,000 jobs grouped over three levels (user, status, shot). Every round
// runs both, in turns (the chain first in even rounds, the engine first
// in odd ones), each followed by its own baseline, so that a busy moment
// of the machine weighs on both alike:
//   updates 1,000 mixed updates (values, level-key changes, new rows,
//           removals) in ten batches, a few groups expanded and rows
//           selected, until the view has laid them out, against std::sort
//           of 100,000 random 64-bit integers (both figures hold the
//           store's own apply of the batches, as the program has it);
//   build   a full grouped build, until the view has laid it out, against
//           the same sort;
//   filter  one filter-text change (a free-text and a column term) over
//           the expanded tree, against std::string::find of the same texts
//           over the same cells held as std::strings;
//   sort    a click on the Status and on the Name header of the flat list
//           (names as a farm's) that turns the list sorted by that column
//           the other way, until the view has laid the rows out again,
//           against the same sort, twice ("first_click_ms": the click
//           before it, which sorts by the column afresh, each).
// The trees have a list dock's delegate and settings (rows of one height).
// Each figure gives the median, least and greatest ratio of the rounds for
// both sides ("engine", "chain"), the median of chain / engine per round
// ("speedup") and the load average at the start ("load1"); the mixed
// updates also give what the engine told its view a round, the first and
// the last rounds' ("engine_told_first", "engine_told_last"). BM_Memory gives
// the heap of the models per job, beside the heap of the rows they show.
// Run: build/bench/bench_list_engine  (VN_BENCH_ROUNDS: rounds, at least 5).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "config/ConfigManager.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "context/RowStore.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/ListEngine.h"
#include "model/SpacedItemDelegate.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "model/VornItemModel.h"
#include "proxy/UpdateDetail.h"
#include "support/BenchSize.h"
#include "type/VornItemData.h"
#include "type/VornJob.h"
#include "util/Memory.h"

namespace {

using Clock = std::chrono::steady_clock;
using Rows = QMap<QVariant, type::VornItemData>;

const int kJobs = vnbench::benchSize(100000, 1000);
const int kRounds =
    std::max(5, std::getenv("VN_BENCH_ROUNDS") ? std::atoi(std::getenv("VN_BENCH_ROUNDS")) : 5);
const char* const kUsers[] = {"ann", "bob", "cho", "dev", "eli", "fay", "gus", "hal", "ida", "jon"};
const char* const kStatuses[] = {"running", "pending", "complete", "failed", "blocked", "killed"};
constexpr int kShots = 16;
const QList<int> kSearched{0, 1, 2, 3, 4, 5};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0).toDouble();
}

QStringList titles() {
    return {"Id",  "Name",     "Status",    "Priority", "Cluster", "User",
            "ETA", "Progress", "Submitted", "Average",  "Shot",    "Todo"};
}

// A farm's job name: show, shot, task and version, many of them shared.
QString farmName(int variant) {
    static const char* const shows[] = {"orbit", "tidewater", "kestrel", "lantern"};
    static const char* const tasks[] = {"lighting", "comp",           "fx_sim",
                                        "layout",   "anim_playblast", "lookdev"};
    return QString::asprintf("%s_sh%03d_%s_v%03d", shows[variant % 4], 10 * (variant / 4 % 40),
                             tasks[variant / 160 % 6], 1 + variant / 960 % 30);
}

type::VornItemData jobRow(int id, int variant, bool farmNames = false) {
    auto job = std::make_shared<type::VornJob>();
    job->id = id;
    job->pgrp = id;
    job->name = farmNames ? farmName(variant)
                          : QStringLiteral("%1_shot%2_v%3")
                                .arg(variant % 3 == 0 ? "render" : "comp")
                                .arg(variant % kShots)
                                .arg(id);
    job->status = QString::fromLatin1(kStatuses[variant % 6]);
    job->user = QString::fromLatin1(kUsers[(variant / 7) % 10]);
    job->cluster = QStringLiteral("/farm/c%1").arg(variant % 5);
    job->shot = QStringLiteral("shot%1").arg((variant / 3) % kShots);
    job->priority = 1 + variant % 100;
    type::VornItemData row;
    row.kind = type::VornItemData::kJob;
    row.element = job;
    row.values = {{0, id},
                  {1, job->name},
                  {2, job->status},
                  {3, job->priority},
                  {4, job->cluster},
                  {5, job->user},
                  {7, variant % 101},
                  {8, QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC).addSecs(id)},
                  {10, job->shot},
                  {11, variant % 50}};
    return row;
}

Rows allJobs(bool farmNames = false) {
    Rows rows;
    for (int id = 1; id <= kJobs; ++id) {
        rows.insert(id, jobRow(id, id * 7919 % 100003, farmNames));
    }
    return rows;
}

double sortBaseline() {
    static std::mt19937_64 random(42);
    std::vector<std::int64_t> values(kJobs);
    for (auto& v : values) {
        v = static_cast<std::int64_t>(random());
    }
    const auto start = Clock::now();
    std::sort(values.begin(), values.end());
    benchmark::DoNotOptimize(values.data());
    return seconds(Clock::now() - start);
}

void useMemorySettings() {
    static const bool done = [] {
        namespace k = config::constants;
        for (const type::ConfigDetail* d :
             {&k::configUIFilterTermSeparator, &k::configUIFilterColumnEqualTo,
              &k::configUIFilterColumnExactEqualTo, &k::configUIFilterColumnGreaterThan,
              &k::configUIFilterColumnGreaterOrEqualTo, &k::configUIFilterColumnLessThan,
              &k::configUIFilterColumnLessOrEqualTo}) {
            config::ConfigManager::addConfig(::util::newPtr<config::pack::MemoryConfig>(*d));
        }
        return true;
    }();
    (void)done;
}

// A list dock's tree: its delegate and the settings of its form (rows of
// one height, no word wrap, the whole row focused).
void showView(QTreeView& view, QAbstractItemModel* model) {
    view.setItemDelegate(new model::SpacedItemDelegate(&view));
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setUniformRowHeights(true);
    view.setAllColumnsShowFocus(true);
    view.setWordWrap(false);
    view.setModel(model);
    view.setSortingEnabled(true);
    view.sortByColumn(3, Qt::DescendingOrder);
    view.resize(800, 600);
    view.show();
}

// The chain of a list dock today, grouped or flat.
struct Chain {
    explicit Chain(bool grouped) : proxy(kSearched) {
        grouping.setSourceModel(&flat);
        if (grouped) {
            for (int column : {5, 2, 10}) {
                grouping.addLevel(model::GetLevelKeyFunction::column(column),
                                  model::defaultLevelOrderFunction());
            }
        }
        proxy.setSourceModel(&grouping);
        proxy.sort(3, Qt::DescendingOrder);
        showView(view, &proxy);
    }
    void reload(const Rows& rows) {
        store.applyReload(rows);
        const type::UpdateDetail batch(rows);
        grouping.reset();
        flat.update(batch);
        grouping.update(batch);
        QApplication::processEvents();
    }
    void apply(const Rows& rows, const QVariantList& gone) {
        store.applyUpdates(rows);
        store.applyRemovals(gone);
        const type::UpdateDetail batch(rows);
        grouping.update(batch);
        flat.update(batch);
        grouping.removeIds(gone);
        flat.removeIds(gone);
    }
    // The store the program applies the batches to before the models.
    context::RowStore store;
    model::VornItemModel flat{titles()};
    model::VornItemCustomTreeProxyModel grouping;
    model::CustomTreeFieldFilterProxyModel proxy;
    QTreeView view;
};

// The engine over its store, grouped or flat.
struct Engine {
    explicit Engine(bool grouped) : engine(titles(), kSearched) {
        if (grouped) {
            engine.setLevels({{model::GetLevelKeyFunction::column(5), nullptr},
                              {model::GetLevelKeyFunction::column(2), nullptr},
                              {model::GetLevelKeyFunction::column(10), nullptr}});
        }
        engine.setStore(&store);
        showView(view, &engine);
    }
    void reload(const Rows& rows) {
        store.applyReload(rows);
        QApplication::processEvents();
    }
    void apply(const Rows& rows, const QVariantList& gone) {
        store.applyUpdates(rows);
        store.applyRemovals(gone);
    }
    context::RowStore store;
    model::ListEngine engine;
    QTreeView view;
};

// What a user has open: a few groups expanded, a row of each selected.
void openSome(QTreeView& view) {
    QAbstractItemModel* model = view.model();
    for (int row = 0; row < 3; ++row) {
        const QModelIndex user = model->index(row, 0);
        view.expand(user);
        const QModelIndex status = model->index(0, 0, user);
        view.expand(status);
        const QModelIndex shot = model->index(0, 0, status);
        view.expand(shot);
        view.selectionModel()->select(model->index(0, 0, shot),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QApplication::processEvents();
}

// The ratios of the rounds of one side.
struct Figures {
    std::vector<double> ratios;
    std::vector<double> times;
    static double median(std::vector<double> v) {
        if (v.empty()) {
            return 0;
        }
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    void report(benchmark::State& state, const char* side) const {
        const std::string name(side);
        state.counters[name + "_median"] = median(ratios);
        state.counters[name + "_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters[name + "_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters[name + "_ms"] = 1000 * median(times);
    }
};

// Runs the rounds: in each, both sides in turns, each with its baseline.
void compare(benchmark::State& state, const std::function<double()>& chainRound,
             const std::function<double()>& engineRound, const std::function<double()>& baseline) {
    state.counters["load1"] = loadAverage();
    Figures chain;
    Figures engine;
    std::vector<double> speedups;
    int round = 0;
    for (auto _ : state) {
        double took[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (turn + round) % 2;  // 0 chain, 1 engine
            const double t = side == 0 ? chainRound() : engineRound();
            const double base = baseline();
            Figures& figures = side == 0 ? chain : engine;
            figures.ratios.push_back(t / base);
            figures.times.push_back(t);
            took[side] = t;
        }
        state.SetIterationTime(took[1]);
        speedups.push_back(took[0] / took[1]);
        ++round;
    }
    chain.report(state, "chain");
    engine.report(state, "engine");
    state.counters["speedup"] = Figures::median(speedups);
    state.counters["ratio"] = Figures::median(engine.ratios);
}

// Ten batches of a round: 40 value changes, 30 level-key changes, 15 new
// rows and 15 removals each.
struct Batches {
    std::vector<Rows> rows;
    std::vector<QVariantList> gone;
};
Batches mixedBatches(std::mt19937& random, int& nextId) {
    Batches batches;
    for (int b = 0; b < 10; ++b) {
        Rows rows;
        for (int i = 0; i < 70; ++i) {
            const int id = 1 + static_cast<int>(random() % static_cast<unsigned>(kJobs));
            type::VornItemData row = jobRow(id, id * 7919 % 100003);
            if (i < 40) {
                row.values[3] = static_cast<int>(random() % 100);
                row.values[7] = static_cast<int>(random() % 101);
            } else {
                row = jobRow(id, static_cast<int>(random() % 100003));
            }
            rows.insert(id, row);
        }
        for (int i = 0; i < 15; ++i) {
            const int id = nextId++;
            rows.insert(id, jobRow(id, static_cast<int>(random() % 100003)));
        }
        QVariantList gone;
        for (int i = 0; i < 15; ++i) {
            gone.append(1 + static_cast<int>(random() % static_cast<unsigned>(kJobs)));
        }
        batches.rows.push_back(rows);
        batches.gone.push_back(gone);
    }
    return batches;
}

void BM_MixedUpdates(benchmark::State& state) {
    useMemorySettings();
    const Rows rows = allJobs();
    Chain chain(true);
    Engine engine(true);
    chain.reload(rows);
    engine.reload(rows);
    openSome(chain.view);
    openSome(engine.view);
    std::mt19937 random(7);
    int nextId = kJobs + 1;
    // Both sides get the same batches of a round.
    Batches batches;
    int sides = 0;
    auto next = [&] {
        if (sides++ % 2 == 0) {
            batches = mixedBatches(random, nextId);
        }
    };
    // The share of the store and the models in it (the rest is the view's).
    double modelShare[2] = {0, 0};
    double total[2] = {0, 0};
    auto run = [&](auto& side, int which) {
        next();
        const auto start = Clock::now();
        for (std::size_t b = 0; b < batches.rows.size(); ++b) {
            side.apply(batches.rows[b], batches.gone[b]);
        }
        const auto applied = Clock::now();
        QApplication::processEvents();
        const double took = seconds(Clock::now() - start);
        modelShare[which] += seconds(applied - start);
        total[which] += took;
        return took;
    };
    // What the engine told its view of each round one by one (moves,
    // insertions, removals, changed cells, changes of layout): a round of
    // the same size should tell as much late in a session as early on.
    int told = 0;
    auto count = [&told] { ++told; };
    QObject::connect(&engine.engine, &QAbstractItemModel::rowsMoved, count);
    QObject::connect(&engine.engine, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(&engine.engine, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(&engine.engine, &QAbstractItemModel::dataChanged, count);
    QObject::connect(&engine.engine, &QAbstractItemModel::layoutChanged, count);
    std::vector<double> toldRounds;
    // The store's own share: a store with nobody watching it, given the
    // same batches after each engine round.
    context::RowStore bare;
    bare.applyReload(rows);
    std::vector<double> storeTimes;
    compare(
        state, [&] { return run(chain, 0); },
        [&] {
            told = 0;
            const double took = run(engine, 1);
            toldRounds.push_back(told);
            const auto start = Clock::now();
            for (std::size_t b = 0; b < batches.rows.size(); ++b) {
                bare.applyUpdates(batches.rows[b]);
                bare.applyRemovals(batches.gone[b]);
            }
            storeTimes.push_back(seconds(Clock::now() - start));
            return took;
        },
        sortBaseline);
    state.counters["store_ms"] = 1000 * Figures::median(storeTimes);
    // The first and the last rounds' (up to five each).
    const std::size_t few = std::min<std::size_t>(5, toldRounds.size());
    state.counters["engine_told_first"] =
        std::accumulate(toldRounds.begin(), toldRounds.begin() + few, 0.0) / few;
    state.counters["engine_told_last"] =
        std::accumulate(toldRounds.end() - few, toldRounds.end(), 0.0) / few;
    state.counters["chain_models_share"] = modelShare[0] / total[0];
    state.counters["engine_models_share"] = modelShare[1] / total[1];
    state.counters["selectedChain"] = chain.view.selectionModel()->selectedRows().size();
    state.counters["selectedEngine"] = engine.view.selectionModel()->selectedRows().size();
}
BENCHMARK(BM_MixedUpdates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_FullBuild(benchmark::State& state) {
    useMemorySettings();
    const Rows rows = allJobs();
    Chain chain(true);
    Engine engine(true);
    chain.reload(rows);
    engine.reload(rows);
    compare(
        state,
        [&] {
            const auto start = Clock::now();
            chain.grouping.build();
            QApplication::processEvents();
            return seconds(Clock::now() - start);
        },
        [&] {
            const auto start = Clock::now();
            engine.engine.rebuild();
            QApplication::processEvents();
            return seconds(Clock::now() - start);
        },
        sortBaseline);
    state.counters["levelRows"] = engine.engine.rowCount();
}
BENCHMARK(BM_FullBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_FilterChange(benchmark::State& state) {
    useMemorySettings();
    const Rows rows = allJobs();
    Chain chain(true);
    Engine engine(true);
    chain.reload(rows);
    engine.reload(rows);
    chain.view.expandAll();
    engine.view.expandAll();
    QApplication::processEvents();
    // The same cells as std::strings.
    std::vector<std::string> freeCells;
    std::vector<std::string> statusCells;
    for (const type::VornItemData& row : rows) {
        for (int column = 0; column <= 5; ++column) {
            freeCells.push_back(row.values.value(column).toString().toStdString());
        }
        statusCells.push_back(row.values.value(2).toString().toStdString());
    }
    const QString texts[] = {QStringLiteral("render,status:=run"),
                             QStringLiteral("comp,status:=fail")};
    int which[2] = {0, 0};
    double modelTime[2] = {0, 0};
    int baselines = 0;
    auto baseline = [&] {
        const std::string freeText = baselines % 4 < 2 ? "render" : "comp";
        const std::string value = baselines % 4 < 2 ? "run" : "fail";
        ++baselines;
        const auto start = Clock::now();
        std::size_t found = 0;
        for (const std::string& cell : freeCells) {
            found += cell.find(freeText) != std::string::npos;
        }
        for (const std::string& cell : statusCells) {
            found += cell.find(value) != std::string::npos;
        }
        benchmark::DoNotOptimize(found);
        return seconds(Clock::now() - start);
    };
    compare(
        state,
        [&] {
            const auto start = Clock::now();
            chain.proxy.setFilterRegExp(texts[which[0]]);
            const auto filtered = Clock::now();
            QApplication::processEvents();
            which[0] = 1 - which[0];
            modelTime[0] += seconds(filtered - start);
            return seconds(Clock::now() - start);
        },
        [&] {
            const auto start = Clock::now();
            engine.engine.setFilterText(texts[which[1]]);
            const auto filtered = Clock::now();
            QApplication::processEvents();
            which[1] = 1 - which[1];
            modelTime[1] += seconds(filtered - start);
            return seconds(Clock::now() - start);
        },
        baseline);
    state.counters["chain_model_ms"] = 1000 * modelTime[0] / kRounds;
    state.counters["engine_model_ms"] = 1000 * modelTime[1] / kRounds;
    state.counters["shown"] = engine.engine.shownCount();
}
BENCHMARK(BM_FilterChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_HeaderSort(benchmark::State& state) {
    useMemorySettings();
    const Rows rows = allJobs(true);
    Chain chain(false);
    Engine engine(false);
    chain.reload(rows);
    engine.reload(rows);
    // The share of the models' sort in it (the rest is the view's layout).
    double modelShare[2] = {0, 0};
    // The first click on each column (the list sorted by another before),
    // not in the figure, which is the click that turns the column's order.
    std::vector<double> firstClicks[2];
    auto clicks = [&modelShare, &firstClicks](QTreeView& view, int side) {
        double took = 0;
        double first = 0;
        for (int column : {2, 1}) {
            const auto firstStart = Clock::now();
            view.sortByColumn(column, Qt::AscendingOrder);
            QApplication::processEvents();
            first += seconds(Clock::now() - firstStart);
            const auto start = Clock::now();
            view.sortByColumn(column, Qt::DescendingOrder);
            const auto sorted = Clock::now();
            QApplication::processEvents();
            took += seconds(Clock::now() - start);
            modelShare[side] += seconds(sorted - start);
        }
        firstClicks[side].push_back(first);
        return took;
    };
    compare(
        state, [&] { return clicks(chain.view, 0); }, [&] { return clicks(engine.view, 1); },
        [] { return 2 * sortBaseline(); });
    state.counters["chain_sort_ms"] = 1000 * modelShare[0] / kRounds / 2;
    state.counters["engine_sort_ms"] = 1000 * modelShare[1] / kRounds / 2;
    state.counters["chain_first_click_ms"] = 1000 * Figures::median(firstClicks[0]) / 2;
    state.counters["engine_first_click_ms"] = 1000 * Figures::median(firstClicks[1]) / 2;
}
BENCHMARK(BM_HeaderSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

size_t heapInUse() {
    return mallinfo2().uordblks;
}

void BM_Memory(benchmark::State& state) {
    useMemorySettings();
    for (auto _ : state) {
        const size_t start = heapInUse();
        auto* store = new context::RowStore;
        store->applyUpdates(allJobs());
        const size_t records = heapInUse() - start;
        const size_t beforeEngine = heapInUse();
        auto* engine = new model::ListEngine(titles(), kSearched);
        engine->setLevels({{model::GetLevelKeyFunction::column(5), nullptr},
                           {model::GetLevelKeyFunction::column(2), nullptr},
                           {model::GetLevelKeyFunction::column(10), nullptr}});
        engine->setStore(store);
        engine->sort(3, Qt::DescendingOrder);
        const size_t engineBytes = heapInUse() - beforeEngine;
        delete engine;
        const size_t beforeChain = heapInUse();
        auto* chain = new Chain(true);
        {
            // The chain's models alone (its store is the one measured).
            const type::UpdateDetail batch(store->rows());
            chain->grouping.reset();
            chain->flat.update(batch);
            chain->grouping.update(batch);
        }
        const size_t chainBytes = heapInUse() - beforeChain;
        delete chain;
        delete store;
        state.counters["storeBytesPerJob"] = static_cast<double>(records) / kJobs;
        state.counters["engineBytesPerJob"] = static_cast<double>(engineBytes) / kJobs;
        state.counters["chainBytesPerJob"] = static_cast<double>(chainBytes) / kJobs;
    }
}
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
