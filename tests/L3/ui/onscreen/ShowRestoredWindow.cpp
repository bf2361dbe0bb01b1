// The main window in a real window on the X server the test started, with a
// simulated farm in this process, closed and made again as at restarts: the
// window comes back where it was, restart after restart, and a window saved
// reaching below the screen comes back wholly on its available area.
// Prints "CHECK <ok|FAIL> <name>: <detail>" lines and "SHOT <path>"; exits 0
// when every check held.
//
//   ShowRestoredWindow <shot dir> [small]
//   ShowRestoredWindow <shot dir> large|layouts <settings file>
//
// "large" leaves a big window with a floating pane in the settings file and
// a layout of the user's; "layouts", on a small screen, opens what it left
// and then each built-in layout and the user's, and checks that the window and every pane it shows
// lie on the screen, side by side.

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "api/VnApi.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/FarmSupervisorAccess.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#include "farmsim/proxy/FarmSimProxyRunner.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/LayoutManager.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/ListDockPreferences.h"
#include "util/SystemUtil.h"

namespace {

int failures = 0;

void check(const QString& name, bool ok, const QString& detail = QString()) {
    std::printf("CHECK %s %s: %s\n", ok ? "ok" : "FAIL", name.toUtf8().constData(),
                detail.left(160).toUtf8().constData());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

template <typename Condition>
bool spinUntil(Condition condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// One start of the window: made, its state loaded, shown until the X
// server has it; `place` (when valid) moves it before it is closed, which
// saves its state. The window's own area as shown.
// `act`, when given, runs on the shown window before it is closed.
QRect start(const QRect& place, const QString& shotPath = QString(),
            const std::function<void(ui::VornUIMainWindow&)>& act = {}) {
    ui::VornUIMainWindow window;
    window.init();
    window.show();
    spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000);
    spinFor(300);
    if (place.isValid()) {
        window.setGeometry(place);
        spinFor(300);
    }
    if (act) {
        act(window);
    }
    const QRect shown = window.geometry();
    if (!shotPath.isEmpty()) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(shotPath);
        std::printf("SHOT %s\n", shotPath.toUtf8().constData());
    }
    window.close();
    return shown;
}

// The docks a user sees: shown ones that are not behind another's tab.
// Qt parks a tabbed dock that is not current far off the window's corner.
QList<QDockWidget*> shownDocks(QMainWindow& window) {
    QList<QDockWidget*> shown;
    for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
        if (!dock->isVisible()) {
            continue;
        }
        const bool behindTab = !dock->isFloating() && !window.tabifiedDockWidgets(dock).isEmpty() &&
                               dock->geometry().right() < 0 && dock->geometry().bottom() < 0;
        if (!behindTab) {
            shown << dock;
        }
    }
    return shown;
}

// The window and each pane it shows on the screen's available area, none
// laid over another, and the window no smaller than its docks need.
void checkFits(QMainWindow& window, const QString& what) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    check(what + ": the window lies on the screen", area.contains(window.frameGeometry()),
          text(window.frameGeometry()) + " in " + text(area));
    const QSize need = window.minimumSizeHint();
    check(what + ": the window holds its docks",
          window.width() >= need.width() && window.height() >= need.height(),
          text(window.geometry()) +
              QStringLiteral(", docks need %1x%2").arg(need.width()).arg(need.height()));
    const QList<QDockWidget*> docks = shownDocks(window);
    QStringList off;
    QStringList over;
    for (int i = 0; i < docks.size(); ++i) {
        QDockWidget* dock = docks.at(i);
        const QRect global = dock->isFloating()
                                 ? dock->frameGeometry()
                                 : QRect(dock->mapToGlobal(QPoint(0, 0)), dock->size());
        if (!area.contains(global) ||
            (!dock->isFloating() && !window.rect().contains(dock->geometry()))) {
            off << dock->objectName() + ' ' + text(global);
        }
        for (int j = i + 1; j < docks.size(); ++j) {
            QDockWidget* other = docks.at(j);
            if (!dock->isFloating() && !other->isFloating() &&
                dock->geometry().intersects(other->geometry())) {
                over << dock->objectName() + '/' + other->objectName();
            }
        }
    }
    check(what + ": every pane lies on the screen", off.isEmpty(), off.join(", "));
    check(what + ": no pane lies over another", over.isEmpty(), over.join(", "));
}

}  // namespace

static void initResources() {
    Q_INIT_RESOURCE(resources);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ShowRestoredWindow <shot dir>\n");
        return 2;
    }
    const QString shots = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir tmp;
    initResources();

    FarmSimOptions o;
    o.supervisorPort = 0;
    o.subPort = 0;
    o.workerPort = 0;
    o.connectionTimeout = 2000;
    o.state.jobs = 10;
    o.state.instances = 1;
    FarmSim farm(o);
    const QString scenario = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (scenario == QLatin1String("heights")) {
        // The Administration pane is made for a farm administrator only.
        auto lock = farm.lock();
        farm.ext<FarmBook>().grantAdmin(VnString(::util::username().toUtf8().constData()));
    }
    if (!farm.start()) {
        std::fprintf(stderr, "the simulated farm did not start\n");
        return 3;
    }
    const std::string conf = tmp.filePath("vn.conf").toStdString();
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
    ui::util::setChangeFeedPorts(proxy.feedPort(), proxy.catchUpPort());

    config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
    const QString appDir = tmp.filePath(QStringLiteral("app"));
    QDir().mkpath(appDir + QStringLiteral("/plugins/themes"));
    // The settings file of a pair of runs, else one of this run's own.
    const QString settingsFile =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : tmp.filePath(QStringLiteral("vornui.json"));
    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"), settingsFile});
    config::setSupervisorAccess(std::make_shared<config::pack::FarmSupervisorAccess>());
    ::util::setPythonApplicationDirectory(appDir);
    PythonQt::init();
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    config::ConfigManager::init();
    config::ConfigManager::vornSpecificInit();

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (scenario == QLatin1String("large")) {
        // Nearly the whole of a big screen, with the Job Properties pane
        // floating near its bottom right corner.
        start(QRect(40, 40, area.width() - 80, area.height() - 80), QString(),
              [&](ui::VornUIMainWindow& window) {
                  // The user's own layout of the big window.
                  check("the user's layout is kept",
                        ui::LayoutManager::saveCurrentLayout(&window, QStringLiteral("Wide"))
                            .isEmpty());
                  auto* pane = window.findChild<QDockWidget*>(QStringLiteral("jobPropertiesDock"));
                  pane->setFloating(true);
                  pane->setGeometry(area.right() - 500, area.bottom() - 400, 420, 320);
                  spinFor(300);
                  check("the pane floats far off the origin",
                        pane->isFloating() && pane->x() > 1000, text(pane->frameGeometry()));
              });
        proxy.stop();
        config::setSupervisorAccess(nullptr);
        return failures == 0 ? 0 : 1;
    }
    if (scenario == QLatin1String("layouts")) {
        start(QRect(), shots + QStringLiteral("/main-window-small-screen-saved-large.png"),
              [&](ui::VornUIMainWindow& window) {
                  spinFor(300);
                  checkFits(window, QStringLiteral("saved on a large screen"));
                  auto* pane = window.findChild<QDockWidget*>(QStringLiteral("jobPropertiesDock"));
                  check("the floating pane comes back floating on the screen",
                        pane->isFloating() && area.contains(pane->frameGeometry()),
                        text(pane->frameGeometry()) + " in " + text(area));
              });
        QList<QPair<QString, QString>> layouts;
        for (const QString& context : {config::constants::uiLayoutContextNameBuiltIn,
                                       config::constants::uiLayoutContextNameUser}) {
            for (const QString& name : ui::LayoutManager::layoutNames(context)) {
                layouts << qMakePair(context, name);
            }
        }
        for (const auto& layout : layouts) {
            const QString& name = layout.second;
            const QString shot =
                shots + QStringLiteral("/main-window-small-screen-%1").arg(name.toLower());
            start(QRect(), QString(), [&](ui::VornUIMainWindow& window) {
                window.applyLayout(layout.first, name);
                spinFor(500);
                checkFits(window, name);
                QGuiApplication::primaryScreen()->grabWindow(0).save(shot + ".png");
                // The previewer, made when its tab is chosen, has a row of
                // controls wider than the other panes.
                auto* preview = window.findChild<QDockWidget*>(QStringLiteral("previewDock"));
                if (preview->isVisible()) {
                    preview->raise();
                    spinUntil([&] { return window.previewWidget() != nullptr; }, 10000);
                    spinFor(300);
                    checkFits(window, name + QStringLiteral(" with the previewer"));
                    QGuiApplication::primaryScreen()->grabWindow(0).save(shot + "-preview.png");
                }
            });
        }
        proxy.stop();
        config::setSupervisorAccess(nullptr);
        return failures == 0 ? 0 : 1;
    }
    if (scenario == QLatin1String("heights")) {
        // The Wrangler layout with the Running Instances and Administration
        // panes shown, then restarts: each pane comes back as tall as it
        // was left, and tall enough to use.
        struct Heights {
            int instancesDock = -1;
            int adminDock = -1;
            int instances = -1;  // rows of the running instances' list shown
            int log = -1;        // lines of the supervisor's log shown
            QString detail;
        };
        // What of a widget shows: its dock scrolls what does not fit.
        auto shownHeight = [](QWidget* w) {
            return w != nullptr ? w->visibleRegion().boundingRect().height() : 0;
        };
        auto measure = [&](ui::VornUIMainWindow& window) {
            Heights h;
            auto* running = window.findChild<QDockWidget*>(QStringLiteral("runningInstancesDock"));
            auto* admin = window.findChild<QDockWidget*>(QStringLiteral("administrationDock"));
            QTreeView* list = running->findChild<QTreeView*>();
            QPlainTextEdit* log = nullptr;
            for (auto* text : admin->findChildren<QPlainTextEdit*>()) {
                if (text->isVisible() && (log == nullptr || shownHeight(text->viewport()) >
                                                                shownHeight(log->viewport()))) {
                    log = text;
                }
            }
            const int listPixels = list != nullptr ? shownHeight(list->viewport()) : 0;
            const int logPixels = log != nullptr ? shownHeight(log->viewport()) : 0;
            h.instances = list != nullptr ? listPixels / list->fontMetrics().lineSpacing() : 0;
            h.log = log != nullptr ? logPixels / log->fontMetrics().lineSpacing() : 0;
            h.instancesDock = running->height();
            h.adminDock = admin->height();
            h.detail = QStringLiteral(
                           "running instances dock %1 px, list %2 px shown (%3 rows); "
                           "administration dock %4 px, log %5 px shown (%6 lines)")
                           .arg(running->height())
                           .arg(listPixels)
                           .arg(h.instances)
                           .arg(admin->height())
                           .arg(logPixels)
                           .arg(h.log);
            return h;
        };
        Heights left;
        start(QRect(), QString(), [&](ui::VornUIMainWindow& window) {
            window.applyLayout(config::constants::uiLayoutContextNameBuiltIn,
                               QStringLiteral("Wrangler"));
            spinFor(300);
            for (const char* name : {"runningInstancesDock", "administrationDock"}) {
                auto* dock = window.findChild<QDockWidget*>(QLatin1String(name));
                if (!dock->isVisible()) {
                    dock->toggleViewAction()->trigger();
                }
                dock->raise();
            }
            spinFor(500);
            left = measure(window);
            check("both panes shown",
                  window.findChild<QDockWidget*>(QStringLiteral("runningInstancesDock"))
                          ->isVisible() &&
                      window.findChild<QDockWidget*>(QStringLiteral("administrationDock"))
                          ->isVisible(),
                  left.detail);
        });
        // The first start's panes may lie over each other (shown where the
        // window cannot hold their minimums); from the first restart on the
        // window holds them, and each restart brings back what the one
        // before it left.
        Heights before;
        for (int restart = 1; restart <= 3; ++restart) {
            Heights after;
            const QString shot =
                restart == 3 ? shots + QStringLiteral("/main-window-restored-pane-heights-%1.png")
                                           .arg(area.width())
                             : QString();
            start(QRect(), shot, [&](ui::VornUIMainWindow& window) {
                spinFor(500);
                after = measure(window);
            });
            const bool kept =
                restart == 1 || (std::abs(after.instancesDock - before.instancesDock) <= 2 &&
                                 std::abs(after.adminDock - before.adminDock) <= 2);
            check(QStringLiteral("restart %1 keeps the panes' heights").arg(restart),
                  kept && after.instances >= 2 && after.log >= 3,
                  after.detail + QStringLiteral(", left with %1 px and %2 px")
                                     .arg(before.instancesDock)
                                     .arg(before.adminDock));
            before = after;
        }
        proxy.stop();
        config::setSupervisorAccess(nullptr);
        return failures == 0 ? 0 : 1;
    }
    if (scenario == QLatin1String("small")) {
        // A screen narrower than the form's minimum (a scaled one): the
        // first start and the start after it lie wholly on it.
        const QRect first =
            start(QRect(), shots + QStringLiteral("/main-window-first-start-small-screen.png"));
        check("a first start on a small screen fits it", area.contains(first),
              text(first) + " in " + text(area));
        const QRect again = start(QRect());
        check("the start after it fits it too", area.contains(again),
              text(again) + " in " + text(area));
        proxy.stop();
        config::setSupervisorAccess(nullptr);
        return failures == 0 ? 0 : 1;
    }
    // Restarts in a row, from a window the user placed.
    const QRect placed(120, 90, 1200, 760);
    QRect shown = start(placed);
    check("placed", shown == placed, text(shown));
    for (int restart = 1; restart <= 4; ++restart) {
        shown = start(QRect());
        check(QStringLiteral("restart %1 where it was").arg(restart), shown == placed, text(shown));
    }
    // Saved reaching below and beyond the screen's available area.
    const QRect off(area.right() - 900, area.bottom() - 300, 1200, 760);
    start(off);
    shown = start(QRect(), shots + QStringLiteral("/main-window-restored-on-screen.png"));
    check("comes back on the screen", area.contains(shown), text(shown) + " in " + text(area));
    check("keeps its size", shown.size() == off.size(), text(shown));
    check("bottom right at the screen's",
          shown.bottom() == area.bottom() && shown.right() == area.right(), text(shown));
    shown = start(QRect());
    check("stays there at the next restart",
          shown.bottom() == area.bottom() && shown.right() == area.right(), text(shown));

    // The split between the lists and the panes, and the job list's levels
    // cleared after a preset was saved, come back as they were left.
    struct Left {
        int split = -1;
        QStringList levels{QStringLiteral("(not read)")};
    };
    auto read = [](ui::VornUIMainWindow& window) {
        Left left;
        left.split = window.mainJobDock()->width();
        left.levels = window.mainJobDock()->levelState();
        return left;
    };
    Left before;
    start(placed, QString(), [&](ui::VornUIMainWindow& window) {
        auto* panes = window.findChild<QDockWidget*>(QStringLiteral("jobPropertiesDock"));
        ui::widget::CustomModelViewDock* jobs = window.mainJobDock();
        const int both = jobs->width() + panes->width();
        window.resizeDocks({jobs, panes}, {both * 2 / 5, both - both * 2 / 5}, Qt::Horizontal);
        spinFor(300);
        jobs->setLevelState({QStringLiteral("Status")});
        ui::widget::ListDockPreferences::current().addPreset(
            ::util::username(),
            TreeModelPreset(QStringLiteral("By status"), jobs->type(), jobs->levelState()));
        jobs->setLevelState({});
        spinFor(100);
        before = read(window);
    });
    for (int restart = 1; restart <= 2; ++restart) {
        Left after;
        start(QRect(), QString(), [&](ui::VornUIMainWindow& window) { after = read(window); });
        check(QStringLiteral("restart %1 keeps the split").arg(restart),
              std::abs(after.split - before.split) <= 1,
              QStringLiteral("%1 px, left at %2 px").arg(after.split).arg(before.split));
        check(QStringLiteral("restart %1 keeps the cleared levels").arg(restart),
              after.levels.isEmpty(), after.levels.join(','));
    }
    proxy.stop();
    config::setSupervisorAccess(nullptr);
    return failures == 0 ? 0 : 1;
}
