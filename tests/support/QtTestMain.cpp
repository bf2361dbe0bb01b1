// GoogleTest main for binaries whose code needs a Qt application object
// (widgets, timers, queued signals, the global thread pool).
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>
#include <QtGlobal>
#include <ctime>

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test environment; widgets
    // must never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Local time is UTC in every test binary, so that date texts do not
    // depend on the machine's zone.
    qputenv("TZ", "UTC");
    tzset();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    // The global pool's threads end here, while the libraries their tasks
    // used are whole: joined in static destruction, a thread that had used
    // the store's connection (libpq, OpenSSL) ended after OpenSSL's own exit
    // handler and freed its state a second time.
    QThreadPool::globalInstance()->waitForDone(60000);
    return status;
}
