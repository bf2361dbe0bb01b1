// bench-links: vnL3
// Opening the form of a submission plug-in with 200 arguments on 10 pages:
// the first run of a freshly read plug-in builds its arguments and their
// input widgets, the form with its pages, labels, search index and command
// line, runs its hooks, shows it and lets it lay out. The baseline builds
// a dialog with the same 10 pages of 20 rows, each a plain QLabel and
// QLineEdit, shows it and lets it lay out. The ratio of the two is the
// figure (goal: at most 3).
//
//   build/bench/bench_submission_form --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "BuildPaths.h"
#include "config/InternalConfigManager.h"
#include "plugin/PluginManager.h"
#include "plugin/integration/SubmissionPythonClasses.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/SubmissionView.h"

namespace {

constexpr int kPages = 10;
constexpr int kPerPage = 20;

struct World {
    static std::unique_ptr<QApplication> makeApplication(const QTemporaryDir& home) {
        static int argc = 1;
        static char name[] = "bench_submission_form";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        const QByteArray path = home.path().toLocal8Bit();
        setenv("HOME", path.constData(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/config").constData(), 1);
        setenv("XDG_CACHE_HOME", (path + "/cache").constData(), 1);
        return std::make_unique<QApplication>(argc, argv);
    }

    World() {
        config::InternalConfigManager::setArguments(
            {QStringLiteral("vornui"), QStringLiteral("--config"),
             home_.filePath(QStringLiteral("settings.json"))});
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        util::setPythonApplicationDirectory(vntest::qBuiltPath(VN_PYTHON_DIR));
        PythonQt::init();
        plugin::integration::registerSubmissionPythonClasses();
        manager = plugin::PluginManager::me();
        manager->setMainWindow(&window);
        QString code = QStringLiteral(
            "command_template = '%(argv)s'\n"
            "_t = SubmissionType('Bench', prototype='cmdline')\n");
        for (int p = 0; p < kPages; ++p) {
            code += QStringLiteral("_p = _t.add_page(SubmissionPage('Page %1'))\n").arg(p);
            for (int a = 0; a < kPerPage; ++a) {
                code += QStringLiteral(
                            "_p.add(SubmissionField('Field %1-%2', {'arg': '-f%1x%2', "
                            "'default': 'v%2', 'destination': 'package.f%1x%2', "
                            "'tooltip': 'Field %2 of page %1'}))\n")
                            .arg(p)
                            .arg(a);
            }
        }
        code += QStringLiteral("submission_types[_t.name] = _t\n");
        path = home_.filePath(QStringLiteral("bench.py"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(code.toUtf8());
    }

    QTemporaryDir home_;
    std::unique_ptr<QApplication> app = makeApplication(home_);
    QMainWindow window;
    std::shared_ptr<plugin::PluginManager> manager;
    QString path;
};

// Never destroyed: at exit Qt's own statics are gone before a static
// window's destructor would run.
World& world() {
    static World* w = new World();
    return *w;
}

void BM_SubmissionForm(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        // Reading the file happens at start-up, not when the form opens.
        auto plugin = std::make_shared<plugin::pack::SubmissionPlugin>(w.path, QString(), nullptr);
        state.ResumeTiming();
        plugin->run(QVariant());
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(plugin->view()->isVisible());
        state.PauseTiming();
        plugin.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["fields"] = kPages * kPerPage;
}
BENCHMARK(BM_SubmissionForm)->Unit(benchmark::kMillisecond);

void BM_PlainLineEditRows(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        auto dialog = std::make_unique<QDialog>(&w.window);
        auto* layout = new QHBoxLayout(dialog.get());
        auto* list = new QListWidget(dialog.get());
        auto* stack = new QStackedWidget(dialog.get());
        layout->addWidget(list);
        layout->addWidget(stack);
        for (int p = 0; p < kPages; ++p) {
            auto* page = new QWidget(stack);
            auto* grid = new QGridLayout(page);
            for (int a = 0; a < kPerPage; ++a) {
                grid->addWidget(new QLabel(QStringLiteral("Field %1-%2").arg(p).arg(a), page), a,
                                0);
                auto* edit = new QLineEdit(QStringLiteral("v%1").arg(a), page);
                edit->setToolTip(QStringLiteral("Field %2 of page %1").arg(p).arg(a));
                grid->addWidget(edit, a, 1);
            }
            stack->addWidget(page);
            list->addItem(QStringLiteral("Page %1").arg(p));
        }
        dialog->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dialog->isVisible());
        state.PauseTiming();
        dialog.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["fields"] = kPages * kPerPage;
}
BENCHMARK(BM_PlainLineEditRows)->Unit(benchmark::kMillisecond);

}  // namespace
