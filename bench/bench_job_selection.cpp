// bench-links: vnL3 farmsim_lib farmsim_proxy_lib Qt5::Test
// What the user waits for after a click in the job list: the main window
// (offscreen) over a simulated farm of VN_BENCH_JOBS jobs (5,000 by
// default) in this process, its job list loaded; each round selects
// another job's row in the list, as a click does, and measures until
//
//   props    Job Properties holds that job's text (its first line names
//            the job) and the pane has been painted,
//   told     jobSelectionChanged has been emitted for it,
//   refresh  jobSelectionChanged has been emitted and Job Properties shows
//            the text of the farm's re-read record (the frames' average
//            among it),
//   details  the Job Details table holds that job's rows.
//
// The time of a round is `props`; the counters give all four (the median
// over the rounds; "min" and "max" rows give the range). Each round takes
// a job not taken before, so that no answer comes from the 5 s cache.
//
// Run: build/bench/bench_job_selection (VN_BENCH_JOBS, VN_BENCH_FRAMES the
// frames of a job, 100 by default; VN_BENCH_INSTANCES its instances, 4;
// VN_BENCH_SETTLE_MS the pause after the list's load, 1000;
// VN_BENCH_ANSWER_MS a time the farm takes before it answers each job
// query once the rounds begin, as a loaded supervisor does, 0). Each round
// prints its span on the monotonic clock ("ROUND <start>,<end>" in
// seconds) so that a profile can be cut to the rounds:
//
//   perf record -k CLOCK_MONOTONIC --call-graph dwarf -- build/bench/bench_job_selection
//   perf report --time <first start>,<last end>
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "BuildPaths.h"
#include "api/VnApi.h"
#include "config/ConfigManager.h"
#include "config/FarmSupervisorAccess.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "config/VnEnv.h"
#include "context/FarmContext.h"
#include "core/VnClient.h"
#include "farmsim/FarmSim.h"
#include "farmsim/FarmSimRegistry.h"
#include "farmsim/proxy/FarmSimProxyRunner.h"
#include "process/ProcessEngine.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "type/VornItem.h"
#include "ui/VornUIMainWindow.h"
#include "ui/util/ChangeFeedPorts.h"
#include "ui/util/JobPanes.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/panels/PropertiesWidget.h"
#include "ui_VornUIMainWindow.h"

static void initBenchResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// Runs the event loop until the condition holds, looking every millisecond;
// the GUI thread sleeps in the loop in between, as it does for a user.
// The time the farm takes for a job query (VN_BENCH_ANSWER_MS).
std::atomic<int> answerMs{0};
constexpr int kJobInfoTag = 100;

void slowJobInfo(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    if (const int ms = answerMs.load(); ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    FarmSimRegistry::find(kJobInfoTag, FarmSimPeer::kSupervisor)(sim, request, reply, peer);
}

template <typename Condition>
bool spinUntil(Condition condition, int ms) {
    if (condition()) {
        return true;
    }
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    bool held = false;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        held = condition();
        if (held || clock.elapsed() > ms) {
            loop.quit();
        }
    });
    look.start(1);
    loop.exec();
    return held;
}

// The program's world: a private home, the farm and its change feed, the
// window's settings and interpreter, the window shown with its job list
// loaded. Made once, before the benchmark library starts threads.
class World {
public:
    World() {
        static int argc = 1;
        static char name[] = "vornui-bench";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        const QByteArray home = home_.path().toLocal8Bit();
        setenv("HOME", home.constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
        app_ = std::make_unique<QApplication>(argc, argv);
        initBenchResources();

        FarmSimOptions o;
        o.supervisorPort = 0;
        o.subPort = 0;
        o.workerPort = 0;
        o.connectionTimeout = 600000;
        o.state.seed = 1;
        o.state.jobs = envInt("VN_BENCH_JOBS", 5000);
        o.state.instances = envInt("VN_BENCH_INSTANCES", 4);
        o.state.workItems = envInt("VN_BENCH_FRAMES", 100);
        o.state.workers = 64;
        o.state.workSeconds = 60;
        farm_ = std::make_unique<FarmSim>(o);
        farm_->handle(kJobInfoTag, slowJobInfo, FarmSimPeer::kSupervisor);
        if (!farm_->start()) {
            error_ = "the simulated farm did not start";
            return;
        }
        {
            auto lock = farm_->lock();
            for (int i = 0; i < 12; ++i) {
                farm_->tick(20);
            }
        }
        const std::string conf = home_.filePath("vn.conf").toStdString();
        std::ofstream(conf) << "supervisor_host = 127.0.0.1\nsupervisor_port = "
                            << farm_->supervisorPort()
                            << "\nsupervisor_sub_port = " << farm_->subPort()
                            << "\nworker_port = " << farm_->workerPort()
                            << "\nclient_timeout = 60000\nclient_logpath = "
                            << home_.path().toStdString() << "/nologs\n";
        VnClient::settings(VnString(conf.c_str()), VnEnv());
        VnClient::tempdir(VnString(home.constData()));
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(60000);

        FarmSimProxyOptions proxyOptions;
        proxyOptions.feedPort = 0;
        proxyOptions.catchUpPort = 0;
        proxy_ = std::make_unique<FarmSimProxyRunner>(*farm_, proxyOptions);
        std::string proxyError;
        if (!proxy_->start(proxyError)) {
            error_ = "the farm's change feed did not start: " + proxyError;
            return;
        }
        ui::util::setChangeFeedPorts(proxy_->feedPort(), proxy_->catchUpPort());

        config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
        const QString appDir = home_.filePath(QStringLiteral("app"));
        QDir().mkpath(appDir + QStringLiteral("/plugins/themes"));
        config::InternalConfigManager::setArguments(
            {QStringLiteral("vornui"), QStringLiteral("--config"),
             home_.filePath(QStringLiteral("vornui.json"))});
        config::setSupervisorAccess(std::make_shared<config::pack::FarmSupervisorAccess>());
        ::util::setPythonApplicationDirectory(appDir);
        PythonQt::init();
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        config::ConfigManager::init();
        config::ConfigManager::vornSpecificInit();
        PythonQtObjectPtr main = ::util::getMainVornPythonContext();
        main.addVariable("_vn_dir", vntest::qBuiltPath(VN_PYTHON_DIR));
        main.addVariable("_vn_conf", QString::fromStdString(conf));
        main.evalScript(
            "import sys\nif _vn_dir not in sys.path: sys.path.insert(0, _vn_dir)\nimport vn\n"
            "vn.setconfig(_vn_conf)\nvn.setsupervisor('127.0.0.1')\nvn.settimeout(60000)\n");

        window_ = std::make_unique<ui::VornUIMainWindow>(nullptr);
        window_->init();
        window_->resize(1600, 1000);
        window_->show();
        // The panes a user watches on screen: properties and internals
        // below the lists, the logs on the right.
        auto dock = [this](const char* n) {
            return window_->findChild<QDockWidget*>(QString::fromLatin1(n));
        };
        window_->addDockWidget(Qt::RightDockWidgetArea, dock("stdoutDock"));
        window_->splitDockWidget(dock("stdoutDock"), dock("stderrDock"), Qt::Horizontal);
        window_->addDockWidget(Qt::BottomDockWidgetArea, dock("jobInternalsDock"));
        for (const char* n :
             {"stdoutDock", "stderrDock", "jobInternalsDock", "jobPropertiesDock"}) {
            dock(n)->show();
            dock(n)->raise();
        }
        auto* jobs = window_->mainJobDock();
        if (!spinUntil([&] { return jobs->items().size() >= o.state.jobs; }, 300000)) {
            error_ = "the job list did not load";
            return;
        }
        // Let the first loads' stragglers settle.
        spinUntil([] { return false; }, envInt("VN_BENCH_SETTLE_MS", 1000));
        for (const auto& item : jobs->items()) {
            if (auto job = std::dynamic_pointer_cast<type::VornJob>(item->element())) {
                rows_.emplace(job->id, item);
            }
        }
        ok_ = true;
    }

    // Ends what works on other threads before the process ends: the window
    // (its lists stop their polls), then every farm call still on a pool,
    // then the farm. Left to the exit, a running-instances query still
    // decoding its reply on the shared pool met the window's models and the
    // statics it reads being destroyed. The application and the interpreter
    // live on until exit.
    void finish() {
        window_.reset();
        QThreadPool::globalInstance()->waitForDone();
        for (const QString& name : process::ProcessEngine::poolNames()) {
            if (const auto pool = process::ProcessEngine::pool(name)) {
                pool->waitForDone();
            }
        }
        proxy_.reset();
        farm_.reset();
    }

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    ui::VornUIMainWindow& window() { return *window_; }
    const std::map<int, std::shared_ptr<type::VornItem>>& rows() const { return rows_; }

private:
    QTemporaryDir home_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<FarmSim> farm_;
    std::unique_ptr<FarmSimProxyRunner> proxy_;
    std::unique_ptr<ui::VornUIMainWindow> window_;
    std::map<int, std::shared_ptr<type::VornItem>> rows_;
    std::string error_;
    bool ok_ = false;
};

World& world() {
    static World* w = new World();  // lives until exit
    return *w;
}

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_ClickToJobProperties(benchmark::State& state) {
    World& w = world();
    if (!w.ok()) {
        state.SkipWithError(w.error().c_str());
        return;
    }
    ui::VornUIMainWindow& window = w.window();
    auto* jobs = window.mainJobDock();
    QPlainTextEdit* props = window.form()->jobPropertiesText;
    // Jobs spread over the list, each taken once.
    std::vector<int> ids;
    for (const auto& entry : w.rows()) {
        ids.push_back(entry.first);
    }
    static size_t next = 0;
    const size_t stride = std::max<size_t>(1, ids.size() / 97);

    int toldId = -1;
    QElapsedTimer clock;
    double toldAt = -1;
    QObject::connect(&window, &ui::VornUIMainWindow::jobSelectionChanged, &window,
                     [&](std::shared_ptr<type::VornJob> job) {
                         if (job && job->id == toldId) {
                             toldAt = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                         }
                     });
    answerMs = envInt("VN_BENCH_ANSWER_MS", 0);
    std::vector<double> propsMs, toldMs, refreshMs, detailsMs;
    int frames = 0;
    for (auto _ : state) {
        const int id = ids[(next++ * stride) % ids.size()];
        const QString first = QStringLiteral("Job ID: %1\n").arg(id);
        // The row is found and scrolled to first; the round is the click.
        QTreeView* view = jobs->treeView();
        const QModelIndexList found = view->model()->match(
            view->model()->index(0, 0), Qt::DisplayRole, w.rows().at(id)->data(0), 1,
            Qt::MatchRecursive | Qt::MatchExactly);
        if (found.isEmpty()) {
            state.SkipWithError("the job's row is not in the list");
            break;
        }
        view->scrollTo(found.first());
        spinUntil([] { return false; }, 50);
        const QPoint at = view->visualRect(found.first()).center();
        toldId = id;
        toldAt = -1;
        const double started = monotonicSeconds();
        clock.start();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        bool ok = spinUntil([&] { return props->toPlainText().startsWith(first); }, 60000);
        // The text reaches the screen with the next paint.
        props->viewport()->repaint();
        const double p = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(p / 1000);
        ok = ok &&
             spinUntil(
                 [&] {
                     const auto current = window.context()->currentJob();
                     if (toldAt < 0 || !current || current->id != id) {
                         return false;
                     }
                     double average = 0;
                     return props->toPlainText() == ui::util::jobPropertiesText(*current, average);
                 },
                 60000);
        const double r = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // Job Details ask the farm with the short time-out: a farm slower
        // than it gives none (the median then counts those rounds as 0).
        const bool detailed =
            ok && spinUntil(
                      [&] {
                          const auto& sections = window.jobDetailsSections();
                          return !sections.isEmpty() && !sections.first().properties.isEmpty();
                      },
                      answerMs > 0 ? 5000 : 60000);
        const double d = detailed ? static_cast<double>(clock.nsecsElapsed()) / 1e6 : 0;
        if (!ok) {
            state.SkipWithError("a pane did not show the clicked job");
            break;
        }
        std::printf("ROUND %.6f,%.6f\n", started, monotonicSeconds());
        std::fflush(stdout);
        frames = window.context()->currentJob()->agenda.size();
        propsMs.push_back(p);
        toldMs.push_back(toldAt);
        refreshMs.push_back(r);
        detailsMs.push_back(d);
        // The panes of the job settle (logs, history) before the next click.
        spinUntil([] { return false; }, 300);
    }
    answerMs = 0;
    state.counters["frames"] = frames;
    state.counters["props_ms"] = median(propsMs);
    state.counters["told_ms"] = median(toldMs);
    state.counters["refresh_ms"] = median(refreshMs);
    state.counters["details_ms"] = median(detailsMs);
}

}  // namespace

BENCHMARK(BM_ClickToJobProperties)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
    ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    });

int main(int argc, char** argv) {
    // The world before the benchmark library starts threads of its own.
    if (!world().ok()) {
        std::fprintf(stderr, "%s\n", world().error().c_str());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world().finish();
    return 0;
}
