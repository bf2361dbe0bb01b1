// The main window in a real window on the X server the test started, with a
// simulated farm in this process: a job is selected in the job list, the
// log panes show its logs with their bookmarks (one chosen), and the Job
// Internals tabs are shown one after the other. Prints
// "CHECK <ok|FAIL> <name>: <detail>" lines and "SHOT <path>" lines; exits 0
// when every check held.
//
//   ShowSelectionPanes <python dir> <theme.qss> <shot dir>

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fstream>

#include "api/VnApi.h"
#include "config/ConfigManager.h"
#include "config/FarmSupervisorAccess.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "farmsim/FarmSim.h"
#include "farmsim/proxy/FarmSimProxyRunner.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/ThemeManager.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/panels/PropertiesWidget.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui/widget/viewers/FixedWidthText.h"
#include "ui_VornUIMainWindow.h"

namespace {

// Raised by check() and read once, after the last check, to choose the exit status. A failed check
// does not stop the run, so one run can report several.
int failures = 0;

// The detail is cut to 160 characters before it is turned into UTF-8, so the cut never falls
// inside an encoded character. The flush gets each line out even if the process dies in a later
// step.
void check(const char* name, bool ok, const QString& detail = QString()) {
    std::printf("CHECK %s %s: %s\n", ok ? "ok" : "FAIL", name,
                detail.left(160).toUtf8().constData());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

// The condition is tested before the clock, so one that already holds returns true without
// handling an event, and one met during the last round still counts. The condition runs on the GUI
// thread between rounds of events and must not block.
template <typename Condition>
bool spinUntil(Condition condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Keeps the wait from taking a whole processor when no events are pending.
        QThread::msleep(2);
    }
    return true;
}

// The condition never holds, so events are handled for the whole time; the false that comes back
// means nothing here.
void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

// Without a widget the whole screen is taken, with whatever lies on it; with one, the widget
// paints itself into the picture, so it need not be uncovered. The wait first lets pending layout
// and painting happen.
void shot(const QString& path, QWidget* widget = nullptr) {
    spinFor(150);
    const QPixmap picture =
        widget ? widget->grab() : QGuiApplication::primaryScreen()->grabWindow(0);
    picture.save(path);
    std::printf("SHOT %s %d %d\n", path.toUtf8().constData(), picture.width(), picture.height());
    std::fflush(stdout);
}

}  // namespace

// Q_INIT_RESOURCE declares an outside function and so cannot be used inside a namespace; that is
// why this helper stands apart from the others.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

int main(int argc, char** argv) {
    // QApplication takes the options it knows out of argc and argv, so the count below sees what
    // is left for this program.
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: ShowSelectionPanes <python dir> <theme.qss> <shot dir>\n");
        return 2;
    }
    const QString pythonDir = QString::fromLocal8Bit(argv[1]);
    const QString themeFile = QString::fromLocal8Bit(argv[2]);
    const QString shots = QString::fromLocal8Bit(argv[3]);
    QTemporaryDir tmp;
    initResources();

    FarmSimOptions o;
    // Port 0 leaves the choice of port open. The real numbers are asked of the farm once it has
    // started, so the configuration file can only be written after that.
    o.supervisorPort = 0;
    o.subPort = 0;
    o.workerPort = 0;
    o.connectionTimeout = 2000;
    o.state.jobs = 10;
    o.state.instances = 2;
    o.state.workItems = 8;
    o.state.workSeconds = 60;
    FarmSim farm(o);
    if (!farm.start()) {
        std::fprintf(stderr, "the simulated farm did not start\n");
        return 3;
    }
    int shown = -1;
    {
        // The farm is already running, so its state is advanced, searched and added to under one
        // hold of the lock, which ends with this block.
        auto lock = farm.lock();
        for (int i = 0; i < 12; ++i) {
            farm.tick(20);
        }
        // Ids 1000 to 1009 match the ten jobs asked for above. The first with output in instance 0
        // is taken; if none has any, shown stays -1 and the check below fails.
        for (int id = 1000; id < 1010 && shown < 0; ++id) {
            if (!farm.state().log(id, 0, FarmState::kStdout).empty()) {
                shown = id;
            }
        }
        if (shown > 0) {
            // Lines the bookmark expressions find, and one they ignore.
            farm.state().appendLog(shown, 0, FarmState::kStdout,
                                   "ERROR: texture /show/tex/wall.tx could not be read\n"
                                   "WARNING: 3 lights have no shadows\n"
                                   "SUMMARY of ERRORS: 1\n"
                                   "render done\n");
        }
    }
    check("a job with logs", shown > 0, QString::number(shown));
    const std::string conf = tmp.filePath("vn.conf").toStdString();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the client settings are given its path.
    std::ofstream(conf) << "supervisor_host = 127.0.0.1\nsupervisor_port = "
                        << farm.supervisorPort() << "\nsupervisor_sub_port = " << farm.subPort()
                        << "\nworker_port = " << farm.workerPort()
                        << "\nclient_timeout = 5000\nclient_logpath = " << tmp.path().toStdString()
                        << "/nologs\n";
    VnClient::settings(VnString(conf.c_str()), VnEnv());
    VnClient::tempdir(VnString(tmp.path().toUtf8().constData()));
    vnsetsupervisor(VnString("127.0.0.1"));

    FarmSimProxyOptions proxyOptions;
    proxyOptions.feedPort = 0;
    proxyOptions.catchUpPort = 0;
    FarmSimProxyRunner proxy(farm, proxyOptions);
    std::string error;
    if (!proxy.start(error)) {
        std::fprintf(stderr, "the farm's proxy did not start: %s\n", error.c_str());
        return 3;
    }
    // Needs the started proxy, whose ports were also left open, and comes before the window is
    // made.
    ui::util::setChangeFeedPorts(proxy.feedPort(), proxy.catchUpPort());

    config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
    const QString appDir = tmp.filePath(QStringLiteral("app"));
    QDir().mkpath(appDir + QStringLiteral("/plugins/themes"));
    // The settings file lies in the new temporary directory, so each run starts without saved
    // settings and leaves the user's own alone.
    config::InternalConfigManager::setArguments({QStringLiteral("vornui"),
                                                 QStringLiteral("--config"),
                                                 tmp.filePath(QStringLiteral("vornui.json"))});
    config::setSupervisorAccess(std::make_shared<config::pack::FarmSupervisorAccess>());
    ::util::setPythonApplicationDirectory(appDir);
    PythonQt::init();
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    config::ConfigManager::init();
    config::ConfigManager::vornSpecificInit();
    // A theme file that cannot be opened is passed over, and the run goes on without that theme.
    QFile theme(themeFile);
    if (theme.open(QIODevice::ReadOnly)) {
        ui::ThemeManager::addTheme(QStringLiteral("Dark"), QString::fromUtf8(theme.readAll()));
        ui::ThemeManager::applyTheme(QStringLiteral("Dark"));
    }
    PythonQtObjectPtr main = ::util::getMainVornPythonContext();
    // Handing the paths over as variables keeps them out of the script's text, where quotes or
    // backslashes in them would need escaping.
    main.addVariable("_vn_dir", pythonDir);
    main.addVariable("_vn_conf", QString::fromStdString(conf));
    // The given directory goes first in sys.path, so its vn module is found before another of that
    // name. The module is pointed at the same configuration and supervisor as the C++ client.
    main.evalScript(
        "import sys\nif _vn_dir not in sys.path: sys.path.insert(0, _vn_dir)\nimport vn\n"
        "vn.setconfig(_vn_conf)\nvn.setsupervisor('127.0.0.1')\nvn.settimeout(3000)\n");

    // Declared outside the block so that it outlives the window, which is destroyed at the block's
    // end, before the proxy is stopped.
    int status = 0;
    {
        ui::VornUIMainWindow window;
        window.init();
        window.setGeometry(0, 0, 1600, 1000);
        window.show();
        Ui_VornUIMainWindow* form = window.form();
        // The job list left, the logs side by side on the right, the Job
        // Internals below them.
        auto* stdoutDock = window.findChild<QDockWidget*>(QStringLiteral("stdoutDock"));
        auto* stderrDock = window.findChild<QDockWidget*>(QStringLiteral("stderrDock"));
        auto* internals = window.findChild<QDockWidget*>(QStringLiteral("jobInternalsDock"));
        for (QDockWidget* d : window.findChildren<QDockWidget*>()) {
            if (d != window.mainJobDock() && d != stdoutDock && d != stderrDock && d != internals) {
                d->hide();
            }
        }
        window.addDockWidget(Qt::LeftDockWidgetArea, window.mainJobDock());
        window.addDockWidget(Qt::RightDockWidgetArea, stdoutDock);
        // A split divides the space its first dock has at that moment. This one puts stderr to the
        // right of stdout; the next then shares stdout's part with the internals, so the order
        // matters.
        window.splitDockWidget(stdoutDock, stderrDock, Qt::Horizontal);
        window.splitDockWidget(stdoutDock, internals, Qt::Vertical);
        // The list's type is spelled out because the job dock's pointer has another type than the
        // rest, and a bare braced list would not compile.
        for (QDockWidget* d : std::initializer_list<QDockWidget*>{window.mainJobDock(), stdoutDock,
                                                                  stderrDock, internals}) {
            d->show();
        }
        window.resizeDocks({static_cast<QDockWidget*>(window.mainJobDock())}, {420},
                           Qt::Horizontal);
        // Sizes that do not add up to the room there is are taken in proportion: 560 to 360 gives
        // stdout about 61 per cent of the height.
        window.resizeDocks({stdoutDock, internals}, {560, 360}, Qt::Vertical);

        auto* jobs = window.mainJobDock();
        check("job list loaded", spinUntil([&] { return jobs->items().size() >= 10; }, 20000),
              QString::number(jobs->items().size()));
        // Elements that are not jobs come out of the cast as null and are skipped. The selection
        // made here is what the log and internals checks below wait on.
        for (const auto& item : jobs->items()) {
            auto job = std::dynamic_pointer_cast<type::VornJob>(item->element());
            if (job && job->id == shown) {
                jobs->setSelection({item});
            }
        }
        ui::widget::BookmarkText* log = form->stdoutBookmarkText;
        // The .0 is the instance whose log was added to above; for job 1000 the text looked for is
        // "Job Instance: 1000.0".
        const QString header = QStringLiteral("Job Instance: %1.0").arg(shown);
        // Both halves are needed: an idle view may not have begun loading, and the header alone
        // may show while the view is still busy.
        check("stdout log shown",
              spinUntil(
                  [&] { return log->document()->toPlainText().contains(header) && !log->busy(); },
                  20000),
              log->document()->toPlainText().left(120));
        // Two is the least to expect, the ERROR and WARNING lines added above; the job's own
        // output may add more.
        check("bookmarks",
              spinUntil([&] { return log->bookmarks().size() >= 2 && !log->busy(); }, 10000),
              QString::number(log->bookmarks().size()));
        // Stays true when there are no bookmarks at all, so this check means something only
        // together with the count before it.
        bool ignored = true;
        for (const auto& mark : log->bookmarks()) {
            ignored = ignored && !mark.lineText.contains(QLatin1String("SUMMARY of ERRORS"));
        }
        check("ignore expression", ignored);
        // The ERROR line: choose its bookmark, the view goes there.
        int errorRow = -1;
        for (int i = 0; i < log->bookmarks().size(); ++i) {
            if (log->bookmarks()[i].lineText.startsWith(QLatin1String("ERROR:"))) {
                errorRow = i;
            }
        }
        check("error bookmark", errorRow >= 0);
        if (errorRow >= 0) {
            // The list's rows and bookmarks() share one index. No events are handled between this
            // call and the check, so the cursor must have moved by the time the call returns.
            log->bookmarkList()->setCurrentRow(errorRow);
            check(
                "view at the bookmark",
                log->textView()->textCursor().blockNumber() == log->bookmarks()[errorRow].lineIndex,
                QString::number(log->textView()->textCursor().blockNumber()));
        }
        // Either text will do, since nothing was written to this job's stderr here and it may have
        // no log.
        check("stderr log shown",
              spinUntil(
                  [&] {
                      return form->stderrBookmarkText->document()->toPlainText().contains(
                                 QStringLiteral("Job Instance: %1").arg(shown)) ||
                             form->stderrBookmarkText->document()->toPlainText().contains(
                                 QStringLiteral("[no log yet]"));
                  },
                  10000));
        shot(shots + QStringLiteral("/selection-window.png"));
        shot(shots + QStringLiteral("/selection-stdout-bookmarks.png"), stdoutDock);

        // The Job Internals tabs, one after the other.
        QTabWidget* tabs = form->jobInternalsTabWidget;
        // Used for the picture names only, and matched to the tabs by position, so a change in the
        // order of the tabs needs the same change here.
        const QStringList names{"package", "details", "callbacks", "history"};
        // This wait also serves the package and callbacks checks after it, which look once and do
        // not wait.
        check(
            "details rows",
            spinUntil([&] { return form->jobInternalDetailsText->table()->rowCount() > 3; }, 15000),
            QString::number(form->jobInternalDetailsText->table()->rowCount()));
        check("package rows", form->jobPackageText->table()->rowCount() > 0);
        check("callbacks text", !form->jobCallbacksText->textView()->toPlainText().isEmpty());
        check("history text",
              spinUntil(
                  [&] {
                      return form->jobHistoryText->textView()->toPlainText().contains(
                          QStringLiteral("]  %1").arg(shown));
                  },
                  10000));
        // Stops at the shorter of the two, so a tab without a name here gets no picture.
        for (int i = 0; i < tabs->count() && i < names.size(); ++i) {
            tabs->setCurrentIndex(i);
            shot(shots + QStringLiteral("/job-internals-%1.png").arg(names[i]), internals);
        }
        // Brought down to 0 or 1 because an exit status keeps only its low eight bits, where 256
        // failures would read as success.
        status = failures == 0 ? 0 : 1;
    }
    proxy.stop();
    config::setSupervisorAccess(nullptr);
    return status;
}
