// Shows the fatal-error dialog in a real window, as the program does when
// an error reaches the top, and saves what the screen shows to a PNG.
// Run by the ui tests on an X server of their own:
//   L1_ui_onscreen <screen.png> <log file>
// Prints the dialog's frame on the screen as "x y width height".

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdio>

#include "exception/VornUIError.h"
#include "ui/dialog/FatalErrorDialog.h"
#include "version/Version.h"

namespace {

void spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: L1_ui_onscreen <screen.png> <log file>\n");
        return 2;
    }
    // No supervisor and no name service: the version text stays local.
    version::util::setSupervisorInformation(nullptr);
    version::util::setHostLookup([](const QString&) { return QString(); });

    QFile log(args.at(2));  // present, so that the drag zone is offered
    if (log.open(QIODevice::WriteOnly)) {
        log.write("2026/12/16 23:59:59.000 FATAL    (Main.cpp:1): boom\n");
        log.close();
    }

    exception::VornUIError error(
        QStringLiteral("Could not load the job list: index 12 out of range"));
    error.setIsFatal(true);
    error.setFurtherInformation(QStringLiteral("while sorting the column \"Progress\""));
    ui::dialog::FatalErrorDialog dialog(error, nullptr, args.at(2));
    dialog.show();

    QElapsedTimer clock;
    clock.start();
    while ((dialog.windowHandle() == nullptr || !dialog.windowHandle()->isExposed()) &&
           clock.elapsed() < 10000) {
        spin(20);
    }
    if (dialog.windowHandle() == nullptr || !dialog.windowHandle()->isExposed()) {
        std::fprintf(stderr, "the dialog was never shown\n");
        return 3;
    }
    spin(500);  // let it paint fully

    QScreen* screen = dialog.windowHandle()->screen();
    // The root window: what the user sees, not what the widget thinks it drew.
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || !shot.save(args.at(1), "PNG")) {
        std::fprintf(stderr, "could not save the screenshot\n");
        return 4;
    }
    const QRect frame = dialog.frameGeometry();
    std::printf("%d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
    std::fflush(stdout);
    return 0;
}
