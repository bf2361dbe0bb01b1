// bench-links: vnL2 Qt5::Widgets
// A job of 1,000,000 work items chosen: the frames pane as the window has it
// (the frame model, the sort and filter proxy with the frame table's sort
// rules, sorted by the job column, and a shown tree view), against the job's
// record, which the job store holds whole for the job the panes show.
//   record_bytes_per_item   heap of the job's record, per work item;
//   pane_bytes_per_item     heap the pane adds once the job is shown, per
//                           work item;
//   pane_mb                 the same in all (goal: under 300 MB at 10^6
//                           items, the frame model giving rows to the first
//                           FrameModel::kMostRows of them);
//   longest_stall_ms        the longest the GUI thread is held from the
//                           choice until the rows are painted (the fill, the
//                           proxy's sort, the view's layout and first paint),
//                           the longest of the rounds (goal: 0.5 s);
//   median_stall_ms         the rounds' median of it;
//   stall_over_sort         the mean stall over std::sort of as many integers.
// Run: build/bench/bench_frame_pane  (QT_QPA_PLATFORM is set to offscreen).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "farm/ListColumns.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/FrameModel.h"
#include "support/BenchSize.h"
#include "type/VornJob.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kFrames = vnbench::benchSize(1000000, 1000);
const char* const kStatuses[] = {"complete", "running", "pending", "failed"};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

size_t heapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

std::shared_ptr<type::VornJob> hugeJob() {
    auto job = std::make_shared<type::VornJob>();
    job->id = 4711;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    job->agenda.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        type::VornWork w;
        w.id = i + 1;
        w.name = QString::number(1001 + i);
        w.status = QString::fromLatin1(kStatuses[i % 4]);
        w.host = QStringLiteral("render%1").arg(i % 500, 3, 10, QLatin1Char('0'));
        w.subId = i % 64;
        w.timeStart = start.addSecs(i % 86400);
        w.timeComplete = start.addSecs(i % 86400 + 300);
        w.done = i % 4 == 0;
        if (i % 4 == 0) {
            w.result = QStringLiteral("(outputPaths=/shows/x/seq/shot.%1.exr)")
                           .arg(1001 + i, 7, 10, QLatin1Char('0'));
        }
        job->agenda.append(w);
    }
    return job;
}

// std::sort of as many integers: the baseline.
double sortMs() {
    std::vector<int> values(static_cast<size_t>(kFrames));
    std::mt19937 random(7);
    for (int& v : values) {
        v = static_cast<int>(random());
    }
    const auto start = Clock::now();
    std::sort(values.begin(), values.end());
    benchmark::DoNotOptimize(values.data());
    return ms(Clock::now() - start);
}

void BM_FramePaneChosen(benchmark::State& state) {
    double stall = 0;
    std::vector<double> stalls;
    double baseline = 0;
    double recordBytes = 0;
    double paneBytes = 0;
    for (auto _ : state) {
        baseline += sortMs();
        const size_t before = heapInUse();
        auto job = hugeJob();
        const size_t withRecord = heapInUse();
        {
            model::FrameModel frames;
            model::CustomFieldFilterProxyModel proxy(model::frameColumns().searchedColumns());
            proxy.setSourceModel(&frames);
            proxy.setDotNumericalSorting(model::FrameColumn::kOrder);
            QTreeView view;
            view.sortByColumn(model::FrameColumn::kJob, Qt::AscendingOrder);
            view.setSortingEnabled(true);
            view.setModel(&proxy);
            view.resize(1200, 600);
            view.show();
            QApplication::processEvents();
            const auto chosen = Clock::now();
            frames.update(job);
            const auto filled = Clock::now();
            // The layout and the first paint of the rows.
            view.viewport()->repaint();
            QApplication::processEvents();
            const auto painted = Clock::now();
            // Two turns of the GUI thread: the choice (fill, reset, sort)
            // and the layout with its paint.
            stalls.push_back(std::max(ms(filled - chosen), ms(painted - filled)));
            stall += stalls.back();
            paneBytes += static_cast<double>(heapInUse() - withRecord);
        }
        recordBytes += static_cast<double>(withRecord - before);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["items"] = kFrames;
    state.counters["record_bytes_per_item"] = recordBytes / n / kFrames;
    state.counters["pane_bytes_per_item"] = paneBytes / n / kFrames;
    state.counters["pane_mb"] = paneBytes / n / (1024.0 * 1024.0);
    std::sort(stalls.begin(), stalls.end());
    state.counters["longest_stall_ms"] = stalls.back();
    state.counters["median_stall_ms"] = stalls[stalls.size() / 2];
    state.counters["stall_over_sort"] = stall / baseline;
}
BENCHMARK(BM_FramePaneChosen)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
