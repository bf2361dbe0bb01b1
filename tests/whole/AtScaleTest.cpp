// The installed program on the farm it is built for, left out of the suite
// (bench/at-scale runs it): 100,000 jobs and 2,000 workers (VN_SCALE_JOBS,
// VN_SCALE_WORKERS), measured from outside. With VN_SCALE_IDLE=1 the farm
// holds still (rate 0) and only the start, the memory and the processor
// time at rest are measured. The processor time is measured once the start
// is over (the list's first rows may show before the whole list is in).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <vector>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeProgramWorld;

int setting(const char* name, int fallback) {
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

// A point of the screen from "X,Y" in the variable, else the fallback.
QPoint point(const char* name, QPoint fallback) {
    const QStringList xy = qEnvironmentVariable(name).split(',');
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : fallback;
}

// The job list's ID column below its header in the first layout: a
// re-sort changes it, the farm's progress does not.
const QRect kRows(155, 228, 80, 350);

QImage rowsOf(const WholeProgramWorld& world, const QString& name) {
    return QImage(world.screenshot(name)).copy(kRows);
}

double cpuOver(WholeProgramWorld& world, int seconds) {
    const double before = world.cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QThread::sleep(static_cast<unsigned long>(seconds));
    return (world.cpuSeconds() - before) / (clock.elapsed() / 1000.0);
}

// Milliseconds from a click on the header at `at` until the rows on the
// screen change, or -1; the screen after it as `name`.
qint64 clickUntilRowsChange(WholeProgramWorld& world, QPoint at, const QString& name) {
    const qint64 ms = world.clickUntilChanged(at.x(), at.y(), kRows);
    rowsOf(world, name);
    return ms;
}

// The line through the job list's header in the first layout.
constexpr int kHeaderY = 213;

// The job list's header cells between two lines on the line `y` of the
// screen, left to right: those after the first (ID) in the first layout,
// Progress, Status, Name and on. A line is a pixel column that is one colour over the
// header's height, with columns of another single colour on either side
// (the cells' background), where a title's letters are never one colour
// from top to bottom. Where the columns stand follows how wide the list
// makes them, so the clicks look for them rather than knowing them.
std::vector<std::pair<int, int>> headerCells(const QImage& screen, int y) {
    constexpr int kHalfHeight = 7;
    auto oneColour = [&screen, y](int x, QRgb* colour) {
        if (x < 0 || x >= screen.width() || y - kHalfHeight < 0 ||
            y + kHalfHeight >= screen.height()) {
            return false;
        }
        *colour = screen.pixel(x, y);
        for (int dy = -kHalfHeight; dy <= kHalfHeight; ++dy) {
            if (screen.pixel(x, y + dy) != *colour) {
                return false;
            }
        }
        return true;
    };
    // The job list stands in the window's left half.
    std::vector<int> lines;
    for (int x = 1; x + 1 < screen.width() / 2; ++x) {
        QRgb line = 0;
        QRgb left = 0;
        QRgb right = 0;
        if (oneColour(x, &line) && oneColour(x - 1, &left) && oneColour(x + 1, &right) &&
            left == right && line != left) {
            lines.push_back(x);
        }
    }
    std::vector<std::pair<int, int>> cells;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        cells.emplace_back(lines[i - 1], lines[i]);
    }
    return cells;
}

// With VN_SCALE_PERF=FOLDER, perf records the program over each Name click
// and each right click into FOLDER/name-click-N.data and
// FOLDER/menu-click-N.data (where what the click waits for is looked up:
// `perf report -i ...`).
class ProfiledSpan {
public:
    ProfiledSpan(const WholeProgramWorld& world, const char* what, int round) {
        const QString folder = qEnvironmentVariable("VN_SCALE_PERF");
        if (folder.isEmpty()) {
            return;
        }
        const QString out = QStringLiteral("%1/%2-click-%3.data").arg(folder).arg(what).arg(round);
        QFile::remove(out);
        perf_.start("perf", {"record", "-F", "2999", "--call-graph", "dwarf,16384", "-o", out, "-p",
                             QString::number(world.program.pid())});
        // perf writes its file's header once it follows the process.
        if (!perf_.waitForStarted(5000) ||
            !vntest::waitFor([&out] { return QFileInfo(out).size() > 0; }, 10000)) {
            perf_.kill();
        }
    }
    ~ProfiledSpan() {
        if (perf_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(perf_.processId()), SIGINT);
            perf_.waitForFinished(60000);
        }
    }

private:
    QProcess perf_;
};

TEST(WholeProgram, DISABLED_AtScale) {
    const bool idle = qEnvironmentVariableIntValue("VN_SCALE_IDLE") == 1;
    WholeProgramWorld::Farm farm;
    farm.jobs = setting("VN_SCALE_JOBS", 100000);
    farm.workers = setting("VN_SCALE_WORKERS", 2000);
    farm.rate = idle ? 0 : 1;
    farm.startSeconds = 900;
    farm.runForSeconds = 3600;
    WholeProgramWorld world;
    QString why;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    const QString farmRss = QString::number(vntest::processRssKb(world.farmSim.pid()) / 1024);

    // Start: from the program's start until its job list is painted. The
    // first look may still be the splash screen over the bare screen, so
    // rows are told by what they draw, not by a change from the first look:
    // lines of the ID column that are not one colour (its numbers, the rows'
    // colours beside the margin), where the empty list and the screen behind
    // it are one colour on each line.
    QElapsedTimer start;
    start.start();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    rowsOf(world, "whole-program-at-scale-empty");
    const qint64 shownMs = start.elapsed();
    auto painted = [&] {
        const QImage now = rowsOf(world, "whole-program-at-scale-rows");
        int drawn = 0;
        for (int y = 0; y < now.height(); y += 2) {
            for (int x = 1; x < now.width(); ++x) {
                if (now.pixel(x, y) != now.pixel(0, y)) {
                    ++drawn;
                    break;
                }
            }
        }
        return drawn * 2 > now.height() / 5;  // a fifth of the column's lines
    };
    const bool shown = vntest::waitFor(painted, 600000);
    const qint64 paintedMs = shown ? start.elapsed() : -1;
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    EXPECT_FALSE(world.screenshot(idle ? "whole-program-at-scale-idle" : "whole-program-at-scale")
                     .isEmpty());
    figure(QStringLiteral("at-scale jobs=%1 workers=%2 farm_rate=%3 farm_rss_mb=%4 "
                          "start_to_window_s=%5 start_to_list_s=%6")
               .arg(farm.jobs)
               .arg(farm.workers)
               .arg(farm.rate)
               .arg(farmRss)
               .arg(shownMs / 1000.0, 0, 'f', 1)
               .arg(paintedMs / 1000.0, 0, 'f', 1));
    EXPECT_TRUE(shown) << "the job list stayed empty";

    // The rows painted may be the list's first page while the whole list
    // is still on its way: the start is over once the program's processor
    // time over two seconds falls below a quarter of a core (a farm that
    // changes keeps it busy a little) or, on a farm that holds still, below
    // a twentieth, twice in a row, and no earlier than 30 s after the start
    // (a program that waits for the farm's answer is quiet too), or two
    // minutes after the rows were painted.
    double lastCpu = world.cpuSeconds();
    const double quietSeconds = idle ? 0.1 : 0.5;
    int quietLooks = 0;
    while (start.elapsed() < paintedMs + 120000) {
        QThread::msleep(2000);
        const double now = world.cpuSeconds();
        quietLooks = now - lastCpu < quietSeconds ? quietLooks + 1 : 0;
        lastCpu = now;
        if (quietLooks >= 2 && start.elapsed() >= 30000) {
            break;
        }
    }
    figure(QStringLiteral("at-scale start_to_settled_s=%1")
               .arg(start.elapsed() / 1000.0 - 2, 0, 'f', 1));

    // Memory and processor time over the next minute, the farm changing
    // (or holding still: a whole poll period of the job list, 60 s, so
    // that each look holds the same one poll).
    const double cores = cpuOver(world, idle ? 60 : 30);
    qint64 lastRss = 0;
    const qint64 peak = vntest::peakRssMbOver(world, 30, &lastRss);
    figure(QStringLiteral("at-scale %1 cpu_cores=%2 rss_mb=%3 rss_peak_mb=%4 farm_rss_mb=%5")
               .arg(idle ? "idle" : "changing")
               .arg(cores, 0, 'f', 3)
               .arg(lastRss)
               .arg(peak)
               .arg(vntest::processRssKb(world.farmSim.pid()) / 1024));
    EXPECT_LE(lastRss, 2048);
    EXPECT_LE(cores, idle ? 0.02 : 0.15);
    // Farm Summary reads the farm from the start on; a read that fails (a
    // reply over the length limit, as asking for whole records gave) leaves
    // its reason in what the program wrote.
    const QString log = world.output();
    const int failedRead =
        log.indexOf(QRegularExpression("farm_summary.py could not read: [^\n]*"));
    EXPECT_LT(failedRead, 0) << log.mid(failedRead, 300).toStdString();
    if (idle) {
        return;
    }

    // A header click until the re-sorted rows show: Status, then Name
    // (their header cells in the first layout's job list), five times each
    // in turn, so that one click that meets the feed's work on the GUI
    // thread does not make the figure. Each click sorts by a column the
    // list is not sorted by.
    const std::vector<std::pair<int, int>> cells =
        headerCells(QImage(world.screenshot("whole-program-at-scale-header")), kHeaderY);
    ASSERT_GE(cells.size(), 3u) << "the job list's header cells were not found on the screen";
    auto middle = [&cells](std::size_t cell) {
        return QPoint((cells[cell].first + cells[cell].second) / 2, kHeaderY);
    };
    const QPoint statusAt = point("VN_SCALE_STATUS_AT", middle(1));
    const QPoint nameAt = point("VN_SCALE_NAME_AT", middle(2));
    figure(QStringLiteral("at-scale header: Status clicked at x=%1 (its cell %2-%3), Name at "
                          "x=%4 (%5-%6)")
               .arg(statusAt.x())
               .arg(cells[1].first)
               .arg(cells[1].second)
               .arg(nameAt.x())
               .arg(cells[2].first)
               .arg(cells[2].second));
    constexpr int kClicks = 5;
    std::vector<qint64> status;
    std::vector<qint64> name;
    for (int round = 0; round < kClicks; ++round) {
        status.push_back(clickUntilRowsChange(world, statusAt, "whole-program-at-scale-status"));
        QThread::sleep(3);
        {
            const ProfiledSpan profiled(world, "name", round);
            name.push_back(clickUntilRowsChange(world, nameAt, "whole-program-at-scale-name"));
        }
        QThread::sleep(3);
    }
    const auto spread = [](std::vector<qint64> ms) {
        std::sort(ms.begin(), ms.end());
        QStringList all;
        for (const qint64 one : ms) {
            all << QString::number(one);
        }
        return std::make_pair(ms[ms.size() / 2], all.join(','));
    };
    const auto statusSpread = spread(status);
    const auto nameSpread = spread(name);
    figure(QStringLiteral("at-scale sort_status_ms=%1 sort_name_ms=%2 (medians of %3 clicks; "
                          "status %4, name %5)")
               .arg(statusSpread.first)
               .arg(nameSpread.first)
               .arg(kClicks)
               .arg(statusSpread.second, nameSpread.second));
    for (int round = 0; round < kClicks; ++round) {
        EXPECT_GE(status[static_cast<std::size_t>(round)], 0) << "Status click " << round;
        EXPECT_GE(name[static_cast<std::size_t>(round)], 0) << "Name click " << round;
    }

    // A right click on a job row until its menu shows: each on another
    // row, lower down the list, near the left of the ID column, so that the
    // menu opens over the ID column of the rows below (which the farm's
    // progress does not change, and which the clicked row's new highlight
    // leaves alone). After each, Escape and until the window answers at
    // once again (the panes that follow the row are done).
    std::vector<qint64> menu;
    const double loadBefore = vntest::loadAverage();
    for (int round = 0; round < kClicks; ++round) {
        const int x = kRows.left() + 5;
        const int y = kRows.top() + 12 + round * 60;
        const QRect under(x + 10, y + 24, kRows.right() - x - 10, 40);
        {
            const ProfiledSpan profiled(world, "menu", round);
            menu.push_back(world.clickUntilChanged(x, y, under, 30000, 3));
        }
        if (round == 0) {
            world.screenshot("whole-program-at-scale-menu");
        }
        EXPECT_TRUE(world.xdotool({"key", "Escape"}));
        for (int look = 0; look < 20 && world.ping(1, 5).longestMs > 50; ++look) {
        }
    }
    const auto menuSpread = spread(menu);
    figure(QStringLiteral("at-scale menu_ms=%1 (median of %2 right clicks on job rows: %3; load "
                          "%4 before, %5 after)")
               .arg(menuSpread.first)
               .arg(kClicks)
               .arg(menuSpread.second)
               .arg(loadBefore, 0, 'f', 1)
               .arg(vntest::loadAverage(), 0, 'f', 1));
    for (int round = 0; round < kClicks; ++round) {
        EXPECT_GE(menu[static_cast<std::size_t>(round)], 0) << "right click " << round;
    }
}

}  // namespace
