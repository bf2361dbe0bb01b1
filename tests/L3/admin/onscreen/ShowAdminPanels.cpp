// The administration panels in real windows on the X server the test
// started, against a simulated farm in this process (which writes the
// local service logs), a PostgreSQL server of its own for the pipeline
// dock and a copy of the access-rights database: the administration panel
// on its Worker tab, the host configuration and host properties panes, the
// pipeline dock and the access-rights panel. Prints "CHECK <ok|FAIL>
// <name>: <detail>" lines and one "FRAME <name> x y width height" line per
// window, saves a screenshot of the screen; exits 0 when every check held.
//
//   ShowAdminPanels <screenshot.png>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "BuildPaths.h"
#include "FarmSimFixture.h"
#include "L2/database/ScopedSqlQuery.h"
#include "L4/preference/StoreSettings.h"
#include "L5/lib/PreferenceManager.h"
#include "L5/lib/SecurityManager.h"
#include "PostgresServer.h"
#include "api/VnApi.h"
#include "bridge/ISelectionSource.h"
#include "config/ConfigManager.h"
#include "config/IPreferenceStore.h"
#include "config/InternalConfigManager.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#include "plugin/PluginManager.h"
#include "ui/util/Administrator.h"
#include "ui/widget/panels/AdministrationWidget.h"
#include "ui/widget/panels/HostConfigurationWidget.h"
#include "ui/widget/panels/HostPropertiesWidget.h"
#include "ui/widget/panels/PipelineDock.h"
#include "ui/widget/panels/SecurityWidget.h"
#include "ui/widget/viewers/BookmarkText.h"

namespace {

// Builds the surroundings first and the widgets last, because the panels read process-wide state
// (client settings, preference manager, security manager, plug-in manager) that must be in place
// when they are created or shown. Results gather in one counter: check prints a line and raises it
// on failure, the run carries on, and main turns it into the exit code. Answers from the farm
// arrive through the event loop, so waitFor keeps events running between an action and the check
// that depends on it. The end of main undoes the shared state in a fixed order: background work
// first, then the managers, the resolver and the farm.
int failures = 0;

// Records a result without stopping the run, so one failure still leaves the later checks and the
// screenshot. Flushing after the line keeps it in the output even if a later step crashes the
// process. The detail is printed for passing checks as well.
void check(const char* name, bool ok, const QString& detail = QString()) {
    std::printf("CHECK %s %s: %s\n", ok ? "ok" : "FAIL", name, detail.toUtf8().constData());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

// Uses frameGeometry rather than geometry, so the rectangle includes the title bar and borders
// that the window manager adds. For a top-level window it is in screen coordinates, which lets a
// FRAME line be matched to an area of the screenshot.
void frame(const char* name, const QWidget& w) {
    const QRect f = w.frameGeometry();
    std::printf("FRAME %s %d %d %d %d\n", name, f.x(), f.y(), f.width(), f.height());
    std::fflush(stdout);
}

// Polls the condition every 20 ms; qWait runs the event loop meanwhile, so queued results and
// repaints are delivered. A condition that already holds costs no wait. The last evaluation counts
// a condition that came true during the final 20 ms. Callers here ignore the result and let the
// check that follows report a timeout.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QTest::qWait(20);
    }
    return done();
}

// Takes the place of the application's main window for panels that ask what is selected. Worker
// names are the one selection a caller can set, through the public list; the other queries answer
// with empty lists and the refresh calls do nothing.
class SelectionWindow : public QMainWindow, public plugin::ISelectionSource {
public:
    QStringList workers;
    QList<std::shared_ptr<type::VornJob>> selectedJobs() const override { return {}; }
    QList<int> selectedJobIds() const override { return {}; }
    QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const override { return {}; }
    QStringList selectedWorkerNames() const override { return workers; }
    QStringList selectedFrameIds() const override { return {}; }
    QStringList selectedFrameStatusTexts() const override { return {}; }
    QStringList selectedInstanceIds(bool) const override { return {}; }
    QStringList selectedInstanceStatusTexts() const override { return {}; }
    void refreshFrames() override {}
    void refreshInstances() override {}
};

// The central store on a server of this program, with three variables and
// two developers.
bool prepareStore(vntest::PostgresServer& pg) {
    // The chain stops at the first step that fails, and the order is needed: SQL can run once the
    // server is up, and altering a role requires that the role exists.
    if (!pg.start() || !pg.sqlFile(vntest::qBuiltPath(VN_SQL_DIR "/prefs.sql")) ||
        !pg.sql(QStringLiteral("alter role prefs password 'Onscreen-7'"))) {
        std::fprintf(stderr, "the store did not start: %s\n", pg.error().toUtf8().constData());
        return false;
    }
    // The preference manager is pointed at the new server before the first preference is created.
    // Driver, host, port, login and password together describe the connection, so these settings
    // have to precede the calls that write to the store.
    PreferenceManager::setAdministratorCheck([] { return true; });
    PreferenceManager::setDriverName(QStringLiteral("QPSQL"));
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(true);
    config::InternalConfigManager::setSupervisorAddress(pg.host());
    config::ConfigManager::config(preference::settings::storePort)->setValue(pg.port());
    config::ConfigManager::config(preference::settings::storeLogin)
        ->setValue(QStringLiteral("prefs"));
    // Must equal the password given to the role above, or the login to the store fails.
    preference::settings::setPassword(QStringLiteral("Onscreen-7"));
    // The developer list is created as a preference first and filled afterwards. The names and
    // their order come back in the "pipeline developers" check, which expects exactly these two.
    PreferenceManager::createPreference(QStringLiteral("VORN_PIPELINE_DEVELOPERS"), QString(),
                                        QStringLiteral("stringlist"), 1, 0);
    PreferenceManager::setPipelineDevelopers({QStringLiteral("ana"), QStringLiteral("bo")});
    // The "pipeline variables" check counts three names, so adding or removing one here means
    // changing that number too.
    for (const char* name : {"SHOW_ROOT", "RETRIES", "USE_GPU"}) {
        PreferenceManager::addPipelineVariable(QString::fromLatin1(name));
    }
    // Writes one default: the type is set first, then the value, both from the same record. The
    // three calls below cover a text, an integer and a boolean.
    const auto set = [](const char* key, const char* type, const QVariant& value) {
        auto record = std::make_shared<preference::Preference>(
            QString::fromLatin1(key), QString::fromLatin1(type), QStringLiteral("Studio Defaults"),
            value, QStringLiteral("!all"), 0, false, 1);
        PreferenceManager::setTypeForPreference(record);
        PreferenceManager::setValueForUserPreference(record);
    };
    set("SHOW_ROOT", "text", QStringLiteral("/shows/aurora"));
    set("RETRIES", "integer", 3);
    set("USE_GPU", "boolean", true);
    // Runs after the last write, so that nothing cached while the store was being filled is
    // carried over to the panels.
    PreferenceManager::clearCache();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before the first widget. It takes argc by reference and removes the options Qt
    // itself understands, which is why the argument count is tested after this line and not
    // before.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <screenshot.png>\n", argv[0]);
        // Exit codes tell the cases apart: 2 for a missing argument, 3 for a farm that did not
        // start, 1 for at least one failed check and 0 for none.
        return 2;
    }
    const QString png = QString::fromLocal8Bit(argv[1]);
    // Holds the logs, the client configuration and the rights database, and is deleted with its
    // contents on destruction. It is declared before the farm and the database server, so it is
    // destroyed after them.
    QTemporaryDir tmp;
    const QString logs = tmp.filePath(QStringLiteral("logs"));
    QDir().mkpath(logs);

    FarmSimOptions o = farmSimTestOptions();
    o.serviceLogFolder = VnString(logs.toUtf8().constData());
    FarmSim farm(o);
    if (!farm.start()) {
        std::fprintf(stderr, "the simulated farm did not start\n");
        return 3;
    }
    // Stores the address of a local object in shared state. The resolver is therefore cleared
    // before main returns.
    farmSimResolvingFarm() = &farm;
    VnConnection::resolver(&farmSimWorkerResolver);
    const std::string conf = tmp.filePath("vn.conf").toStdString();
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the client settings are read from it. The farm must already be
    // running, because its port numbers are written here.
    std::ofstream(conf) << "supervisor_host = 127.0.0.1\nsupervisor_port = "
                        << farm.supervisorPort() << "\nworker_port = " << farm.workerPort()
                        << "\nclient_timeout = 5000\nclient_logpath = " << tmp.path().toStdString()
                        << "/nologs\n";
    VnClient::settings(VnString(conf.c_str()), VnEnv());
    VnClient::tempdir(VnString(tmp.path().toUtf8().constData()));
    vnsetsupervisor(VnString("127.0.0.1"));
    {
        // One request the worker fails, for the log's ERROR bookmark.
        farm.handle(
            4711, [](FarmSim&, VnMessage&, VnMessage& r, const FarmSimPeer&) { r.tag(0); },
            FarmSimPeer::kWorker);
        VnMessage request(4711);
        VnMessage reply;
        // The exchange takes place before the administration panel opens, so the failure is in the
        // worker's log by the time the panel loads it. The reply itself is not examined.
        farmSimExchange(farm.workerPort(), VnConnection::kTcp, request, reply, 2000);
    }

    // The same folder the farm received as its service log folder; with a different one the panel
    // would look for the logs in the wrong place.
    config::InternalConfigManager::setConfig(QStringLiteral("ZAV_VORN_DEFAULT_LOG_PATH"), logs);
    ui::util::setAdministratorCheckForTesting([] { return true; });
    SelectionWindow selection;
    // This name reappears in the expected "Worker configuration" label and in the expected worker
    // description.
    selection.workers = QStringList{QStringLiteral("render01")};
    // The manager is given the address of a local object. The selection is declared before the
    // panels and so outlives them when main returns.
    plugin::PluginManager::me()->setMainWindow(&selection);

    vntest::PostgresServer pg;
    // A failed store is reported as a check and the run goes on, so the farm and access-rights
    // panels are still exercised; the pipeline checks then fail as well.
    const bool store = prepareStore(pg);
    check("store", store, pg.error());

    const QString rights = tmp.filePath(QStringLiteral("securityLib.sqlite"));
    // Working on a copy keeps changes made through the panel out of the built database.
    QFile::copy(vntest::qBuiltPath(VN_SECURITY_DATABASE), rights);
    // A copied file takes over the permissions of its source, so a read-only source would give a
    // read-only copy. The owner's write permission is set explicitly.
    QFile::setPermissions(rights, QFile::ReadOwner | QFile::WriteOwner);
    // The path and both overrides are set before the access-rights panel is constructed further
    // down.
    SecurityManager::setDatabasePath(rights);
    SecurityManager::setChecksOn([] { return true; });
    ui::widget::SecurityWidget::setSupportCheckForTesting([] { return true; });

    // The administration panel, on its Worker tab.
    ui::widget::AdministrationWidget admin;
    admin.setWindowTitle(QStringLiteral("Administration"));
    admin.resize(780, 470);
    // The windows are laid out side by side so that none hides another in the screenshot. In the
    // top row 10 + 780 ends at 790, the next starts at 800, and 800 + 390 ends at 1190 before the
    // third at 1200. The lower row starts at 520, 40 pixels below 10 + 470, which leaves room for
    // title bars. The screen must reach roughly 1590 by 960 plus frames.
    admin.move(10, 10);
    admin.show();
    // Qt disables the contents of a checkable group box while it is unchecked, so the group is
    // switched on before its tabs are used. findChild matches the object name exactly, so the
    // string has to agree with the panel's spelling.
    admin.findChild<QGroupBox*>(QStringLiteral("administationGroup"))->setChecked(true);
    admin.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
    // Lets the requests started so far finish, since the log update below depends on what they
    // brought in.
    waitFor([&] { return admin.fetchesInFlight() == 0; }, 15000);
    admin.updateWorkerLog();  // with this machine's name, known by now
    // The update may start new requests, so the count has to return to zero again before the
    // tables and the log are read.
    waitFor([&] { return admin.fetchesInFlight() == 0; }, 15000);
    auto* workerTable = admin.findChild<QTableWidget*>(QStringLiteral("workerDetailsTable"));
    check("worker configuration", workerTable->rowCount() > 3,
          QString::number(workerTable->rowCount()));
    auto* workerLog =
        admin.findChild<ui::widget::BookmarkText*>(QStringLiteral("workerLogBookmarkText"));
    // The viewer can still be working on its text after the fetches have ended; its bookmarks are
    // read once it is no longer busy.
    waitFor([&] { return !workerLog->busy(); }, 5000);
    check("worker log bookmark", !workerLog->bookmarks().isEmpty(),
          workerLog->bookmarks().isEmpty() ? QString() : workerLog->bookmarks().first().lineText);

    // What the administrator reads on the panel.
    const auto text = [&admin](const char* name) {
        // A missing label yields a text that none of the expected labels equals, so the check
        // fails with a readable detail instead of dereferencing null.
        const QLabel* label = admin.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QStringLiteral("<no label>");
    };
    // The two labels follow different hosts: the configuration belongs to the selected worker,
    // while the log is the one of this machine.
    check("worker configuration label",
          text("workerDetailsLabel") == QStringLiteral("Worker configuration: render01"),
          text("workerDetailsLabel"));
    check("worker log label",
          text("workerLogLabel") == QStringLiteral("Worker log: %1").arg(admin.localHostName()),
          text("workerLogLabel"));
    // Requires the viewer and its inner text view to be enabled as well as the text to be there.
    // The detail is cut to 200 characters to keep a long log out of the output.
    check("worker log shown",
          workerLog->isEnabled() && workerLog->textView()->isEnabled() &&
              workerLog->document()->toPlainText().contains(
                  QStringLiteral("worker listening on port")),
          workerLog->document()->toPlainText().left(200));
    QString description;
    // Collects the pixel width of the longest value in the table's own font, for comparison with
    // the column width below.
    int widestValue = 0;
    for (int row = 0; row < workerTable->rowCount(); ++row) {
        const QTableWidgetItem* key = workerTable->item(row, 0);
        const QTableWidgetItem* value = workerTable->item(row, 1);
        if (value != nullptr) {
            widestValue =
                std::max(widestValue, workerTable->fontMetrics().horizontalAdvance(value->text()));
        }
        // QTableWidget returns null for a cell that was never filled, so both items are tested
        // before their texts are read.
        if (key != nullptr && value != nullptr &&
            key->text() == QStringLiteral("worker_description")) {
            description = value->text();
        }
    }
    check("worker description", description == QStringLiteral("render node render01"), description);
    // Fails when a value would be cut off: a 180-pixel text in a 150-pixel column gives the detail
    // "150 < 180".
    check("worker values whole", workerTable->columnWidth(1) >= widestValue,
          QStringLiteral("%1 < %2").arg(workerTable->columnWidth(1)).arg(widestValue));
    auto* supervisorTable =
        admin.findChild<QTableWidget*>(QStringLiteral("supervisorDetailsTable"));
    check("supervisor configuration", supervisorTable->rowCount() > 3,
          QString::number(supervisorTable->rowCount()));
    // No local configuration names a supervisor log and no service shows
    // as installed: the supervisor log is off under its form's label.
    check("supervisor log off",
          !admin.findChild<ui::widget::BookmarkText*>(QStringLiteral("supervisorLogBookmarkText"))
                  ->isEnabled() &&
              text("supervisorLogLabel") == QStringLiteral("Supervisor Log (Local Machine)"),
          text("supervisorLogLabel"));

    // The selected worker's configuration and its record.
    auto worker = std::make_shared<type::VornWorker>();
    worker->name = QStringLiteral("render02");
    worker->state = QStringLiteral("active");
    worker->cluster = QStringLiteral("/farm/lighting");
    worker->groups = QStringLiteral("gpu,lighting");
    // The address is asked from the running farm rather than invented, so the record names a host
    // the simulation knows.
    worker->address =
        QString::fromLatin1(farm.workerAddress(VnString("render02")).stringvalue().value());
    worker->macAddress = QStringLiteral("02:00:00:00:00:02");
    worker->description = QStringLiteral("render node render02");
    // Fixed UTC times rather than the current time, so the record does not change from run to run.
    worker->lastUpdate = QDateTime(QDate(2026, 1, 1), QTime(9, 30), Qt::UTC);
    worker->lastContact = QDateTime(QDate(2026, 1, 1), QTime(9, 31), Qt::UTC);
    worker->properties = {{QStringLiteral("gpu"), QStringLiteral("rtx")},
                          {QStringLiteral("rack"), QStringLiteral("r7")}};
    worker->resources = {{QStringLiteral("host.processors"), QStringLiteral("16")},
                         {QStringLiteral("host.memory"), QStringLiteral("4096/32000")}};
    worker->jobTypes = QStringList{QStringLiteral("maya"), QStringLiteral("nuke")};
    ui::widget::HostConfigurationWidget configuration;
    configuration.setWindowTitle(QStringLiteral("Host Configuration"));
    configuration.resize(390, 470);
    configuration.move(800, 10);
    configuration.show();
    configuration.setWorker(worker);
    // The options arrive after setWorker has returned, so the pane is polled until it has some. On
    // a timeout the check below fails with an empty description.
    waitFor([&] { return !configuration.options().isEmpty(); }, 10000);
    QTest::qWait(50);
    check("host configuration",
          configuration.options().value(QStringLiteral("worker_description")) ==
              QStringLiteral("render node render02"),
          configuration.options().value(QStringLiteral("worker_description")));
    ui::widget::HostPropertiesWidget properties;
    properties.setWindowTitle(QStringLiteral("Host Properties"));
    properties.resize(390, 470);
    properties.move(1200, 10);
    properties.show();
    properties.setWorker(worker);

    ui::widget::PipelineDock pipeline;
    // A floating dock is a top-level window of its own, so it can be placed and captured without a
    // main window around it.
    pipeline.setFloating(true);
    pipeline.resize(780, 330);
    pipeline.move(10, 520);
    pipeline.show();
    // Needs the store that prepareStore set up; the three variables counted next are the ones
    // created there.
    pipeline.init();
    check("pipeline variables", pipeline.variableNames().size() == 3,
          pipeline.variableNames().join(QStringLiteral(", ")));

    ui::widget::SecurityWidget security;
    security.setWindowTitle(QStringLiteral("Access Rights"));
    security.resize(780, 440);
    security.move(800, 520);
    security.show();
    // The number of roles comes from the copied database, so a change to the roles in its source
    // changes this figure.
    check("roles", security.findChild<QComboBox*>(QStringLiteral("roleCombo"))->count() == 4);
    check("role shown",
          security.findChild<QComboBox*>(QStringLiteral("roleCombo"))->currentText() ==
              QStringLiteral("admin"),
          security.findChild<QComboBox*>(QStringLiteral("roleCombo"))->currentText());
    auto* propertiesTable =
        properties.findChild<QTableWidget*>(QStringLiteral("hostPropertiesTable"));
    // The conditions are evaluated left to right, so the table is tested before its items and the
    // items before their texts. If one is missing the result is an empty string, which fails the
    // comparison.
    const QString firstRow = propertiesTable != nullptr && propertiesTable->item(0, 0) != nullptr &&
                                     propertiesTable->item(0, 1) != nullptr
                                 ? propertiesTable->item(0, 0)->text() + QLatin1Char('=') +
                                       propertiesTable->item(0, 1)->text()
                                 : QString();
    check("host properties", firstRow == QStringLiteral("Name=render02"), firstRow);
    auto* developers = pipeline.findChild<QListWidget*>(QStringLiteral("developersList"));
    QStringList names;
    // The null test sits in the loop condition: without the list widget the loop does not run,
    // names stays empty and the check fails in the ordinary way. The comparison below is by
    // position, so the order of the developers counts too.
    for (int row = 0; developers != nullptr && row < developers->count(); ++row) {
        names << developers->item(row)->text();
    }
    check("pipeline developers", names == QStringList{QStringLiteral("ana"), QStringLiteral("bo")},
          names.join(QStringLiteral(", ")));

    // Gives the window manager time to add its frames and the panels time to paint. Taken earlier,
    // the frame rectangles and the screenshot could show an unfinished state.
    QTest::qWait(800);
    frame("administration", admin);
    frame("configuration", configuration);
    frame("properties", properties);
    frame("pipeline", pipeline);
    frame("security", security);
    // Window id 0 stands for the whole screen, so one picture holds the five windows together.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    check("screenshot saved", shot.save(png), png);
    // Tasks still in the pool may be using the farm or the managers, so they get up to 10 seconds
    // to end before those are reset.
    QThreadPool::globalInstance()->waitForDone(10000);
    PreferenceManager::resetForTesting();
    SecurityManager::resetForTesting();
    // Cleared while the farm still exists, so that no later connection is resolved through a farm
    // that has stopped.
    VnConnection::resolver(nullptr);
    farm.stop();
    return failures == 0 ? 0 : 1;
}
