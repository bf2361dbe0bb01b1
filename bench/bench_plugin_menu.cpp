// bench-links: vnL3
// A right click in the job list with 100 Python menu plug-ins loaded and
// 1,000 jobs selected: collecting the selection's distinct statuses and
// owners, recomputing every plug-in's flag, clearing and filling the menu.
// The baseline builds a plain QMenu of the same 100 entries. Each variant is
// measured bare and with the menu laid out (its size hint), which is what
// showing it costs before any pixel is drawn.
//
//   build/bench/bench_plugin_menu --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "bridge/ISelectionSource.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "support/BenchApplication.h"

namespace {

constexpr int kPlugins = 100;
constexpr int kJobs = 1000;

class SelectionWindow : public QMainWindow, public plugin::ISelectionSource {
public:
    QList<std::shared_ptr<type::VornJob>> jobs;

    QList<std::shared_ptr<type::VornJob>> selectedJobs() const override { return jobs; }
    QList<int> selectedJobIds() const override {
        QList<int> ids;
        for (const auto& job : jobs) {
            ids.append(job->id);
        }
        return ids;
    }
    QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const override { return {}; }
    QStringList selectedWorkerNames() const override { return {}; }
    QStringList selectedFrameIds() const override { return {}; }
    QStringList selectedFrameStatusTexts() const override { return {}; }
    QStringList selectedInstanceIds(bool) const override { return {}; }
    QStringList selectedInstanceStatusTexts() const override { return {}; }
    void refreshFrames() override {}
    void refreshInstances() override {}
};

/// The application, a private home, the interpreter with the farm's Python
/// files, a farm of users in memory, 100 plug-in files loaded and 1,000
/// selected jobs; made once for the whole run.
struct World {
    World() {
        PythonQtObjectPtr main = bench.startPython();
        main.evalScript(
            QStringLiteral("class _BenchFarm(object):\n"
                           "    def getusers(self):\n"
                           "        return {'%1': {'default': ['submit_job', 'kill']}}\n"
                           "vn = _BenchFarm()\n")
                .arg(qEnvironmentVariable("USER", QStringLiteral("root"))),
            Py_file_input);

        window.jobs.reserve(kJobs);
        const QStringList statuses{"running", "pending", "blocked", "done"};
        for (int i = 0; i < kJobs; ++i) {
            auto job = std::make_shared<type::VornJob>();
            job->id = i + 1;
            job->status = statuses.at(i % statuses.size());
            job->user = QStringLiteral("user%1").arg(i % 7);
            window.jobs.append(job);
        }
        manager = plugin::PluginManager::me();
        manager->setMainWindow(&window);
        manager->init();
        plugin::pack::MenuPlugin::addContext(
            QStringLiteral("job"), std::make_shared<plugin::pack::MenuPluginJobContext>());

        // A third restricted by status, a third by permission, the rest open,
        // in five groups; all in the menu itself, like the baseline's entries.
        const QString plugins = bench.home().filePath(QStringLiteral("plugins"));
        for (int i = 0; i < kPlugins; ++i) {
            const QString folder = plugins;
            QDir().mkpath(folder);
            QString code = QStringLiteral(
                               "class UserUIPlugin(object):\n"
                               "    name = 'Action %1'\n"
                               "    type = 'menu'\n"
                               "    context = 'job'\n"
                               "    group = 'Group%2'\n")
                               .arg(i, 3, 10, QLatin1Char('0'))
                               .arg(i % 5);
            if (i % 3 == 0) {
                code +=
                    QStringLiteral("    statuses = ['running', 'pending', 'blocked', 'done']\n");
            } else if (i % 3 == 1) {
                code += QStringLiteral("    permission = 'kill'\n");
            }
            code += QStringLiteral(
                "    def run(self, user_response=True, **selection):\n"
                "        pass\n");
            QFile file(QStringLiteral("%1/action%2.py").arg(folder).arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(code.toUtf8());
        }
        manager->addMenuPluginsFromDirectory(plugins, QString());
        labels.reserve(kPlugins);
        for (int i = 0; i < kPlugins; ++i) {
            labels.append(QStringLiteral("Action %1").arg(i, 3, 10, QLatin1Char('0')));
        }
    }

    vnbench::BenchApplication bench;
    SelectionWindow window;
    std::shared_ptr<plugin::PluginManager> manager;
    QStringList labels;
};

World& world() {
    static World w;
    return w;
}

void rightClick(World& w, QMenu& menu) {
    w.manager->refreshMenu(QStringLiteral("job"), &menu, w.manager->selectedJobStatuses(),
                           w.manager->selectedJobOwners());
}

void BM_PluginMenu(benchmark::State& state) {
    World& w = world();
    const bool layout = state.range(0) != 0;
    int entries = 0;
    for (auto _ : state) {
        QMenu menu;
        rightClick(w, menu);
        if (layout) {
            benchmark::DoNotOptimize(menu.sizeHint());
        }
        entries = menu.actions().size();
    }
    state.counters["entries"] = entries;
    state.SetLabel(layout ? "laid out" : "bare");
}
BENCHMARK(BM_PluginMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlainMenu(benchmark::State& state) {
    World& w = world();
    const bool layout = state.range(0) != 0;
    for (auto _ : state) {
        QMenu menu;
        for (const QString& label : w.labels) {
            menu.addAction(label);
        }
        if (layout) {
            benchmark::DoNotOptimize(menu.sizeHint());
        }
    }
    state.SetLabel(layout ? "laid out" : "bare");
}
BENCHMARK(BM_PlainMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
