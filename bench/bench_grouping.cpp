// bench-links: vnL2
// The job list's models at farm size: 100,000 job rows grouped over three
// levels (user, status, shot: about 1,000 level rows), with the filter proxy
// and a tree view (offscreen) above the grouping model, as a list dock has
// them. Each figure is a ratio against a baseline measured in the same
// iteration, so machines compare:
//   build   full build of the grouped, sorted tree from the flat model,
//           against std::sort of 100,000 random 64-bit integers;
//   updates 1,000 mixed updates (values, level-key changes, new rows,
//           removals) in batches of 100, against the same sort;
//   filter  one filter-text change (a free-text and a column term) over the
//           100,000 rows of an expanded tree, against std::string::find of
//           the same texts over the same cells held as std::strings;
//   memory  heap of the three models per job against the heap of the GUI
//           records they show;
//   sort    a click on the Status and on the Name header of the flat list
//           (names as a farm's, "kestrel_sh010_comp_v003", many shared)
//           until the view has laid the rows out again, against the same
//           std::sort.
// Run: build/bench/bench_grouping  (QT_QPA_PLATFORM is set to offscreen).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "config/ConfigManager.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "model/VornItemModel.h"
#include "proxy/UpdateDetail.h"
#include "support/BenchSize.h"
#include "type/VornItemData.h"
#include "type/VornJob.h"
#include "util/Memory.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kJobs = vnbench::benchSize(100000, 1000);
// VN_BENCH_ITERATIONS raises the count (for profiling the timed parts).
const int kIterations =
    std::getenv("VN_BENCH_ITERATIONS") ? std::atoi(std::getenv("VN_BENCH_ITERATIONS")) : 6;
const char* const kUsers[] = {"ann", "bob", "cho", "dev", "eli", "fay", "gus", "hal", "ida", "jon"};
const char* const kStatuses[] = {"running", "pending", "complete", "failed", "blocked", "killed"};
constexpr int kShots = 16;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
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

type::UpdateDetail allJobs(bool farmNames = false) {
    QMap<QVariant, type::VornItemData> rows;
    for (int id = 1; id <= kJobs; ++id) {
        rows.insert(id, jobRow(id, id * 7919 % 100003, farmNames));
    }
    return type::UpdateDetail(rows);
}

// A level of a column's values, as the built-in Status and User levels are.
model::GetLevelKeyFunction byColumn(int column) {
    return model::GetLevelKeyFunction::column(column);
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

// A list dock's chain of models with its view (grouped by user, status and
// shot, or flat).
struct Chain {
    explicit Chain(bool grouped = true) : proxy({0, 1, 2, 3, 4, 5}) {
        grouping.setSourceModel(&flat);
        if (grouped) {
            grouping.addLevel(byColumn(5), model::defaultLevelOrderFunction());
            grouping.addLevel(byColumn(2), model::defaultLevelOrderFunction());
            grouping.addLevel(byColumn(10), model::defaultLevelOrderFunction());
        }
        proxy.setSourceModel(&grouping);
        proxy.sort(3, Qt::DescendingOrder);
        view.setModel(&proxy);
        view.setSortingEnabled(true);
        view.sortByColumn(3, Qt::DescendingOrder);
        view.resize(800, 600);
        view.show();
        QObject::connect(&grouping, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    void reload(const type::UpdateDetail& batch) {
        grouping.reset();
        flat.update(batch);
        grouping.update(batch);
    }
    model::VornItemModel flat{titles()};
    model::VornItemCustomTreeProxyModel grouping;
    model::CustomTreeFieldFilterProxyModel proxy;
    QTreeView view;
    int resets = 0;
};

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

void BM_FullBuild(benchmark::State& state) {
    useMemorySettings();
    const type::UpdateDetail batch = allJobs();
    Chain chain;
    chain.reload(batch);
    double model = 0;
    double baseline = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        chain.grouping.build();
        // The view lays out what it shows.
        QApplication::processEvents();
        const double took = seconds(Clock::now() - start);
        model += took;
        state.SetIterationTime(took);
        baseline += sortBaseline();
    }
    state.counters["ratio"] = model / baseline;
    state.counters["levelRows"] = chain.grouping.rowCount();
}
BENCHMARK(BM_FullBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

// The grouping model alone (no proxy, no view), to see the share of each.
void BM_FullBuildGroupingOnly(benchmark::State& state) {
    const type::UpdateDetail batch = allJobs();
    model::VornItemModel flat{titles()};
    model::VornItemCustomTreeProxyModel grouping;
    grouping.setSourceModel(&flat);
    grouping.addLevel(byColumn(5), model::defaultLevelOrderFunction());
    grouping.addLevel(byColumn(2), model::defaultLevelOrderFunction());
    grouping.addLevel(byColumn(10), model::defaultLevelOrderFunction());
    flat.update(batch);
    grouping.update(batch);
    double model = 0;
    double baseline = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        grouping.build();
        const double took = seconds(Clock::now() - start);
        model += took;
        state.SetIterationTime(took);
        baseline += sortBaseline();
    }
    state.counters["ratio"] = model / baseline;
}
BENCHMARK(BM_FullBuildGroupingOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations);

void mixedUpdates(benchmark::State& state, bool withViews) {
    useMemorySettings();
    Chain chain;
    if (!withViews) {
        chain.view.setModel(nullptr);
        chain.proxy.setSourceModel(new model::VornItemCustomTreeProxyModel(&chain.proxy));
    }
    chain.reload(allJobs());
    // What a user has open: a few levels expanded, a few rows selected.
    for (int row = 0; row < 3; ++row) {
        const QModelIndex user = chain.proxy.index(row, 0);
        chain.view.expand(user);
        chain.view.expand(chain.proxy.index(0, 0, user));
        const QModelIndex shot = chain.proxy.index(0, 0, chain.proxy.index(0, 0, user));
        chain.view.expand(shot);
        chain.view.selectionModel()->select(
            chain.proxy.index(0, 0, shot), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QApplication::processEvents();
    const int selected = chain.view.selectionModel()->selectedRows().size();
    std::mt19937 random(7);
    int nextId = kJobs + 1;
    double model = 0;
    double baseline = 0;
    const int resetsBefore = chain.resets;
    double phases[5] = {0, 0, 0, 0, 0};
    for (auto _ : state) {
        // Ten batches: 40 value changes, 30 level-key changes, 15 new rows
        // and 15 removals each.
        std::vector<type::UpdateDetail> batches;
        std::vector<QList<QVariant>> removals;
        for (int b = 0; b < 10; ++b) {
            QMap<QVariant, type::VornItemData> rows;
            for (int i = 0; i < 70; ++i) {
                const int id = 1 + static_cast<int>(random() % kJobs);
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
            QList<QVariant> gone;
            for (int i = 0; i < 15; ++i) {
                gone.append(1 + static_cast<int>(random() % kJobs));
            }
            batches.emplace_back(rows);
            removals.push_back(gone);
        }
        const auto start = Clock::now();
        for (size_t b = 0; b < batches.size(); ++b) {
            auto t0 = Clock::now();
            chain.grouping.update(batches[b]);
            auto t1 = Clock::now();
            chain.flat.update(batches[b]);
            auto t2 = Clock::now();
            chain.grouping.removeIds(removals[b]);
            auto t3 = Clock::now();
            chain.flat.removeIds(removals[b]);
            auto t4 = Clock::now();
            phases[0] += seconds(t1 - t0);
            phases[1] += seconds(t2 - t1);
            phases[2] += seconds(t3 - t2);
            phases[3] += seconds(t4 - t3);
        }
        const auto beforeEvents = Clock::now();
        QApplication::processEvents();
        phases[4] += seconds(Clock::now() - beforeEvents);
        const double took = seconds(Clock::now() - start);
        model += took;
        state.SetIterationTime(took);
        baseline += sortBaseline();
    }
    state.counters["ratio"] = model / baseline;
    state.counters["resets"] = chain.resets - resetsBefore;
    // Shares of the time: grouping update, flat update, grouping removal,
    // flat removal, the view's own work.
    const char* const names[] = {"groupUpd", "flatUpd", "groupRem", "flatRem", "view"};
    for (int i = 0; i < 5; ++i) {
        state.counters[names[i]] = phases[i] / model;
    }
    state.counters["selectedBefore"] = selected;
    state.counters["selectedAfter"] = chain.view.selectionModel()->selectedRows().size();
}
void BM_MixedUpdates(benchmark::State& state) {
    mixedUpdates(state, true);
}
// The grouping model alone, to see what the proxy and the view add.
void BM_MixedUpdatesGroupingOnly(benchmark::State& state) {
    mixedUpdates(state, false);
}
BENCHMARK(BM_MixedUpdatesGroupingOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations);
BENCHMARK(BM_MixedUpdates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_FilterChange(benchmark::State& state) {
    useMemorySettings();
    const type::UpdateDetail batch = allJobs();
    Chain chain;
    chain.reload(batch);
    chain.view.expandAll();
    QApplication::processEvents();
    // The same cells as std::strings.
    std::vector<std::string> freeCells;
    std::vector<std::string> statusCells;
    for (const auto& node : chain.flat.items()) {
        for (int column = 0; column <= 5; ++column) {
            freeCells.push_back(node->data(column).toString().toStdString());
        }
        statusCells.push_back(node->data(2).toString().toStdString());
    }
    const QString texts[] = {QStringLiteral("render,status:=run"),
                             QStringLiteral("comp,status:=fail")};
    int which = 0;
    double viewTime = 0;
    double model = 0;
    double baseline = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        chain.proxy.setFilterRegExp(texts[which]);
        const auto filtered = Clock::now();
        QApplication::processEvents();
        viewTime += seconds(Clock::now() - filtered);
        const double took = seconds(Clock::now() - start);
        model += took;
        state.SetIterationTime(took);

        const std::string freeText = which == 0 ? "render" : "comp";
        const std::string value = which == 0 ? "run" : "fail";
        const auto plainStart = Clock::now();
        size_t found = 0;
        for (const std::string& cell : freeCells) {
            found += cell.find(freeText) != std::string::npos;
        }
        for (const std::string& cell : statusCells) {
            found += cell.find(value) != std::string::npos;
        }
        benchmark::DoNotOptimize(found);
        baseline += seconds(Clock::now() - plainStart);
        which = 1 - which;
    }
    state.counters["ratio"] = model / baseline;
    // The view's relayout of the expanded tree afterwards.
    state.counters["view"] = viewTime / model;
}
BENCHMARK(BM_FilterChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_HeaderSort(benchmark::State& state) {
    useMemorySettings();
    Chain chain(false);
    chain.reload(allJobs(true));
    QApplication::processEvents();
    double model = 0;
    double baseline = 0;
    double byColumn[2] = {0, 0};
    for (auto _ : state) {
        double took = 0;
        for (int which = 0; which < 2; ++which) {
            chain.view.sortByColumn(which == 0 ? 2 : 1, Qt::AscendingOrder);
            const auto start = Clock::now();
            chain.view.sortByColumn(which == 0 ? 2 : 1, Qt::DescendingOrder);
            QApplication::processEvents();
            const double one = seconds(Clock::now() - start);
            byColumn[which] += one;
            took += one;
        }
        model += took;
        state.SetIterationTime(took);
        baseline += 2 * sortBaseline();
    }
    state.counters["ratio"] = model / baseline;
    state.counters["statusMs"] = 1000 * byColumn[0] / static_cast<double>(state.iterations());
    state.counters["nameMs"] = 1000 * byColumn[1] / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeaderSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

size_t heapInUse() {
    return mallinfo2().uordblks;
}

void BM_Memory(benchmark::State& state) {
    useMemorySettings();
    for (auto _ : state) {
        const size_t start = heapInUse();
        const type::UpdateDetail batch = allJobs();
        const size_t records = heapInUse() - start;
        auto* chain = new Chain;
        const size_t beforeModels = heapInUse();
        chain->reload(batch);
        QApplication::processEvents();
        const size_t models = heapInUse() - beforeModels;
        state.counters["recordsBytesPerJob"] = static_cast<double>(records) / kJobs;
        state.counters["modelBytesPerJob"] = static_cast<double>(models) / kJobs;
        state.counters["ratio"] = static_cast<double>(models) / static_cast<double>(records);
        delete chain;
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
