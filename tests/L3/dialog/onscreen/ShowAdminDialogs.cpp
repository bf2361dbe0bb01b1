// The ping, partial-lock and password dialogs in real windows on the X
// server the test started, against a simulated farm in this process: the
// supervisor and local worker pings, the ping of two workers, the lock
// question, and the password
// dialog. Prints "CHECK <ok|FAIL> <name>: <detail>" lines and one
// "FRAME <name> x y width height" line per dialog, saves a screenshot of
// the screen; exits 0 when every check held.
//
//   ShowAdminDialogs <screenshot.png>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>

#include "api/VnApi.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "farmsim/FarmSim.h"
#include "ui/dialog/PartialLockWorkerDialog.h"
#include "ui/dialog/PingResultDialog.h"
#include "ui/dialog/PingSupervisorDialog.h"
#include "ui/dialog/PingWorkerDialog.h"
#include "ui/dialog/SetPasswordDialog.h"

namespace {

// Counts failed checks. check() is what raises it, and main() turns it into the exit status at the
// very end, so a failure never cuts the run short.
int failures = 0;

// Reports one result and carries on, so a single run lists every failure. The flush after each
// line keeps the lines already printed if the process dies later on.
void check(const char* name, bool ok, const QString& detail = QString()) {
    std::printf("CHECK %s %s: %s\n", ok ? "ok" : "FAIL", name, detail.toUtf8().constData());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

// Uses frameGeometry(), which includes the title bar and borders of the window manager and is in
// screen coordinates. The printed rectangle therefore covers the whole decorated window as it
// stands in the screenshot.
void frame(const char* name, const QWidget& w) {
    const QRect f = w.frameGeometry();
    std::printf("FRAME %s %d %d %d %d\n", name, f.x(), f.y(), f.width(), f.height());
    std::fflush(stdout);
}

// Looks a label up by object name. A missing label gives an empty string rather than a crash, so
// the caller's check fails with an empty detail.
QString text(QWidget& w, const char* name) {
    auto* label = w.findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <screenshot.png>\n", argv[0]);
        return 2;
    }
    const QString png = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir tmp;

    FarmSimOptions o;
    // The ports stay at 0 here, and the real ones are read back from the farm once start() has
    // succeeded. The configuration below can therefore only be written after that point.
    o.supervisorPort = 0;
    o.subPort = 0;
    o.workerPort = 0;
    o.connectionTimeout = 2000;
    o.state.jobs = 3;
    o.state.workers = 3;
    FarmSim farm(o);
    if (!farm.start()) {
        std::fprintf(stderr, "the simulated farm did not start\n");
        return 3;
    }
    const std::string conf = tmp.filePath("vn.conf").toStdString();
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before settings() is given its path.
    std::ofstream(conf) << "supervisor_host = 127.0.0.1\nsupervisor_port = "
                        << farm.supervisorPort() << "\nworker_port = " << farm.workerPort()
                        << "\nclient_timeout = 5000\nclient_logpath = " << tmp.path().toStdString()
                        << "/nologs\n";
    VnClient::settings(VnString(conf.c_str()), VnEnv());
    VnClient::tempdir(VnString(tmp.path().toUtf8().constData()));
    vnsetsupervisor(VnString("127.0.0.1"));

    ui::dialog::PingSupervisorDialog supervisor;
    supervisor.move(20, 20);
    supervisor.show();

    ui::dialog::PingWorkerDialog worker;
    worker.move(360, 20);
    worker.show();

    // Worker names are their own addresses on this farm.
    QStringList hosts;
    for (const char* name : {"render01", "render02"}) {
        hosts << QString::fromLatin1(farm.workerAddress(VnString(name)).stringvalue().value());
    }
    ui::dialog::PingResultDialog pings(hosts);
    pings.move(20, 220);
    pings.show();

    ui::dialog::PartialLockWorkerDialog lock(8);
    // 6 is deliberately below the 8 passed to the constructor, so the later checks can tell the
    // chosen value from the maximum.
    lock.findChild<QSpinBox*>(QStringLiteral("lockSlotsSpin"))->setValue(6);
    lock.move(20, 540);
    lock.show();

    ui::dialog::SetPasswordDialog password;
    password.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))
        ->setText(QStringLiteral("hidden"));
    password.move(360, 540);
    password.show();

    // One clock serves both loops below, so they share a budget of 15 s. If the worker pings take
    // 12 s, the two single pings have 3 s left. qWait() keeps the event loop running, so the
    // dialogs go on painting and taking answers meanwhile.
    QElapsedTimer clock;
    clock.start();
    while (!pings.finished() && clock.elapsed() < 15000) {
        QTest::qWait(20);
    }
    check("worker pings finished", pings.finished());
    // The single pings answer on their own time, the dialogs shown meanwhile.
    while ((!supervisor.answered() || !worker.answered()) && clock.elapsed() < 15000) {
        QTest::qWait(20);
    }
    check("supervisor version", text(supervisor, "versionLabel").startsWith(QLatin1String("7.5")),
          text(supervisor, "versionLabel"));
    check("worker platform", !text(worker, "platformLabel").isEmpty(),
          text(worker, "platformLabel"));
    auto* table = pings.findChild<QTableWidget*>();
    // An item that is missing gives an empty string, which fails the "ms" test. A table without
    // rows would pass through this loop unchecked; the row count check below catches that case.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString ping = table->item(row, 1) ? table->item(row, 1)->text() : QString();
        check("worker row", ping.endsWith(QLatin1String("ms")), ping);
    }
    check("pings title", pings.windowTitle() == QStringLiteral("Ping Workers"),
          pings.windowTitle());
    check("pings rows", table->rowCount() == hosts.size(), QString::number(table->rowCount()));
    // What the lock and password dialogs show as they open.
    check("lock title", lock.windowTitle() == QStringLiteral("Partial Lock Worker(s)"),
          lock.windowTitle());
    auto* slotsMode = lock.findChild<QRadioButton*>(QStringLiteral("lockSlotsRadio"));
    check("lock mode",
          slotsMode != nullptr && slotsMode->isChecked() && slotsMode->text() == "Lock slots",
          slotsMode != nullptr ? slotsMode->text() : QString());
    auto* slotsSpin = lock.findChild<QSpinBox*>(QStringLiteral("lockSlotsSpin"));
    check("lock slots", slotsSpin->value() == 6 && slotsSpin->maximum() == 8,
          QStringLiteral("%1 of %2").arg(slotsSpin->value()).arg(slotsSpin->maximum()));
    check("lock count", lock.getLockedCoresFromTotal(8) == 6,
          QString::number(lock.getLockedCoresFromTotal(8)));
    auto* hidden = password.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
    // Checks both the mode and its effect: displayText() returns what the field really draws, so
    // it must differ from the text set above.
    check("password hidden",
          hidden->echoMode() == QLineEdit::Password &&
              hidden->displayText() != QStringLiteral("hidden"),
          hidden->displayText());
    check("password title", password.windowTitle() == QStringLiteral("Set Windows Password"),
          password.windowTitle());
    // Runs the event loop a little longer so that the windows are painted with their final
    // contents before they are measured and grabbed.
    QTest::qWait(800);
    frame("supervisor", supervisor);
    frame("worker", worker);
    frame("pings", pings);
    frame("lock", lock);
    frame("password", password);
    // Window id 0 stands for the whole screen, so the picture holds all five dialogs at the
    // positions printed just before.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    check("screenshot saved", shot.save(png), png);
    pings.hide();
    farm.stop();
    return failures == 0 ? 0 : 1;
}
