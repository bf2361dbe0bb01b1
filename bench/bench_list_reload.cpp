// bench-links: vnL3
// The job list's full reload and live feed at 100,000 jobs.
//
//   BM_ReloadStagesVsInflate  from the reply frame's bytes to the first
//                             painted, grouped (Status) and sorted (ID)
//                             viewport of a job dock, against zlib inflating
//                             the same frame in the same run; counters give
//                             each stage's share: inflate, decode (the GUI's
//                             records made as the reply is read, as a job
//                             query makes them), the rest of the records and
//                             the rows, model build, first paint.
//   BM_ReloadGuiStall         a dock's full reload from the simulated farm
//                             over loopback while a 10 ms timer probes the
//                             GUI thread: the longest gap between two ticks
//                             (the fetch runs on a pool thread), against the
//                             inflate of the reply alone.
//   BM_LiveFeed200PerSecond   200 pushed job changes per second (a batch of
//                             10 every 50 ms) into a shown, grouped 100,000-job
//                             dock for 5 s: the GUI thread's own CPU time
//                             over the wall time (the pushes, the models'
//                             signals, the view's layout and paint: the event
//                             loop waits instead of polling; the dock applies
//                             changes as the program's list docks do), the share of
//                             the update calls alone, and the longest probe
//                             gap.
//   BM_ExpandLargeGroup       a click that opens one Status group of 60,000
//                             jobs in a shown, grouped dock: the longest gap
//                             of a 10 ms probe from the click until the
//                             column fit that follows it has run and the
//                             rows are painted; counters give the expand
//                             call and the fit alone.
//
// Each runs twice, one beside the other: "/engine" with the dock over a job
// store (context::JobStore), as the program's list docks are, so that the
// list engine shows the rows and the live feed reaches the store through a
// context::FeedPacer at the farm context's pace; "/chain" without a store,
// the chain of the item model, the grouping tree and the filter proxy, the
// live feed held back by the dock's own change interval: the baseline the
// engine replaces.
//
// Run: build/bench/bench_list_reload (VN_BENCH_JOBS overrides the job count,
// VN_BENCH_SLICE the rows a reload applies per turn of the event loop,
// VN_BENCH_GROUP_ROWS the size of the opened group).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "TempFolder.h"
#include "api/VnApi.h"
#include "api/VnApiJobs.h"
#include "api/VnField.h"
#include "api/VnQuery.h"
#include "config/VnEnv.h"
#include "context/FarmContext.h"
#include "context/FeedPacer.h"
#include "context/JobStore.h"
#include "core/VnClient.h"
#include "core/VnCompress.h"
#include "core/VnMessage.h"
#include "farm/CachedFarmQueries.h"
#include "farm/FarmRecordConversion.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "farmsim/FarmSim.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "model/VornItemModel.h"
#include "support/BenchSize.h"
#include "ui/ListDockFetch.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/ListDockPreferences.h"

namespace {

using Clock = std::chrono::steady_clock;
using ui::widget::CustomModelViewDock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

int jobCount() {
    const char* v = std::getenv("VN_BENCH_JOBS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : vnbench::benchSize(100000, 1000);
}

// The simulated farm in this process (its own serving thread), the client
// pointed at it.
struct Farm {
    Farm() {
        FarmSimOptions o;
        o.supervisorPort = 0;
        o.subPort = 0;
        o.workerPort = 0;
        o.connectionTimeout = 600000;
        o.state.startTime = 0;
        o.state.seed = 1;
        o.state.jobs = jobCount();
        o.state.instances = 1;
        o.state.workItems = 4;
        o.state.workers = 64;
        runner = std::make_unique<FarmSim>(o);
        if (!runner->start())
            return;
        if (folder.path().empty())
            return;
        const std::string conf = folder.file("vn.conf");
        std::ofstream(conf) << "supervisor_port = " << runner->supervisorPort() << "\n";
        VnClient::settings(VnString(conf.c_str()), VnEnv());
        VnClient::tempdir(VnString(folder.path()));
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(600000);
        ok = true;
    }
    ~Farm() {
        if (runner)
            runner->stop();
        runner.reset();
    }
    vntest::TempFolder folder{"bench_list_reload"};
    std::unique_ptr<FarmSim> runner;
    bool ok = false;
};

Farm& farm() {
    static Farm* f = new Farm();
    return *f;
}

VnQuery listQuery() {
    VnQuery q;
    for (const QString& f : ::util::jobListFields()) {
        q.fields().push(new VnField(VnString(f.toUtf8().constData())));
    }
    return q;
}

// The reply frame as the farm sends it: the packed message, compressed.
struct Frame {
    std::vector<char> compressed;
    int length = 0;
};

const Frame& replyFrame() {
    static Frame* frame = [] {
        auto* f = new Frame();
        VnQuery q = listQuery();
        auto* list = new VnJobList();
        if (!farm().ok || !vnjobinfo(q, *list)) {
            delete list;
            return f;
        }
        VnMessage reply(2);
        reply.content(list);
        reply.pack();
        int clen = 0;
        std::unique_ptr<char[]> c(
            VnCompress::compact(clen, reply.packContents(), reply.packSize()));
        f->compressed.assign(c.get(), c.get() + clen);
        f->length = reply.packSize();
        return f;
    }();
    return *frame;
}

double zlibInflateMs(const Frame& frame) {
    const auto t0 = Clock::now();
    std::unique_ptr<char[]> out(new char[static_cast<size_t>(frame.length)]);
    uLongf n = static_cast<uLongf>(frame.length);
    ::uncompress(reinterpret_cast<Bytef*>(out.get()), &n,
                 reinterpret_cast<const Bytef*>(frame.compressed.data()),
                 static_cast<uLong>(frame.compressed.size()));
    benchmark::DoNotOptimize(out.get());
    return ms(Clock::now() - t0);
}

model::LevelFunctions statusLevel() {
    return model::LevelFunctions{
        model::GetLevelKeyFunction([](const std::shared_ptr<type::VornItem>& item) -> QVariant {
            return item ? item->data(2) : QVariant();
        }),
        model::defaultLevelOrderFunction()};
}

void installLevels() {
    CustomModelViewDock::setBuiltInLevelSource([](const QString&) {
        CustomModelViewDock::LevelTable t;
        t.append({QStringLiteral("Status"), statusLevel()});
        return t;
    });
}

// The dock over `store`, or on its own when it is null, as the program's
// list docks are given it: before init().
void giveStore(CustomModelViewDock& dock, context::JobStore* store) {
    if (store != nullptr) {
        dock.setStore(store);
    }
}

// Whether the dock shows its rows through the models the variant measures.
bool showsThrough(benchmark::State& state, const CustomModelViewDock& dock, bool overStore) {
    if (dock.usesListEngine() != overStore) {
        state.SkipWithError(overStore ? "the dock does not show the list engine"
                                      : "the dock does not show the chain");
        return false;
    }
    return true;
}

void BM_ReloadStagesVsInflate(benchmark::State& state, bool overStore) {
    const Frame& frame = replyFrame();
    if (frame.length == 0) {
        state.SkipWithError("no reply frame");
        return;
    }
    installLevels();
    std::vector<double> ratios;
    double inflate = 0, decode = 0, convert = 0, build = 0, paint = 0, zlib = 0;
    for (auto _ : state) {
        const double base = zlibInflateMs(frame);
        // Inflate and decode as a conversation does.
        const auto t0 = Clock::now();
        int len = frame.length;
        std::unique_ptr<char[]> data(VnCompress::uncompact(
            len, frame.compressed.data(), static_cast<int>(frame.compressed.size())));
        const auto t1 = Clock::now();
        // The GUI's records are made as the reply is read, as a job query's
        // are: the decode's figure holds the part of their making that the
        // reading thread does or waits for before the last record is read.
        VnMessage reply;
        util::util::JobRecordSink sink;
        bool decoded = false;
        {
            const VnJobList::SinkScope scope(sink);
            decoded = data && reply.unpack(data.get(), len) == 0;
        }
        if (!decoded) {
            state.SkipWithError("decode failed");
            return;
        }
        data.reset();
        const auto t2 = Clock::now();
        // The rest of the GUI's records, then the rows, as the dock's fetch
        // makes them.
        const auto jobs = sink.finish(true);
        const QMap<QVariant, type::VornItemData> rows = util::jobRows(*jobs);
        const auto t3 = Clock::now();
        if (rows.size() != jobCount()) {
            state.SkipWithError("short list");
            return;
        }
        // The dock's models (the list engine over the store, or the chain of
        // three), grouped by status, sorted by id, shown.
        CustomModelViewDock::setPollEnabled(false);
        context::JobStore store;
        CustomModelViewDock dock;
        giveStore(dock, overStore ? &store : nullptr);
        dock.init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
                  [] { return CustomModelViewDock::Rows(); }, {});
        while (dock.reloading())
            QCoreApplication::processEvents();
        if (!showsThrough(state, dock, overStore)) {
            return;
        }
        dock.setLevelState({QStringLiteral("Status")});
        dock.resize(1200, 800);
        const auto t4 = Clock::now();
        if (overStore) {
            // The farm's answer to a reload into the store, in one batch.
            store.applyReload(rows);
        } else {
            dock.updateData(rows);
        }
        dock.treeView()->sortByColumn(0, Qt::AscendingOrder);
        dock.treeView()->expandAll();
        const auto t5 = Clock::now();
        dock.show();
        dock.grab();
        const auto t6 = Clock::now();
        const double total = ms(t6 - t4) + ms(t3 - t0);
        ratios.push_back(total / base);
        zlib += base;
        inflate += ms(t1 - t0);
        decode += ms(t2 - t1);
        convert += ms(t3 - t2);
        build += ms(t5 - t4);
        paint += ms(t6 - t5);
        state.PauseTiming();
        dock.hide();
        reply.clear();
        state.ResumeTiming();
    }
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(ratios.size());
    state.counters["median_ratio_to_zlib"] = ratios[ratios.size() / 2];
    state.counters["zlib_ms"] = zlib / n;
    state.counters["inflate_ms"] = inflate / n;
    state.counters["decode_ms"] = decode / n;
    state.counters["convert_ms"] = convert / n;
    state.counters["model_build_ms"] = build / n;
    state.counters["first_paint_ms"] = paint / n;
    state.counters["reply_bytes"] = frame.length;
}
BENCHMARK_CAPTURE(BM_ReloadStagesVsInflate, engine, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ReloadStagesVsInflate, chain, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The longest gap between ticks of a 10 ms timer while `work` runs the
// event loop until `done` holds.
// The calling thread's own CPU time.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <typename Done>
double longestGapMs(Done done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 worst = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    probe.start(10);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    probe.stop();
    worst = std::max(worst, clock.elapsed() - last);
    return static_cast<double>(worst);
}

void BM_ReloadGuiStall(benchmark::State& state, bool overStore) {
    const Frame& frame = replyFrame();
    if (frame.length == 0) {
        state.SkipWithError("no farm");
        return;
    }
    installLevels();
    double worst = 0, base = 0;
    for (auto _ : state) {
        util::resetQueryCachesForTesting();
        base = std::max(base, zlibInflateMs(frame));
        CustomModelViewDock::setPollEnabled(false);
        context::JobStore store;
        CustomModelViewDock dock;
        giveStore(dock, overStore ? &store : nullptr);
        dock.setBackgroundFetch(ui::listdock::jobBackgroundFetch());
        if (overStore) {
            // As the program's job docks: the first page shows while the
            // whole list comes.
            dock.setFirstPageFetch(ui::listdock::jobFirstPageFetch());
        }
        dock.resize(1200, 800);
        dock.show();
        dock.init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
                  ui::listdock::jobFetchFunction(), {});
        dock.setLevelState({QStringLiteral("Status")});
        if (!showsThrough(state, dock, overStore)) {
            return;
        }
        const double gap = longestGapMs([&] { return !dock.reloading(); });
        // The first paint of the filled list belongs to the reload.
        const double paintGap = longestGapMs([&, n = 0]() mutable { return ++n > 3; });
        worst = std::max(worst, std::max(gap, paintGap));
        if (dock.items().size() != jobCount()) {
            state.SkipWithError("short list");
            return;
        }
    }
    state.counters["longest_gui_stall_ms"] = worst;
    state.counters["inflate_ms"] = base;
    state.counters["stall_over_inflate"] = worst / base;
}
BENCHMARK_CAPTURE(BM_ReloadGuiStall, engine, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ReloadGuiStall, chain, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

void BM_LiveFeed200PerSecond(benchmark::State& state, bool overStore) {
    const Frame& frame = replyFrame();
    if (frame.length == 0) {
        state.SkipWithError("no farm");
        return;
    }
    installLevels();
    // The full list once, through the dock's own reload.
    util::resetQueryCachesForTesting();
    CustomModelViewDock::setPollEnabled(false);
    context::JobStore store;
    CustomModelViewDock dock;
    giveStore(dock, overStore ? &store : nullptr);
    dock.setBackgroundFetch(ui::listdock::jobBackgroundFetch());
    dock.init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
              ui::listdock::jobFetchFunction(), {});
    dock.setLevelState({QStringLiteral("Status")});
    // As the program's list docks apply changes: over a store each change
    // at once, the farm context pacing the feed into the store; on its own
    // the dock holds changes back for its interval.
    dock.setChangeInterval(CustomModelViewDock::listChangeIntervalMs);
    context::FeedPacer pacer(&store);
    pacer.setInterval(context::FarmContext::listFeedIntervalMs);
    dock.resize(1200, 800);
    dock.show();
    while (dock.reloading())
        QCoreApplication::processEvents();
    if (!showsThrough(state, dock, overStore)) {
        return;
    }
    dock.treeView()->expand(dock.treeView()->model()->index(0, 0));
    const auto items = dock.items();
    const QStringList statuses{"running", "complete", "failed", "pending"};
    // The shown dock's own share with nothing pushed (its timers, the
    // probe): 1 s of the same loop without the feed.
    double idleShare = 0;
    {
        QEventLoop idle;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.start(10);
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = threadCpuMs();
        idle.exec();
        idleShare = (threadCpuMs() - cpu0) / static_cast<double>(wall.elapsed());
    }
    double busyShare = 0, cpuShare = 0, worst = 0;
    for (auto _ : state) {
        qint64 busyNs = 0;
        int next = 0;
        QElapsedTimer wall;
        wall.start();
        QTimer feed;
        QObject::connect(&feed, &QTimer::timeout, [&] {
            QElapsedTimer busy;
            busy.start();
            QMap<QVariant, type::VornItemData> rows;
            for (int k = 0; k < 10; ++k) {
                const auto& item = items.at((next * 7919) % items.size());
                auto job = std::make_shared<type::VornJob>(
                    *std::dynamic_pointer_cast<type::VornJob>(item->element()));
                job->priority = next % 1000;
                job->status = statuses.at(next % statuses.size());
                rows.insert(job->id, util::jobItemData(job));
                ++next;
            }
            if (overStore) {
                pacer.applyUpdates(rows);
            } else {
                dock.updateData(rows);
            }
            busyNs += busy.nsecsElapsed();
        });
        // The longest gap between ticks of a 10 ms probe; the loop sleeps
        // between events, so the thread's CPU time is the GUI's own work
        // (and the probe's ticks).
        QElapsedTimer probeClock;
        probeClock.start();
        qint64 lastTick = 0;
        qint64 gap = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = probeClock.elapsed();
            gap = std::max(gap, now - lastTick);
            lastTick = now;
        });
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        const double cpu0 = threadCpuMs();
        wall.restart();
        probe.start(10);
        feed.start(50);
        loop.exec();
        feed.stop();
        probe.stop();
        // What the last batches left to apply, lay out and paint.
        for (int turns = 0; (dock.changesWaiting() || pacer.waiting()) && turns < 1000; ++turns) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QCoreApplication::processEvents();
        const double cpuMs = threadCpuMs() - cpu0;
        const double wallMs = static_cast<double>(wall.elapsed());
        gap = std::max(gap, probeClock.elapsed() - lastTick);
        busyShare = static_cast<double>(busyNs) / (wallMs * 1e6);
        cpuShare = cpuMs / wallMs;
        worst = static_cast<double>(gap);
        state.counters["changes"] = next;
    }
    // The GUI thread's CPU time, paint and layout included, over the wall
    // time; the update calls' own wall time over it for comparison.
    state.counters["gui_cpu_share"] = cpuShare;
    state.counters["gui_cpu_share_idle"] = idleShare;
    state.counters["update_call_share"] = busyShare;
    state.counters["longest_gui_stall_ms"] = worst;
}
BENCHMARK_CAPTURE(BM_LiveFeed200PerSecond, engine, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LiveFeed200PerSecond, chain, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Jobs of one status, ids from `first`: rows as the list makes them.
QMap<QVariant, type::VornItemData> jobRows(int first, int count, const QString& status) {
    QMap<QVariant, type::VornItemData> rows;
    for (int i = 0; i < count; ++i) {
        auto job = std::make_shared<type::VornJob>();
        job->id = first + i;
        job->name = QStringLiteral("kestrel_sh%1_comp_v%2").arg(i % 400).arg(i % 7);
        job->user = QStringLiteral("ann");
        job->status = status;
        job->priority = 100 + i % 900;
        rows.insert(util::jobItemKey(*job), util::jobItemData(job));
    }
    return rows;
}

int groupRows() {
    const char* v = std::getenv("VN_BENCH_GROUP_ROWS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : vnbench::benchSize(60000, 1000);
}

void BM_ExpandLargeGroup(benchmark::State& state, bool overStore) {
    installLevels();
    const int big = groupRows();
    CustomModelViewDock::setPollEnabled(false);
    context::JobStore store;
    CustomModelViewDock dock;
    giveStore(dock, overStore ? &store : nullptr);
    dock.init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
              [] { return CustomModelViewDock::Rows(); }, {});
    while (dock.reloading())
        QCoreApplication::processEvents();
    if (!showsThrough(state, dock, overStore)) {
        return;
    }
    dock.setLevelState({QStringLiteral("Status")});
    dock.resize(1200, 800);
    dock.show();
    dock.updateData(jobRows(1, big, QStringLiteral("pending")));
    dock.updateData(jobRows(big + 1, 500, QStringLiteral("running")));
    QTreeView* view = dock.treeView();
    QModelIndex group;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex i = view->model()->index(r, 0);
        if (view->model()->rowCount(i) == big)
            group = i;
    }
    if (!group.isValid()) {
        state.SkipWithError("no group of the wanted size");
        return;
    }
    const auto settle = [&] {
        for (int turns = 0; turns < 1000 && dock.fitPending(); ++turns)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::processEvents();
    };
    settle();
    double worst = 0, expandMs = 0, fitMs = 0;
    for (auto _ : state) {
        view->collapse(group);
        settle();
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            const auto t0 = Clock::now();
            view->expand(group);
            expandMs = std::max(expandMs, ms(Clock::now() - t0));
            clicked = true;
        });
        int turnsAfter = 0;
        worst = std::max(
            worst, longestGapMs([&] { return clicked && !dock.fitPending() && ++turnsAfter > 3; }));
        // The fit on its own, as its timer runs it.
        const auto t0 = Clock::now();
        dock.fitColumns();
        fitMs = std::max(fitMs, ms(Clock::now() - t0));
    }
    state.counters["group_rows"] = big;
    state.counters["longest_gui_stall_ms"] = worst;
    state.counters["expand_ms"] = expandMs;
    state.counters["fit_ms"] = fitMs;
}
BENCHMARK_CAPTURE(BM_ExpandLargeGroup, engine, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExpandLargeGroup, chain, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No preference store: the docks find no presets and own levels.
    ui::widget::ListDockPreferences none;
    none.presets = [](const QString&, const QString&) { return QList<TreeModelPreset>(); };
    none.addPreset = [](const QString&, const TreeModelPreset&) {};
    none.removePreset = [](const QString&, const QString&, const QString&) {};
    none.levelFunctions = [](const QString&, const QString&) {
        return QList<TreeModelLevelFunction>();
    };
    none.replaceLevelFunctions = [](const QString&, const QString&,
                                    const QVector<TreeModelLevelFunction>&) {};
    ui::widget::ListDockPreferences::install(none);
    if (const char* slice = std::getenv("VN_BENCH_SLICE")) {
        CustomModelViewDock::setReloadSliceRows(std::atoi(slice));
    }
    farm();
    replyFrame();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The farm's thread ends before the application and the statics go.
    delete &farm();
    return 0;
}
