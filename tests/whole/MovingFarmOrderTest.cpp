// The job list on a farm that moves fast, as a user watches it: filtered to
// running jobs (typed into the list's search field) and sorted by Progress
// (a header click). Every running job's progress changes with each second
// of the farm, so every look meets a list whose rows all changed at once.
//
// The order is read from outside the program. The list's own copy (Ctrl+A,
// Ctrl+C) puts the shown jobs' IDs on the clipboard in the order of the
// rows (a selection of every row is one range, top to bottom), read through
// the X selection as a paste would, once the program owns it anew (see
// copyWith); what each job's progress is comes from the farm itself, asked
// through the farm's Python module beside the program. The program shows the farm a moment late, so
// each look is bracketed: the farm is read just before one of its seconds
// ends, then after the copy. A job's progress only grows, so two rows are
// certainly out of order when the one below had more progress before the
// first read than the one above has after the second (sorted the other
// way, less); ties and anything within the bracket are let be.
//
// Then the user chooses a running job and the farm completes it: the job
// leaves the filtered list, a note shows above Job Properties where nothing
// was, and Job Properties still show the chosen job (its first lines look
// as they did when it was chosen, perhaps moved down by the note).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <algorithm>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeProgramWorld;

// The first layout at 1600x1000: the job list's search field, its Progress
// header cell, its first row, and the first line of Job Properties ("Job
// ID: N"), where the note shows when there is one.
const QPoint kSearchField(460, 162);
const QPoint kProgressHeader(276, 213);
const QPoint kFirstRow(200, 238);
const QRect kJobIdLine(vntest::kFirstStartPanesLeft + 6, 184, 300, 20);

bool xdotool(const WholeProgramWorld& world, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(world.program.process.processEnvironment());
    p.start("xdotool", args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

// The list's copy that the keys make, as the clipboard holds it. The
// program answers a request for the clipboard as soon as it reads it, ahead
// of key events it read with it (those wait their turn in its queue): read
// straight after the keys, the clipboard may still hold the copy before,
// which showed the list a look earlier. So the copy is read once the
// program has taken the clipboard anew (`late` counts the copies that the
// first ask after the keys found not made yet). False when it did not.
bool copyWith(const WholeProgramWorld& world, const QStringList& keys, QString* text, QString* why,
              int* late = nullptr) {
    const qint64 before = world.selectionOwnedSince("CLIPBOARD");
    if (!xdotool(world, keys)) {
        *why = QStringLiteral("xdotool failed");
        return false;
    }
    int asked = 0;
    if (!vntest::waitFor(
            [&] {
                const qint64 since = world.selectionOwnedSince("CLIPBOARD");
                ++asked;
                return since >= 0 && since != before;
            },
            10000)) {
        *why = QStringLiteral("the list made no copy");
        return false;
    }
    if (late && asked > 1) {
        ++*late;
    }
    *text = world.selectionText("CLIPBOARD", why);
    return true;
}

// One job as the farm tells it: the progress the list shows (whole per
// cent of the work items complete) and whether it runs.
struct FarmJob {
    int percent = 0;
    bool running = false;
};
using FarmLook = QMap<int, FarmJob>;

// The farm's jobs through the farm's Python module, one read a line asked.
class FarmReader {
public:
    bool start(const WholeProgramWorld& world) {
        const QString script = world.path("farm-progress.py");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(R"PY(import sys
import vn
vn.setconfig(sys.argv[1])
vn.setsupervisor('127.0.0.1')
vn.settimeout(5000)
for _ in sys.stdin:
    try:
        jobs = vn.jobinfo(fields=['status', 'todo', 'todotally'])
        print(' '.join('%d:%d:%d:%s' % (j['id'], j['todotally']['complete'], j['todo'],
                                        j['status']) for j in jobs), flush=True)
    except vn.VnError as e:
        print('error ' + str(e).replace('\n', ' '), flush=True)
)PY") < 0) {
            return false;
        }
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PYTHONPATH", vntest::qBuiltPath(VN_PYTHON_DIR));
        python_.process.setProcessEnvironment(env);
        python_.process.start("python3", {script, world.path("vn.conf")});
        return python_.process.waitForStarted(10000);
    }

    // Empty when the farm did not answer.
    FarmLook read() {
        FarmLook look;
        python_.process.write("read\n");
        QElapsedTimer clock;
        clock.start();
        while (!python_.process.canReadLine() && clock.elapsed() < 10000) {
            python_.process.waitForReadyRead(200);
        }
        const QString line = QString::fromUtf8(python_.process.readLine()).trimmed();
        for (const QString& word : line.split(' ', Qt::SkipEmptyParts)) {
            const QStringList f = word.split(':');
            if (f.size() != 4) {
                return {};
            }
            const int todo = f[2].toInt();
            FarmJob job;
            job.percent = todo > 0 ? f[1].toInt() * 100 / todo : 100;
            job.running = f[3] == QLatin1String("running");
            look.insert(f[0].toInt(), job);
        }
        return look;
    }

private:
    vntest::WholeChild python_;
};

bool sameProgress(const FarmLook& a, const FarmLook& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const FarmJob other = b.value(it.key());
        if (other.percent != it->percent || other.running != it->running) {
            return false;
        }
    }
    return true;
}

// The pairs of rows certainly out of order, sorted descending or ascending:
// rows whose jobs ran through the whole bracket, compared with the row
// above each.
struct Disorder {
    int descending = 0;
    int ascending = 0;
    int rows = 0;
    QString example[2];  // the first pair out of order each way
};

QString pairText(int above, int below, const FarmLook& before, const FarmLook& after) {
    return QStringLiteral("job %1 (%2-%3%) above job %4 (%5-%6%)")
        .arg(above)
        .arg(before.value(above).percent)
        .arg(after.value(above).percent)
        .arg(below)
        .arg(before.value(below).percent)
        .arg(after.value(below).percent);
}

Disorder disorder(const QList<int>& shown, const FarmLook& before, const FarmLook& after) {
    Disorder d;
    QList<int> rows;
    for (const int id : shown) {
        if (before.value(id).running && after.value(id).running) {
            rows << id;
        }
    }
    d.rows = rows.size();
    for (int i = 0; i < rows.size(); ++i) {
        for (int j = i + 1; j < rows.size(); ++j) {
            const int above = rows[i];
            const int below = rows[j];
            if (before.value(below).percent > after.value(above).percent) {
                ++d.descending;
                if (d.example[0].isEmpty()) {
                    d.example[0] = pairText(above, below, before, after);
                }
            }
            if (before.value(above).percent > after.value(below).percent) {
                ++d.ascending;
                if (d.example[1].isEmpty()) {
                    d.example[1] = pairText(above, below, before, after);
                }
            }
        }
    }
    return d;
}

QList<int> idsOf(const QString& text) {
    QList<int> ids;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        ids << word.toInt();
    }
    return ids;
}

// Lines of the rectangle that are not all one colour: drawn text.
int drawnLines(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 1; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, y)) {
                ++drawn;
                break;
            }
        }
    }
    return drawn;
}

TEST(WholeProgram, AFilteredListSortedByProgressStaysInOrderAndKeepsTheChosenJob) {
    WholeProgramWorld::Farm farm;
    farm.jobs = 500;
    farm.workers = 40;
    farm.rate = 3;  // a job's four instances do a work item a second
    farm.workSeconds = 12;
    farm.runForSeconds = 300;
    WholeProgramWorld world;
    QString why;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    FarmReader reader;
    ASSERT_TRUE(reader.start(world));
    ASSERT_FALSE(reader.read().isEmpty()) << "the farm does not answer its Python module";

    ASSERT_TRUE(xdotool(
        world, {"mousemove", QString::number(kSearchField.x()), QString::number(kSearchField.y()),
                "click", "1", "sleep", "0.3", "type", "--delay", "60", "status:==running"}));
    QThread::msleep(1500);
    ASSERT_TRUE(world.click(kProgressHeader.x(), kProgressHeader.y()));
    QThread::msleep(1000);
    // The list takes the keys: a click on a row.
    ASSERT_TRUE(world.click(kFirstRow.x(), kFirstRow.y()));
    QThread::msleep(500);
    world.screenshot("whole-program-order-sorted");

    // A look a second for 40 s.
    QElapsedTimer clock;
    clock.start();
    int looks = 0;
    int disordered[2] = {0, 0};  // looks out of order, descending and ascending
    int pairs[2] = {0, 0};
    QString example[2];
    int rowsSeen = 0;
    int copiesLate = 0;
    while (clock.elapsed() < 40000) {
        // Just before the farm's second ends, the last read before it did.
        FarmLook before = reader.read();
        FarmLook next = before;
        for (int poll = 0; poll < 60 && sameProgress(before, next); ++poll) {
            QThread::msleep(40);
            before = next;
            next = reader.read();
        }
        QThread::msleep(500);
        QString copied;
        ASSERT_TRUE(copyWith(world, {"key", "ctrl+a", "key", "ctrl+c"}, &copied, &why, &copiesLate))
            << why.toStdString();
        const FarmLook after = reader.read();
        ASSERT_FALSE(before.isEmpty() || after.isEmpty()) << "the farm did not answer";
        const QList<int> shown = idsOf(copied);
        if (shown.isEmpty()) {
            continue;  // the filtered list is empty for a moment
        }
        ++looks;
        const Disorder d = disorder(shown, before, after);
        rowsSeen = qMax(rowsSeen, d.rows);
        disordered[0] += d.descending > 0 ? 1 : 0;
        disordered[1] += d.ascending > 0 ? 1 : 0;
        pairs[0] += d.descending;
        pairs[1] += d.ascending;
        for (int w = 0; w < 2; ++w) {
            if (example[w].isEmpty() && !d.example[w].isEmpty()) {
                example[w] = QStringLiteral("look %1 of %2 rows: %3")
                                 .arg(looks)
                                 .arg(shown.size())
                                 .arg(d.example[w]);
            }
        }
    }
    // The header's first click sorts one way or the other: the way the
    // looks agree with more is the list's.
    const int way = pairs[0] <= pairs[1] ? 0 : 1;
    figure(QStringLiteral("moving-farm order jobs=%1 looks=%2 largest_list=%3 sorted=%4 "
                          "looks_out_of_order=%5 pairs_out_of_order=%6 other_way_pairs=%7 "
                          "copies_made_after_the_first_ask=%8")
               .arg(farm.jobs)
               .arg(looks)
               .arg(rowsSeen)
               .arg(way == 0 ? "descending" : "ascending")
               .arg(disordered[way])
               .arg(pairs[way])
               .arg(pairs[1 - way])
               .arg(copiesLate));
    EXPECT_GE(looks, 20);
    EXPECT_GE(rowsSeen, 10) << "the filtered list showed few running jobs";
    EXPECT_EQ(disordered[way], 0) << "first: " << example[way].toStdString();
    // The copy follows the rows and they follow Progress: read the other
    // way, the same looks are out of order everywhere.
    EXPECT_GT(pairs[1 - way], looks * 10) << "the list is not sorted by Progress";

    // The user chooses a job near its end (a page above the last row sorted
    // ascending, below the first one else: the very last may complete
    // before it is copied) and waits for the farm to complete it.
    ASSERT_TRUE(world.click(kFirstRow.x(), kFirstRow.y()));
    QString copied;
    int chosenLate = 0;
    ASSERT_TRUE(copyWith(world,
                         way == 1 ? QStringList{"key", "End", "key", "Page_Up", "key", "ctrl+c"}
                                  : QStringList{"key", "Page_Down", "key", "ctrl+c"},
                         &copied, &why, &chosenLate))
        << why.toStdString();
    const QList<int> chosen = idsOf(copied);
    ASSERT_EQ(chosen.size(), 1) << why.toStdString();
    const int id = chosen.first();
    const QImage idLine = QImage(world.screenshot("whole-program-order-chosen")).copy(kJobIdLine);
    ASSERT_GT(drawnLines(idLine), 4) << "Job Properties show no job";
    ASSERT_TRUE(vntest::waitFor([&] { return !reader.read().value(id).running; }, 40000))
        << "job " << id << " did not end";
    QThread::msleep(3000);
    const QImage left(world.screenshot("whole-program-order-left-filter"));
    // Where the job's ID line is now: in its place when nothing shows above
    // it, moved down by the note, or nowhere when the panes show another job.
    int movedBy = -1;
    for (int down = 0; down <= 60 && movedBy < 0 && !left.isNull(); ++down) {
        if (left.copy(kJobIdLine.translated(0, down)) == idLine) {
            movedBy = down;
        }
    }
    const int noteLines = movedBy > 0 ? drawnLines(left.copy(kJobIdLine)) : 0;
    figure(QStringLiteral("moving-farm chosen job=%1 id_line_moved_by=%2 note_lines=%3 "
                          "copy_made_after_the_first_ask=%4")
               .arg(id)
               .arg(movedBy)
               .arg(noteLines)
               .arg(chosenLate));
    EXPECT_GE(movedBy, 0) << "Job Properties no longer show job " << id;
    EXPECT_GT(movedBy, 0) << "no note above Job Properties";
    EXPECT_GT(noteLines, 4) << "no note above Job Properties";
}

}  // namespace
