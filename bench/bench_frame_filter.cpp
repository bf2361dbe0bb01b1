// bench-links: vnL2
// The frames of a long sequence: a job of 100,000 work items.
//   fill    the frame model filled from the job, per work item;
//   filter  one filter-text change of the field filter proxy over the
//           frames (a free-text and a column term), against
//           std::string::find of the same texts over the same cells held as
//           std::strings, in the same iteration.
// Run: build/bench/bench_frame_filter  (QT_QPA_PLATFORM is set to offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/ConfigManager.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/FrameModel.h"
#include "support/BenchSize.h"
#include "type/VornJob.h"
#include "util/Memory.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kFrames = vnbench::benchSize(100000, 1000);
const char* const kStatuses[] = {"complete", "running", "pending", "failed"};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Builds the job both benchmarks use. Its fields follow from the index i, apart from the start
// time, which is taken from the current clock, so texts and matches are the same from run to run.
std::shared_ptr<type::VornJob> longSequence() {
    auto job = std::make_shared<type::VornJob>();
    job->id = 4711;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    job->agenda.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        type::VornWork w;
        w.id = i + 1;
        w.name = QString::number(1001 + i);
        w.status = QString::fromLatin1(kStatuses[i % 4]);
        // Hosts run from render000 to render499 and then repeat. As 500 is a multiple of 4, a host
        // has the same status each time it comes round: render042 is at i = 42, 542 and so on,
        // each of them pending.
        w.host = QStringLiteral("render%1").arg(i % 500, 3, 10, QLatin1Char('0'));
        w.subId = i % 64;
        w.timeStart = start.addSecs(i);
        w.timeComplete = start.addSecs(i + 300);
        // True for exactly the frames whose status is "complete", the first entry of kStatuses.
        w.done = i % 4 == 0;
        w.result = QStringLiteral("(outputPaths=/shows/x/seq/shot.%1.exr)")
                       .arg(1001 + i, 4, 10, QLatin1Char('0'));
        job->agenda.append(w);
    }
    return job;
}

// Registers a memory-held setting for each separator and operator of the filter syntax, so the
// filter benchmark does not depend on a user's stored settings. It is called before the proxy is
// made.
void useMemorySettings() {
    namespace k = config::constants;
    for (const type::ConfigDetail* d :
         {&k::configUIFilterTermSeparator, &k::configUIFilterColumnEqualTo,
          &k::configUIFilterColumnExactEqualTo, &k::configUIFilterColumnGreaterThan,
          &k::configUIFilterColumnGreaterOrEqualTo, &k::configUIFilterColumnLessThan,
          &k::configUIFilterColumnLessOrEqualTo}) {
        config::ConfigManager::addConfig(::util::newPtr<config::pack::MemoryConfig>(*d));
    }
}

void BM_FrameModelFill(benchmark::State& state) {
    const auto job = longSequence();
    // The model outlives the passes: the first update fills an empty model, the later ones hand it
    // the same job again.
    model::FrameModel model;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        model.update(job);
        total += seconds(Clock::now() - start);
    }
    // Seconds to microseconds, shared out over all frames of all passes: 0.5 s for 5 passes of
    // 100,000 frames is 1 microsecond per item.
    state.counters["usPerItem"] = total * 1e6 / (static_cast<double>(state.iterations()) * kFrames);
}
BENCHMARK(BM_FrameModelFill)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FrameFilterChange(benchmark::State& state) {
    useMemorySettings();
    model::FrameModel frames;
    frames.update(longSequence());
    // The frames tree's columns: every column searched by free text.
    model::CustomFieldFilterProxyModel proxy({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Source and sort order are set before the loop, so the first mapping and sorting of the rows
    // is not part of the measured filter change.
    proxy.setSourceModel(&frames);
    proxy.setNumericalSorting(2);
    proxy.sort(2);
    // The texts are taken out of the model beforehand, so the baseline is a bare string search
    // with no model calls or conversions in it.
    std::vector<std::string> cells;
    std::vector<std::string> statusCells;
    for (int row = 0; row < frames.rowCount(); ++row) {
        for (int column = 0; column < frames.columnCount(); ++column) {
            cells.push_back(frames.index(row, column).data().toString().toStdString());
        }
        statusCells.push_back(frames.index(row, 4).data().toString().toStdString());
    }
    // These three arrays go together by index: a filter text, its free term and its status value.
    // An entry changed in one has to be changed in the others, or the baseline searches for
    // something else. The free term render17 is found in the ten hosts render170 to render179.
    const QString texts[] = {QStringLiteral("render042,status:=fail"),
                             QStringLiteral("render17,status:=comp")};
    const char* const free[] = {"render042", "render17"};
    const char* const values[] = {"fail", "comp"};
    int which = 0;
    double model = 0;
    double baseline = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        proxy.setFilterRegExp(texts[which]);
        const double took = seconds(Clock::now() - start);
        model += took;
        // With UseManualTime only this value counts as the pass's time, which keeps the baseline
        // search below out of the reported figure.
        state.SetIterationTime(took);
        const auto plainStart = Clock::now();
        size_t found = 0;
        for (const std::string& cell : cells) {
            found += cell.find(free[which]) != std::string::npos;
        }
        for (const std::string& cell : statusCells) {
            found += cell.find(values[which]) != std::string::npos;
        }
        benchmark::DoNotOptimize(found);
        baseline += seconds(Clock::now() - plainStart);
        // Switches between 0 and 1, so each pass sets a text that differs from the one in force
        // and the proxy has a real change to handle.
        which = 1 - which;
    }
    // Both sums cover the same passes; a ratio of 2 means the filter change took twice as long as
    // the plain search.
    state.counters["ratio"] = model / baseline;
    // The rows left by the last text set, which after six passes is the second one.
    state.counters["shown"] = proxy.rowCount();
}
BENCHMARK(BM_FrameFilterChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment. This must come before
    // QApplication is made, since that is when Qt picks its platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
