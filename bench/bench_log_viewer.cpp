// bench-links: vnL3
// A 50 MB standard-output log of 500,000 lines into the log viewer
// (offscreen): time to the first shown page, to the bookmarks, of one
// filter keystroke until its first page of matches is painted and until its
// rows are whole and painted (the typing pause and the view's layout
// included), the keystroke's own time on the GUI thread, and the longest
// GUI-thread stall, each against memchr counting the newlines of the same
// bytes in the same run ("x_memchr" counters, goal: first page, longest stall, bookmarks
// and keystroke <= 100); and the memory the viewer keeps against the log's
// size ("memory_vs_log", goal <= 4).
//
//   build/bench/bench_log_viewer
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegExp>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "support/BenchSize.h"
#include "ui/widget/viewers/BookmarkText.h"

namespace {

const int kLines = vnbench::benchSize(500000, 5000);

QByteArray makeLog() {
    QByteArray log;
    log.reserve(52 * 1024 * 1024);
    for (int i = 0; i < kLines; ++i) {
        QByteArray line;
        if (i % 997 == 0) {
            line = "ERROR: shader compile failed on object /show/sq010/sh040/geo/char_";
        } else if (i % 1999 == 0) {
            line = "WARNING: texture cache near its limit, evicting tiles of /textures/";
        } else if (i % 50 == 0) {
            line = "INFO: frame progress, bucket rendering in progress on all threads ";
        } else {
            line = "[render] 00:12:34 | mem 12.3 GB | rays 1.2e9 | sampling pixel tile ";
        }
        line += QByteArray::number(i);
        line += " ";
        line += QByteArray(100 - line.size() % 100, 'x');
        log += line;
        log += '\n';
    }
    return log;
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;  // pages of 4 KB
}

struct World {
    std::unique_ptr<QApplication> app;
    QByteArray log;
    QStringList lines;
    double memchrSeconds = 0;

    World() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "bench_log_viewer";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        log = makeLog();
        // The baseline: memchr counting the newlines, best of 5.
        memchrSeconds = 1e9;
        for (int r = 0; r < 5; ++r) {
            QElapsedTimer clock;
            clock.start();
            const char* p = log.constData();
            const char* end = p + log.size();
            int count = 0;
            while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) !=
                   nullptr) {
                ++count;
                ++p;
            }
            benchmark::DoNotOptimize(count);
            memchrSeconds = std::min(memchrSeconds, clock.nsecsElapsed() / 1e9);
        }
    }
};

World& world() {
    static World w;
    return w;
}

/// Calls `painted` when a widget is about to paint (the text view's
/// viewport: the layout of the rows in view comes with it).
class PaintWatcher : public QObject {
public:
    PaintWatcher(QWidget* widget, std::function<void()> painted) : painted_(std::move(painted)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_();
        }
        return false;
    }

private:
    std::function<void()> painted_;
};

/// Runs the event loop until `done`, with a 1 ms ticker whose longest gap
/// is the longest the GUI thread did not answer. Between events the thread
/// sleeps as the program's event loop does (a thread that spins is one the
/// scheduler puts behind the workers).
template <typename Done>
double runUntil(Done done, double& stall) {
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        stall = std::max(stall, sinceTick.nsecsElapsed() / 1e9);
        sinceTick.restart();
    });
    ticker.start();
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 300000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    stall = std::max(stall, sinceTick.nsecsElapsed() / 1e9);
    return clock.nsecsElapsed() / 1e9;
}

void BM_BigLogIntoTheViewer(benchmark::State& state) {
    World& w = world();
    double firstPage = 0, bookmarks = 0, keystroke = 0, keystrokePage = 0, keystrokeCall = 0,
           stall = 0, memory = 0;
    int paints = 0;
    for (auto _ : state) {
        const long before = residentKb();
        QElapsedTimer total;
        total.start();
        // The lines as the log cache hands them over.
        QStringList lines = QString::fromUtf8(w.log).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        const double split = total.nsecsElapsed() / 1e9;
        auto viewer = std::make_unique<ui::widget::BookmarkText>();
        viewer->resize(1200, 800);
        viewer->show();
        for (const char* p : {"Error", "Warning", "COMMAND:", "retry/requeue"}) {
            viewer->addRegex(QRegExp(QString::fromLatin1(p), Qt::CaseInsensitive));
        }
        for (const char* p : {"SUMMARY of ERRORS", "No errors"}) {
            viewer->addIgnoreRegex(QRegExp(QString::fromLatin1(p), Qt::CaseInsensitive));
        }
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        viewer->setText(lines);
        QCoreApplication::processEvents();  // the first page painted
        firstPage = clock.nsecsElapsed() / 1e9;
        stall = std::max(stall, firstPage);
        bookmarks = firstPage + runUntil([&] { return !viewer->busy(); }, stall);
        const int found = viewer->bookmarkList()->count();
        lines = QStringList();  // the viewer keeps its own
        memory = double(residentKb() - before) * 1024.0 / double(w.log.size());

        // The keystroke until what the user waits for is on screen: the
        // first page of matches painted, then every match in the scroll
        // bar's range and the last change painted.
        const int allRows = viewer->rowCount();
        keystrokePage = -1;
        paints = 0;
        PaintWatcher watcher(viewer->textView()->viewport(), [&] {
            ++paints;
            if (keystrokePage < 0 && viewer->rowCount() != allRows) {
                keystrokePage = clock.nsecsElapsed() / 1e9;  // matches, not the old rows
            }
        });
        clock.restart();
        viewer->filterEdit()->setText(QStringLiteral("error"));
        QCoreApplication::processEvents();
        keystrokeCall = clock.nsecsElapsed() / 1e9;
        runUntil([&] { return keystrokePage >= 0; }, stall);
        runUntil([&] { return !viewer->busy(); }, stall);
        const double whole = clock.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();  // the last change laid out and painted
        keystroke = clock.nsecsElapsed() / 1e9;
        stall = std::max(stall, keystroke - whole);
        state.SetIterationTime(bookmarks);
        state.counters["bookmarks"] = found;
        state.counters["split_s"] = split;
        viewer.reset();
    }
    state.counters["first_page_ms"] = firstPage * 1000;
    state.counters["first_page_x_memchr"] = firstPage / w.memchrSeconds;
    state.counters["bookmarks_x_memchr"] = bookmarks / w.memchrSeconds;
    state.counters["keystroke_page_ms"] = keystrokePage * 1000;
    state.counters["keystroke_page_x_memchr"] = keystrokePage / w.memchrSeconds;
    state.counters["keystroke_paints"] = paints;
    state.counters["keystroke_ms"] = keystroke * 1000;
    state.counters["keystroke_x_memchr"] = keystroke / w.memchrSeconds;
    state.counters["keystroke_call_ms"] = keystrokeCall * 1000;
    state.counters["longest_stall_ms"] = stall * 1000;
    state.counters["stall_x_memchr"] = stall / w.memchrSeconds;
    state.counters["memchr_ms"] = w.memchrSeconds * 1000;
    state.counters["memory_vs_log"] = memory;
}
BENCHMARK(BM_BigLogIntoTheViewer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
