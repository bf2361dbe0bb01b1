#pragma once

// Where a test program leaves its screenshots: a folder of its own run below
// the build's screenshot folder, build/screenshots/<program>-<date>-<time>-<pid>,
// and in that a folder per further round of --gtest_repeat (round2, round3 ...).
// Two copies of a test run side by side (two CTest runs, a run repeated)
// wrote the same names in one folder: each overwrote the other's pictures,
// and a test that read its picture back could read the other's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <atomic>

#include "BuildPaths.h"

namespace vntest {

namespace screenshots {

// The rounds of the program's tests (0 for the first), counted by a listener
// the program is given before its tests start.
inline std::atomic<int> currentRound{0};

class RoundCounter : public ::testing::EmptyTestEventListener {
    void OnTestIterationStart(const ::testing::UnitTest&, int iteration) override {
        currentRound = iteration;
    }
};

inline const bool roundCounted = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RoundCounter);
    return true;
}();

// This run's name: the program, when it started and its process id.
inline const QString& runName() {
    static const QString name = [] {
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        const QString program =
            n > 0 ? QFileInfo(QString::fromLocal8Bit(exe, static_cast<int>(n))).fileName()
                  : QStringLiteral("tests");
        return QStringLiteral("%1-%2-%3")
            .arg(program,
                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")))
            .arg(::getpid());
    }();
    return name;
}

// The run's folder below `buildFolder` (made).
inline QString runFolder(const QString& buildFolder) {
    QString folder = buildFolder + QLatin1Char('/') + runName();
    if (currentRound > 0) {
        folder += QStringLiteral("/round%1").arg(currentRound + 1);
    }
    QDir().mkpath(folder);
    return folder;
}

}  // namespace screenshots

#ifdef VN_SCREENSHOT_DIR
/// The folder this run of the test program saves its screenshots in (made).
inline QString screenshotFolder() {
    return screenshots::runFolder(qBuiltPath(VN_SCREENSHOT_DIR));
}
#endif

}  // namespace vntest
