// The job and worker lists against a farm that its users keep changing:
// jobs submitted and removed, priorities changed, jobs suspended and
// resumed, workers going down and coming back (farmsim --motion), while
// the change feed is cut off and comes back, the user reloads in the
// middle of it, and the farm stalls for seconds and then answers all at
// once. The job list is filtered (a priority range, so a priority change
// moves a job in or out), grouped by owner and sorted by Priority.
//
// After each spell of motion the farm is held still (its work and motion
// stop; it answers as ever) and the lists must come to show the farm as it
// is: every job that passes the filter once, under its owner, in priority
// order, with the farm's status, progress, priority and slots; every
// worker once with its state; nothing the farm removed. What the lists
// show is read by a plug-in laid beside the program's own
// (lists_probe.py), which also types the filter and adds the level as the
// user does; the farm is read through its Python module (lists_check.py).
//
// VN_LISTS_SPELLS (e.g. "2:20,200:15:reload+stall") runs other spells:
// rate (changes a second), length (seconds) and the disturbances made
// (cut, reload, stall; all when left out). The default is a few changes a
// second with all of them, then ten a second with reloads and stalls.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeProgramWorld;

constexpr int kMinPriority = 3000;  // the filter: priority:>3000

// The probe's requests and answers (see lists_probe.py).
class Probe {
public:
    explicit Probe(QString dir) : dir_(std::move(dir)) {}

    // The answer to `ask`; an object with "error" when there was none in
    // `timeoutMs`.
    QJsonObject ask(const QJsonObject& ask, int timeoutMs = 30000) {
        const int n = next_++;
        const QString name = QStringLiteral("%1/ask.%2").arg(dir_).arg(n);
        QFile f(name + ".part");
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(ask).toJson()) < 0) {
            return {{"error", "the request could not be written"}};
        }
        f.close();
        QFile::rename(name + ".part", name);
        const QString answer = QStringLiteral("%1/answer.%2").arg(dir_).arg(n);
        if (!vntest::waitFor([&] { return QFile::exists(answer); }, timeoutMs)) {
            return {{"error", "the program did not answer the probe"}};
        }
        QFile a(answer);
        if (!a.open(QIODevice::ReadOnly)) {
            return {{"error", "the answer does not read"}};
        }
        return QJsonDocument::fromJson(a.readAll()).object();
    }

    QString lastDump() const { return QStringLiteral("%1/answer.%2").arg(dir_).arg(next_ - 1); }

private:
    QString dir_;
    int next_ = 1;
};

struct Spell {
    double rate;  // changes a second
    int seconds;
    QString events;  // the disturbances among "cut", "reload" and "stall"
};

QVector<Spell> spells() {
    QVector<Spell> out;
    for (const QString& word :
         qEnvironmentVariable("VN_LISTS_SPELLS", "3:30:cut+reload+stall,10:30:reload+stall")
             .split(',')) {
        const QStringList f = word.split(':');
        if (f.size() >= 2 && f[0].toDouble() > 0 && f[1].toInt() > 0) {
            out.append({f[0].toDouble(), qMin(f[1].toInt(), 600),
                        f.size() > 2 ? f[2] : QStringLiteral("cut+reload+stall")});
        }
    }
    return out;
}

// The check's verdict on the lists against the farm.
QJsonObject check(const WholeProgramWorld& world, const QString& dump) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONPATH", vntest::qBuiltPath(VN_PYTHON_DIR));
    p.setProcessEnvironment(env);
    p.start("/usr/bin/python3", {vntest::qBuiltPath(VN_WHOLE_SOURCE_DIR "/lists_check.py"),
                                 world.path("vn.conf"), dump, QString::number(kMinPriority)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        return {{"error", QString::fromUtf8(p.readAllStandardError())}};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

bool signalFarm(WholeProgramWorld& world, int signal) {
    return ::kill(static_cast<pid_t>(world.farmSim.pid()), signal) == 0;
}

TEST(WholeProgram, ListsShowTheFarmAsItIsOnceAMovingFarmHoldsStill) {
    WholeProgramWorld::Farm farm;
    farm.jobs = 400;
    farm.workers = 40;
    farm.rate = 3;
    farm.workSeconds = 12;
    farm.runForSeconds = 600;
    // Held still until the program has filled its lists.
    farm.farmArgs = QStringList{"--motion", "0"};
    const QVector<Spell> plan = spells();
    ASSERT_FALSE(plan.isEmpty());
    WholeProgramWorld world;
    QString why;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    const QString probeDir = world.path("probe");
    ASSERT_TRUE(QDir().mkpath(probeDir));
    {
        QFile source(vntest::qBuiltPath(VN_WHOLE_SOURCE_DIR "/lists_probe.py"));
        QFile plugin(world.appDir + "/plugins/python/zz_lists_probe.py");
        ASSERT_TRUE(source.open(QIODevice::ReadOnly) && plugin.open(QIODevice::WriteOnly));
        plugin.write(
            QStringLiteral("PROBE_DIR = %1\n")
                .arg(QString::fromUtf8(
                         QJsonDocument(QJsonArray{probeDir}).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1))
                .toUtf8());
        plugin.write(source.readAll());
    }
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    Probe probe(probeDir);
    for (const QJsonObject& step :
         {QJsonObject{{"do", "search"}, {"text", QStringLiteral("priority:>%1").arg(kMinPriority)}},
          QJsonObject{{"do", "level"}, {"level", "User"}},
          QJsonObject{{"do", "sort"}, {"column", "Priority"}, {"descending", true}}}) {
        const QJsonObject answer = probe.ask(step);
        ASSERT_FALSE(answer.contains("error")) << step["do"].toString().toStdString() << ": "
                                               << answer["error"].toString().toStdString();
    }
    QRandomGenerator random(static_cast<quint32>(qEnvironmentVariableIntValue("VN_LISTS_SEED")) +
                            17u);
    int spellNo = 0;
    int failedSpells = 0;
    for (const Spell& spell : plan) {
        ++spellNo;
        // A farm of its own rate: farmsim takes a new --motion by a restart
        // only, so the rate is made of bursts within each tenth of a second.
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(signalFarm(world, SIGRTMIN + 3));
        int cuts = 0;
        int reloads = 0;
        int stalls = 0;
        double due = 0;
        while (clock.elapsed() < spell.seconds * 1000) {
            const int pause = 100 + static_cast<int>(random.bounded(400));
            QThread::msleep(static_cast<unsigned long>(pause));
            due += spell.rate * pause / 1000.0;
            const int changes = static_cast<int>(due);
            due -= changes;
            for (int i = 0; i < changes && i < 2000; ++i) {
                signalFarm(world, SIGRTMIN + 5);
            }
            const char* const kEvents[] = {"cut", "reload", "stall"};
            const int event = static_cast<int>(random.bounded(40));
            if (event < 3 && !spell.events.contains(QLatin1String(kEvents[event]))) {
                continue;
            }
            switch (event) {
                case 0:  // the change feed is cut off; the program connects again
                    signalFarm(world, SIGRTMIN + 4);
                    ++cuts;
                    break;
                case 1: {  // the user reloads while polls and the feed go on
                    const QJsonObject answer = probe.ask({{"do", "reload"}});
                    EXPECT_FALSE(answer.contains("error"))
                        << answer["error"].toString().toStdString();
                    ++reloads;
                    break;
                }
                case 2:  // the farm stalls, then answers everything at once
                    signalFarm(world, SIGUSR1);
                    QThread::msleep(1000 + random.bounded(2000));
                    signalFarm(world, SIGUSR2);
                    ++stalls;
                    break;
                default:
                    break;
            }
        }
        ASSERT_TRUE(signalFarm(world, SIGRTMIN + 2));
        // The lists come to show the still farm: the feed's and the poll's
        // last words, then nothing more changes.
        QJsonObject verdict;
        QElapsedTimer settle;
        settle.start();
        int looks = 0;
        vntest::waitFor(
            [&] {
                ++looks;
                const QJsonObject dump = probe.ask({{"do", "dump"}});
                if (dump.contains("error")) {
                    verdict = dump;
                    return false;
                }
                verdict = check(world, probe.lastDump());
                return !verdict.contains("error") && verdict["mismatches"].toArray().isEmpty();
            },
            30000);
        QStringList found;
        for (const QJsonValue& m : verdict["mismatches"].toArray()) {
            found << m.toString();
        }
        figure(QStringLiteral("lists-moving-farm spell=%1 rate=%2 seconds=%3 feed_cuts=%4 "
                              "reloads=%5 stalls=%6 farm_jobs=%7 shown_rows=%8 workers=%9 "
                              "settled_ms=%10 looks=%11 mismatches=%12")
                   .arg(spellNo)
                   .arg(spell.rate)
                   .arg(spell.seconds)
                   .arg(cuts)
                   .arg(reloads)
                   .arg(stalls)
                   .arg(verdict["jobs"].toInt())
                   .arg(verdict["shown_jobs"].toInt())
                   .arg(verdict["workers"].toInt())
                   .arg(settle.elapsed())
                   .arg(looks)
                   .arg(found.size() + verdict["more"].toInt()));
        EXPECT_FALSE(verdict.contains("error")) << verdict["error"].toString().toStdString();
        EXPECT_TRUE(found.isEmpty()) << "spell " << spellNo << " (" << spell.rate
                                     << " changes a second): " << found.join("\n").toStdString();
        failedSpells += found.isEmpty() ? 0 : 1;
        if (!found.isEmpty()) {
            // What the lists showed, beside the screenshots, for a look.
            QFile::copy(
                probe.lastDump(),
                QStringLiteral("%1/lists-moving-farm-%2.json").arg(world.shots).arg(spellNo));
            QFile::copy(
                world.logPath(),
                QStringLiteral("%1/lists-moving-farm-%2.log").arg(world.shots).arg(spellNo));
            QFile::copy(world.path("farmsim.log"),
                        QStringLiteral("%1/lists-moving-farm-%2-farmsim.log")
                            .arg(world.shots)
                            .arg(spellNo));
        }
        // The groups open, as a user looks through them.
        probe.ask({{"do", "expand"}});
        world.screenshot(QStringLiteral("whole-program-lists-still-%1").arg(spellNo));
    }
    figure(
        QStringLiteral("lists-moving-farm spells=%1 failed=%2").arg(plan.size()).arg(failedSpells));
}

}  // namespace
