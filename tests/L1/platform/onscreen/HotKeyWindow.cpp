// A small program like the real one: Qt on an X display, a compact window
// that the system-wide hot key CTRL+SHIFT+J shows and hides. Run by the
// platform tests on an X server of their own. Prints "ready" once the key
// is grabbed, then "shown" or "hidden" after each toggle; ends on "quit"
// from standard input (or after a minute, so that it never lingers).

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "platform/GlobalHotKeyThread.h"
#include "platform/GlobalShortcut.h"

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Plays the main window's part: toggles its compact job window.
class MainWindowStandIn : public QObject {
    Q_OBJECT
public:
    QWidget miniJobView;
public slots:
    void toggleMiniJobView() {
        if (miniJobView.isVisible()) {
            miniJobView.hide();
            say("hidden");
        } else {
            miniJobView.show();
            miniJobView.activateWindow();
            say("shown");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MainWindowStandIn window;
    window.miniJobView.setWindowTitle(QStringLiteral("Mini job view"));
    window.miniJobView.resize(320, 200);
    platform::registerGlobalKeyboardShortcut(QStringLiteral("CTRL+SHIFT+J"), &window);

    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&ready] {
        if (platform::ShortcutThread::thread().isGrabbing()) {
            ready.stop();
            say("ready");
        }
    });
    ready.start(10);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app, &input] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0 || QByteArray(buffer, static_cast<int>(n)).contains("quit")) {
            input.setEnabled(false);
            app.quit();
        }
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);

    const int status = app.exec();
    platform::unregisterGlobalKeyboardShortcut(&window);
    return status;
}

#include "HotKeyWindow.moc"
