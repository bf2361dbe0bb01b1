#pragma once
// What the whole-program tests share: their figures, and the window's
// answers as they judge them.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QThread>
#include <cstdio>

#include "WholeProgramWorld.h"

namespace vntest {

/// The first start on the default 1600x1000 screen: the window, 1360x800 at
/// (120, 100), gives the lists 60 % of its width but leaves the panes the
/// room their tabs need whole; the panes (the right dock area) begin at
/// this x.
constexpr int kFirstStartPanesLeft = 857;
/// The job list's reload button then: it ends the Jobs dock's search row,
/// by the separator before the panes.
inline QPoint jobListReloadButton() {
    return QPoint(kFirstStartPanesLeft - 19, 162);
}

/// The program's log from byte `from` on.
inline QByteArray logFrom(const WholeProgramWorld& world, qint64 from) {
    QFile log(world.logPath());
    return log.open(QIODevice::ReadOnly) && log.seek(from) ? log.readAll() : QByteArray();
}

/// One line of figures ("FIGURE ...") in the test's output.
inline void figure(const QString& text) {
    std::printf("FIGURE %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

inline QString pingText(const PingRun& run) {
    return QStringLiteral("pings=%1 answered=%2 longest_ms=%3 unanswered=%4")
        .arg(run.pings)
        .arg(run.answered)
        .arg(run.longestMs)
        .arg(run.unanswered);
}

/// The window answered every ping of `run` within two seconds.
inline void expectAnswering(const PingRun& run, const char* when) {
    ASSERT_TRUE(run.ran) << when << ": " << run.text.toStdString();
    EXPECT_GT(run.pings, 0) << when;
    EXPECT_EQ(run.unanswered, 0) << when << ": " << pingText(run).toStdString();
    EXPECT_LE(run.longestMs, 2000) << when << ": " << pingText(run).toStdString();
}

/// Resident memory in MiB, sampled every half second for `seconds` (the
/// largest; the last in `last`), while whatever runs in the background goes
/// on.
inline qint64 peakRssMbOver(const WholeProgramWorld& world, int seconds, qint64* last = nullptr) {
    qint64 peak = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        const qint64 rss = world.rssKb() / 1024;
        peak = qMax(peak, rss);
        if (last) {
            *last = rss;
        }
        QThread::msleep(500);
    }
    return peak;
}

/// The pixels of the error bar's red (#FF0000, a colour nothing else on
/// the screen shows) in the screenshot `png`; -1 when there is no picture.
inline int errorBarPixels(const QString& png) {
    const QImage image(png);
    if (image.isNull()) {
        return -1;
    }
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
        }
    }
    return n;
}

}  // namespace vntest
