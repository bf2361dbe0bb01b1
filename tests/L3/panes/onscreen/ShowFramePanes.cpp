// The main window in a real window on the X server the test started,
// against a simulated farm in this process whose work items name output
// frames rendered here: a job is selected, then a frame and an instance;
// the Frames, Instances, Running Instances, Thumbnails and Preview panes
// are photographed. Prints "CHECK <ok|FAIL> <name>: <detail>" lines; exits
// 0 when every check held.
//
//   ShowFramePanes <screenshot folder> <shipped themes folder>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDockWidget>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "api/VnApi.h"
#include "config/ConfigManager.h"
#include "config/FarmSupervisorAccess.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "config/VnEnv.h"
#include "context/FarmContext.h"
#include "core/VnClient.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#include "farmsim/proxy/FarmSimProxyRunner.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "model/VnJobList.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/ThemeManager.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/RunningInstancesWidget.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "ui/widget/viewers/ThumbnailViewer.h"
#include "ui_VornUIMainWindow.h"

namespace {

// Plays one scripted session and turns its checks into an exit status. The simulated farm starts
// first, gets its frames written into its work items under its lock, and then a proxy is started
// on it. Client settings are written from the ports both really got, and after that the window is
// made. Each stage selects something, lets the event loop run, and checks the models before the
// screen is saved. The window lives in an inner scope, so it is gone before the proxy and the farm
// stop. Failed checks add up in this counter and do not end the run.
int failures = 0;

void check(const char* name, bool ok, const QString& detail = QString()) {
    std::printf("CHECK %s %s: %s\n", ok ? "ok" : "FAIL", name, detail.toUtf8().constData());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

// The condition is tested before the clock, so one that already holds costs no wait. The limit is
// rough: it is looked at between pauses, and a slow condition can overrun it.
template <typename Condition>
bool waitFor(Condition condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        // Runs the event loop instead of sleeping; timers, queued signals and network replies that
        // could make the condition true are delivered here.
        QTest::qWait(20);
    }
    return true;
}

// A frame as a renderer might leave it: a gradient with its number.
bool renderFrame(const QString& path, int job, int number) {
    QImage image(480, 270, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 480, 270);
    // The remainder keeps the hue within 0 to 359, which fromHsv requires. For job 10 and frame 4
    // the first hue is 470 % 360 = 110 and the second (470 + 60 + 36) % 360 = 206, so neighbouring
    // frames differ slightly and jobs differ more.
    g.setColorAt(0, QColor::fromHsv((job * 47) % 360, 180, 230));
    g.setColorAt(1, QColor::fromHsv((job * 47 + 60 + number * 9) % 360, 220, 90));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Roboto"), 72);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    // Painting is finished before the image is written to its file.
    p.end();
    return image.save(path);
}

}  // namespace

// Q_INIT_RESOURCE declares a function and so may not be used inside a namespace; that is why this
// helper stands outside the anonymous one.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

// Returns 2 when an argument is missing, 3 when the farm or the proxy does not start, and 1 when a
// check failed.
int main(int argc, char** argv) {
    // QApplication takes argc by reference and removes the options Qt knows itself, so the count
    // tested next covers the program's own arguments.
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <screenshot folder> <themes folder>\n", argv[0]);
        return 2;
    }
    initResources();
    const QString shots = QString::fromLocal8Bit(argv[1]);
    const QString themes = QString::fromLocal8Bit(argv[2]);
    // Holds the frames, the client settings and the application folder of this run. It is declared
    // before the farm, so it is destroyed, and its folder removed, after the farm.
    QTemporaryDir tmp;

    FarmSimOptions o;
    // Port 0 lets the system pick free ports, so runs do not collide; the real numbers are read
    // back from the farm once it has started.
    o.supervisorPort = 0;
    o.subPort = 0;
    o.workerPort = 0;
    o.connectionTimeout = 2000;
    // These settings have to yield a job with at least six work items and two instances; otherwise
    // no job is chosen below and the first check fails.
    o.state.seed = 7;
    o.state.jobs = 12;
    o.state.instances = 3;
    o.state.workItems = 12;
    o.state.workers = 4;
    FarmSim farm(o);
    if (!farm.start()) {
        std::fprintf(stderr, "the simulated farm did not start\n");
        return 3;
    }
    // Every work item names its output frame; all are rendered but the last.
    // The supervisor tells clients to keep their preferences locally.
    int shown = -1;
    {
        // The farm is already running, so its state is changed under its lock, which is held to
        // the end of this block.
        auto lock = farm.lock();
        FarmBook& book = farm.ext<FarmBook>();
        const long flags =
            std::strtol(book.supervisorConfig.option("supervisor_flags").value(), nullptr, 10);
        // The new bit is OR-ed in so that the flags already set stay: a value of 1 becomes 262145.
        book.supervisorConfig.option("supervisor_flags",
                                     VnString(static_cast<int>(flags | 0x40000)));
        VnJobList& jobs = farm.state().jobs();
        for (int j = 0; j < jobs.length(); ++j) {
            VnJob* job = jobs.get(j);
            // For job 7 the fourth frame becomes <tmp>/render/shot7/beauty/beauty.0004.png. The
            // folder is built the same way again after the selection, and both patterns have to
            // agree.
            const QString dir =
                QStringLiteral("%1/render/shot%2/beauty").arg(tmp.path()).arg(job->id());
            QDir().mkpath(dir);
            VnWorkList& agenda = farm.state().agenda(*job);
            for (int i = 0; i < agenda.length(); ++i) {
                const QString path =
                    QStringLiteral("%1/beauty.%2.png").arg(dir).arg(i + 1, 4, 10, QLatin1Char('0'));
                // The last item names a file that does not exist, which gives the thumbnails one
                // slot without a picture to deal with.
                if (i + 1 < agenda.length()) {
                    renderFrame(path, job->id(), i + 1);
                }
                const QByteArray result = QStringLiteral("(outputPaths=%1)").arg(path).toUtf8();
                agenda.get(i)->result(VnString(result.constData()));
            }
            // Takes the first job that fits. Six items leave room to select the fourth frame while
            // the missing one stays at the end.
            if (shown < 0 && agenda.length() >= 6 && job->subjobs().length() >= 2) {
                shown = job->id();
            }
        }
    }
    check("a job with frames and instances", shown >= 0, QString::number(shown));

    const std::string conf = tmp.filePath("vn.conf").toStdString();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the client reads it.
    std::ofstream(conf) << "supervisor_host = 127.0.0.1\nsupervisor_port = "
                        << farm.supervisorPort() << "\nsupervisor_sub_port = " << farm.subPort()
                        << "\nworker_port = " << farm.workerPort()
                        << "\nworker_address = 127.0.0.1\nclient_timeout = 5000\nclient_logpath = "
                        << tmp.path().toStdString() << "/nologs\n";
    VnClient::settings(VnString(conf.c_str()), VnEnv());
    VnClient::tempdir(VnString(tmp.path().toUtf8().constData()));
    vnsetsupervisor(VnString("127.0.0.1"));
    vnsettimeout(5000);

    // Ports are again left to the system, and the real ones are passed on below before the window
    // is made.
    FarmSimProxyOptions proxyOptions;
    proxyOptions.feedPort = 0;
    proxyOptions.catchUpPort = 0;
    proxyOptions.scanIntervalMs = 200;
    FarmSimProxyRunner proxy(farm, proxyOptions);
    std::string error;
    if (!proxy.start(error)) {
        std::fprintf(stderr, "the proxy did not start: %s\n", error.c_str());
        return 3;
    }
    ui::util::setChangeFeedPorts(proxy.feedPort(), proxy.catchUpPort());
    config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));

    // The application folder with the shipped themes; settings of this run.
    const QString appDir = tmp.filePath(QStringLiteral("app"));
    QDirIterator it(themes, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // Keeps the subfolders: a file dark/a.qss under the themes folder lands in
        // app/plugins/themes/dark/a.qss. The folder is made first because QFile::copy does not
        // create it.
        const QString to =
            appDir + QStringLiteral("/plugins/themes/") + QDir(themes).relativeFilePath(from);
        QDir().mkpath(QFileInfo(to).path());
        QFile::copy(from, to);
    }
    // Given before ConfigManager::init, so that the settings file named here lies in the temporary
    // folder and not in the user's own.
    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"),
         tmp.filePath(QStringLiteral("vornui.json")), QStringLiteral("--nostate")});
    config::setSupervisorAccess(std::make_shared<config::pack::FarmSupervisorAccess>());
    ::util::setPythonApplicationDirectory(appDir);
    PythonQt::init();
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    config::ConfigManager::init();
    config::ConfigManager::vornSpecificInit();

    // A modal box (the history's "Could not find log on server" when the
    // farm has no history of an instance) is answered and reported.
    QTimer closer;
    // A modal box runs its own event loop inside the call that opened it, and this timer fires
    // there too; without it the script would stand still at the box. One box is closed per tick,
    // so stacked boxes go one after another.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            std::printf("MODAL %s\n", modal->windowTitle().toUtf8().constData());
            std::fflush(stdout);
            modal->close();
        }
    });
    closer.start(100);

    int status = 0;
    {
        // The scope ends the window's life before the proxy and the farm are stopped.
        ui::VornUIMainWindow w;
        w.init();
        Ui_VornUIMainWindow* f = w.form();
        // The panes of a selected job side by side: the job list over the
        // frames and instances on the left, the preview on the right, the
        // thumbnails below.
        for (QDockWidget* d : w.findChildren<QDockWidget*>()) {
            // Hides the docks wherever they were placed, so that the picture holds just the six
            // shown again below.
            d->hide();
        }
        w.addDockWidget(Qt::LeftDockWidgetArea, w.mainJobDock());
        w.splitDockWidget(w.mainJobDock(), f->framesDock, Qt::Vertical);
        // Frames, instances and running instances share one place as tabs, so a pane has to be
        // raised before it can be photographed.
        w.tabifyDockWidget(f->framesDock, f->instancesDock);
        w.tabifyDockWidget(f->instancesDock, f->runningInstancesDock);
        w.addDockWidget(Qt::RightDockWidgetArea, f->previewDock);
        w.addDockWidget(Qt::BottomDockWidgetArea, f->thumbnailsDock);
        // The cast gives the braced list a single element type; the job dock is of a derived
        // class, and the type could not be deduced otherwise.
        for (QDockWidget* d :
             {static_cast<QDockWidget*>(w.mainJobDock()), f->framesDock, f->instancesDock,
              f->runningInstancesDock, f->previewDock, f->thumbnailsDock}) {
            d->show();
        }
        f->framesDock->raise();
        w.setGeometry(0, 0, 1600, 1000);
        w.show();
        // The two widths add up to the window's 1600. The three heights come to 910 of 1000, and
        // the layout fits them to the room there is.
        w.resizeDocks({w.mainJobDock(), f->previewDock}, {800, 800}, Qt::Horizontal);
        w.resizeDocks({w.mainJobDock(), f->framesDock, f->thumbnailsDock}, {250, 330, 330},
                      Qt::Vertical);
        check("job list loaded",
              waitFor([&] { return !w.mainJobDock()->items().isEmpty(); }, 20000));

        w.mainJobDock()->selectByColumn(
            0, shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
        const QString dir = QStringLiteral("%1/render/shot%2/beauty").arg(tmp.path()).arg(shown);
        auto frames = model::DataModelManager::frameModel();
        check("frames of the job", waitFor(
                                       [&] {
                                           // Both the job and the folder of the first path must
                                           // match, so frames still shown for another job do not
                                           // pass. A job that is not there yet counts as not
                                           // ready.
                                           const auto job = w.context()->currentJob();
                                           return job && job->id == shown &&
                                                  !frames->framePaths().isEmpty() &&
                                                  frames->framePaths().first().startsWith(dir);
                                       },
                                       15000));
        auto* viewer = f->thumbnailViewer;
        const auto job = w.context()->currentJob();
        // Falls back to 0 when no job is current, so the script can go on to its remaining checks.
        const int count = job ? job->agenda.size() : 0;
        check("thumbnail slots",
              waitFor(
                  [&] {
                      // A null item is a slot without a picture. With 12 items this wants 12
                      // slots, 11 pictures and nothing pending. With a count of 0 it wants -1
                      // pictures, which cannot be met, so a missing job fails here.
                      const auto items = viewer->slotItems(dir);
                      int pictures = 0;
                      for (QGraphicsPixmapItem* item : items) {
                          pictures += item != nullptr ? 1 : 0;
                      }
                      return items.size() == count && pictures == count - 1 &&
                             viewer->pendingAdds() == 0;
                  },
                  20000),
              QStringLiteral("%1 slots").arg(viewer->slotItems(dir).size()));
        check("frames tree rows", w.framesFilterProxy()->rowCount() == count,
              QString::number(w.framesFilterProxy()->rowCount()));
        check("previewer", w.previewWidget() != nullptr &&
                               w.previewWidget()->sequence().size() == frames->framePaths().size());

        // The fourth frame, by keyboard as a user would move to it.
        QTreeView* tree = f->framesTree;
        tree->setFocus();
        // Row 3 is the fourth frame. The index comes from the filter proxy because the tree's
        // selection model works on the proxy's indexes.
        tree->selectionModel()->setCurrentIndex(
            w.framesFilterProxy()->index(3, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // A fixed pause, so that what follows a selection, such as the preview, has time to appear
        // before the screen is saved.
        QTest::qWait(1500);
        const auto frame = w.context()->currentFrame();
        // Compares the context's frame with column 3 of the row just selected, so a selection that
        // ended on another row is noticed.
        check("frame selected",
              frame && frame->name() == w.framesFilterProxy()->index(3, 3).data().toString());
        QScreen* screen = QGuiApplication::primaryScreen();
        // Window 0 means the whole screen. The check tells whether the file could be written; what
        // the picture shows is not compared.
        check("frames screenshot",
              screen->grabWindow(0).save(shots + QStringLiteral("/frame-panes.png")));

        // The instances, one selected, and the running instances.
        f->instancesDock->raise();
        QTest::qWait(300);
        f->instancesTree->setFocus();
        f->instancesTree->selectionModel()->setCurrentIndex(
            w.instancesFilterProxy()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::qWait(800);
        check("instance selected", w.context()->currentInstance() != nullptr);
        check("instances screenshot",
              screen->grabWindow(0).save(shots + QStringLiteral("/instance-panes.png")));
        f->runningInstancesDock->raise();
        f->runningInstancesWidget->updateInstances();
        // Rows may come later than the request above, so the model is polled for up to 15 seconds.
        check(
            "running instances",
            waitFor(
                [&] { return f->runningInstancesWidget->runningInstancesModel()->rowCount() > 0; },
                15000));
        QTest::qWait(500);
        check("running screenshot",
              screen->grabWindow(0).save(shots + QStringLiteral("/running-instances.png")));

        // The thumbnails at a larger size.
        f->thumbnailSizeSlider->setValue(320);
        // setValue does not emit sliderReleased, so the signal is raised by name, as when a user
        // lets go of the slider.
        QMetaObject::invokeMethod(f->thumbnailSizeSlider, "sliderReleased");
        f->framesDock->raise();
        QTest::qWait(400);
        check("larger thumbnails", waitFor(
                                       [&] {
                                           // Asks for the new width, no pending additions and the
                                           // full number of slots together, so a half-rebuilt view
                                           // does not pass.
                                           return viewer->thumbnailWidth() == 320 &&
                                                  viewer->pendingAdds() == 0 &&
                                                  viewer->slotItems(dir).size() == count;
                                       },
                                       15000));
        QTest::qWait(1200);
        check("thumbnails screenshot",
              screen->grabWindow(0).save(shots + QStringLiteral("/thumbnail-panes.png")));
        status = failures == 0 ? 0 : 1;
    }
    // The proxy was built on the farm and is stopped before it; the supervisor access is let go in
    // between.
    proxy.stop();
    config::setSupervisorAccess(nullptr);
    farm.stop();
    return status;
}
