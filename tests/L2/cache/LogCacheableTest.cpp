// The job-log cache against the simulated farm's logs over real sockets:
// one text per instance with its header, work items cut out of it, and a
// fetch only when a log has grown.
#include <gtest/gtest.h>

#include <QFile>

#include "ClientFarmFixture.h"
#include "QtPrinters.h"
#include "cache/pack/LogCacheable.h"
#include "core/VnConnection.h"
#include "exception/AssertionFailureError.h"
#include "farm/FarmRecordConversion.h"
#include "farmsim/FarmSimRegistry.h"
#include "model/VnHistoryList.h"

namespace {

using cache::pack::LogCacheable;

// Log requests of the supervisor: standard output and standard error.
enum { kStdoutTag = 104, kStderrTag = 105 };

class LogCacheTest : public ClientFarmTest {
protected:
    static constexpr int kJob = 1000;

    void configure(FarmSimOptions& o) override {
        o.state.instances = 2;
        o.state.workItems = 6;
        o.state.workSeconds = 60;
    }

    void SetUp() override {
        ClientFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Let the first job run until some of its work items are done and
        // others still run.
        for (int i = 0; i < 40; ++i) {
            auto lock = sim().lock();
            sim().tick(20);
            const VnWorkList& agenda = sim().state().agenda(*sim().state().findJob(kJob));
            int done = 0;
            int running = 0;
            for (int w = 0; w < agenda.length(); ++w) {
                done += agenda.get(w)->status().complete() ? 1 : 0;
                running += agenda.get(w)->status().running() ? 1 : 0;
            }
            if (done >= 2 && running >= 1) {
                break;
            }
        }
    }

    std::shared_ptr<type::VornJob> job(int id = kJob) {
        auto lock = sim().lock();
        return util::vornJobFromVnJob(sim().state().findJob(id));
    }

    model::JobHistory history(int id = kJob) {
        auto lock = sim().lock();
        VnHistoryList list;
        const VnHistoryList& all = sim().state().history();
        for (int i = 0; i < all.length(); ++i) {
            if (all.get(i)->jobid() == id) {
                list.push(new VnHistory(*all.get(i)));
            }
        }
        return model::JobHistory(list);
    }

    QString farmLog(int instance, int type = FarmState::kStdout, int id = kJob) {
        auto lock = sim().lock();
        return QString::fromLatin1(sim().state().log(id, instance, type).c_str());
    }

    int logRequests() { return sim().served(kStdoutTag) + sim().served(kStderrTag); }
};

QString header(int job, int instance) {
    const QString rule(40, QLatin1Char('-'));
    return QStringLiteral("%1\n  Job Instance: %2.%3\n%1").arg(rule).arg(job).arg(instance);
}

TEST_F(LogCacheTest, OneTextPerInstanceWithItsHeaderAndFile) {
    struct Case {
        cache::pack::LogType type;
        int farmType;
        const char* suffix;
    };
    for (const Case& c : {Case{cache::pack::Stdout, FarmState::kStdout, "out"},
                          Case{cache::pack::Stderr, FarmState::kStderr, "err"}}) {
        SCOPED_TRACE(c.suffix);
        LogCacheable cache(job(), history(), c.type);
        for (int instance : {0, 1}) {
            const QString log = farmLog(instance, c.farmType);
            const QStringList lines = cache.logText(instance);
            if (log.isEmpty()) {
                EXPECT_TRUE(lines.isEmpty());  // no header for an empty log
                continue;
            }
            EXPECT_EQ(lines.join(QLatin1Char('\n')), header(kJob, instance) + '\n' + log);
            const QString path = cache.instanceFilePath(instance);
            EXPECT_TRUE(path.endsWith(QStringLiteral("/vorn_%1.%2.%3")
                                          .arg(kJob)
                                          .arg(instance)
                                          .arg(QLatin1String(c.suffix))));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(file.readAll()), lines.join(QLatin1Char('\n')));
        }
        EXPECT_TRUE(cache.logText(7).isEmpty());  // an instance the job does not have
    }
    EXPECT_FALSE(farmLog(0).isEmpty());
}

TEST_F(LogCacheTest, WorkItemsAreCutFromTheirStartLineToTheNextRequest) {
    const model::JobHistory h = history();
    LogCacheable cache(job(), h, cache::pack::Stdout);
    int closed = 0;
    int closedBeforeTheEnd = 0;
    int open = 0;
    for (const QString& work : h.workNames()) {
        SCOPED_TRACE(work.toStdString());
        const int instance = h.workRanOnInstanceHistory(work).last();
        ASSERT_GE(instance, 0);
        // What the slice must be, read off the instance's whole log: from
        // the line that starts the work to the first request for more work
        // after it, that line included; to the end of the log only when no
        // request follows (the work still runs).
        const QStringList lines =
            cache.logText(instance).join(QLatin1Char('\n')).split(QLatin1Char('\n'));
        const QString start = QStringLiteral("got work: %1:%2 - running").arg(kJob).arg(work);
        int first = -1;
        for (int i = lines.size() - 1; i >= 0 && first < 0; --i) {
            first = lines.at(i).contains(start) ? i : -1;
        }
        ASSERT_GE(first, 0);
        int last = lines.size() - 1;
        for (int i = first + 1; i < lines.size(); ++i) {
            if (lines.at(i).contains(QLatin1String("requesting work for:"))) {
                last = i;
                break;
            }
        }
        const bool closes = lines.at(last).contains(QLatin1String("requesting work for:"));
        if (closes) {
            EXPECT_TRUE(lines.at(last).endsWith(QStringLiteral("%1.%2").arg(kJob).arg(instance)));
            closedBeforeTheEnd += last < lines.size() - 1 ? 1 : 0;
        }
        (closes ? closed : open) += 1;
        EXPECT_EQ(cache.logText(work, instance), lines.mid(first, last - first + 1));
    }
    // Slices of both kinds were held to their lines, one of them closed
    // with more of the log after it.
    EXPECT_GE(closed, 1);
    EXPECT_GE(closedBeforeTheEnd, 1);
    EXPECT_GE(open, 1);
    // An instance with lines but no slice of that work: one empty line.
    const QString first = h.workNames().first();
    const int ranOn = h.workRanOnInstanceHistory(first).last();
    EXPECT_EQ(cache.logText(first, 1 - ranOn), QStringList{QString()});
    // A work name without logs.
    EXPECT_TRUE(cache.logText(QStringLiteral("no-such-frame"), 0).isEmpty());
}

TEST_F(LogCacheTest, ALaterHistoryCutsTheSlicesFromTheTextsHeldWithoutAFetch) {
    // Made before the job's history was known: no slices yet.
    LogCacheable cache(job(), model::JobHistory(VnHistoryList()), cache::pack::Stdout);
    const model::JobHistory h = history();
    const QString work = h.workNames().first();
    const int instance = h.workRanOnInstanceHistory(work).last();
    ASSERT_GE(instance, 0);
    EXPECT_TRUE(cache.logText(work, instance).isEmpty());
    const int before = logRequests();
    cache.updateJobHistory(h);
    const QStringList slice = cache.logText(work, instance);
    EXPECT_EQ(logRequests(), before + 1);  // the sizes only
    ASSERT_FALSE(slice.isEmpty());
    EXPECT_TRUE(
        slice.first().contains(QStringLiteral("got work: %1:%2 - running").arg(kJob).arg(work)));
    // The same history again changes nothing.
    cache.updateJobHistory(h);
    EXPECT_EQ(cache.logText(work, instance), slice);
    EXPECT_EQ(logRequests(), before + 2);
}

TEST_F(LogCacheTest, FetchesOnlyWhenALogHasGrown) {
    const int before = logRequests();
    LogCacheable cache(job(), history(), cache::pack::Stdout);
    EXPECT_EQ(logRequests(), before + 2);  // the sizes, then the logs
    const QStringList fetched = cache.logText(0);
    EXPECT_EQ(logRequests(), before + 3);  // the sizes only
    // After an update that fetched nothing: the text's single lines, the
    // same text when joined.
    const QStringList again = cache.logText(0);
    EXPECT_GT(again.size(), 2);
    EXPECT_EQ(fetched, again);
    EXPECT_EQ(again.join(QLatin1Char('\n')), header(kJob, 0) + QLatin1Char('\n') + farmLog(0));

    // Dropped from memory, restored from the file without asking the farm
    // for more than the sizes.
    cache.free();
    const int beforeRestore = logRequests();
    EXPECT_EQ(cache.logText(0).join(QLatin1Char('\n')), again.join(QLatin1Char('\n')));
    EXPECT_EQ(logRequests(), beforeRestore + 1);

    // A grown log of either instance fetches every instance again.
    {
        auto lock = sim().lock();
        sim().state().appendLog(kJob, 1, FarmState::kStdout, "late line\n");
    }
    const int beforeGrowth = logRequests();
    const QStringList grown = cache.logText(1);
    EXPECT_EQ(logRequests(), beforeGrowth + 2);
    ASSERT_EQ(grown.size(), 2);
    EXPECT_TRUE(grown[1].endsWith(QLatin1String("late line\n")));
    // setDirty fetches again even without growth.
    cache.setDirty();
    const int beforeDirty = logRequests();
    cache.logText(0);
    EXPECT_EQ(logRequests(), beforeDirty + 2);
}

TEST_F(LogCacheTest, JobWithoutWorkItemsOrLogs) {
    // A new job: instances that never ran, empty logs.
    int fresh = 0;
    {
        auto lock = sim().lock();
        fresh = sim().state().addJob(new VnJob());
    }
    std::shared_ptr<type::VornJob> record = job(fresh);
    LogCacheable empty(record, history(fresh), cache::pack::Stdout);
    EXPECT_TRUE(empty.logText(0).isEmpty());

    // Without work items no work is cut out.
    std::shared_ptr<type::VornJob> noWork = job();
    noWork->todo = 0;
    const model::JobHistory h = history();
    LogCacheable cache(noWork, h, cache::pack::Stdout);
    ASSERT_FALSE(h.workNames().isEmpty());
    EXPECT_TRUE(cache.logText(h.workNames().first(), 0).isEmpty());
    EXPECT_FALSE(cache.logText(0).isEmpty());
}

// A zero byte is shown as U+FFFD and the log goes on after it: it ended
// the text, hiding the rest of the log.
TEST(LogDecoding, Utf8WhereValidLatin1ElseAndZeroBytesReplaced) {
    const struct {
        const char* what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"UTF-8", QByteArray("caf\xc3\xa9 \xe2\x86\x92 \xe2\x9c\x93\n"),
         QStringLiteral("caf\u00e9 \u2192 \u2713\n")},
        {"Latin-1", QByteArray("caf\xe9\n"), QStringLiteral("caf\u00e9\n")},
        {"each line as what it is", QByteArray("caf\xc3\xa9\ncaf\xe9\n\xe2\x9c\x93"),
         QStringLiteral("caf\u00e9\ncaf\u00e9\n\u2713")},
        {"a character cut at the end", QByteArray("ok \xe2\x9c"),
         QStringLiteral("ok \u00e2\u009c")},
        {"a zero byte stands as U+FFFD", QByteArray("before\0after\nend\n", 17),
         QStringLiteral("before\ufffdafter\nend\n")},
        {"zero bytes in a Latin-1 line", QByteArray("caf\xe9\0\n\0ok", 9),
         QStringLiteral("caf\u00e9\ufffd\n\ufffdok")},
        {"nothing", QByteArray(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LogCacheable::decodeLog(c.bytes.constData(), c.bytes.size()), c.text);
    }
}

TEST_F(LogCacheTest, NoticesTellAnEmptyOrCutLog) {
    int fresh = 0;
    {
        auto lock = sim().lock();
        fresh = sim().state().addJob(new VnJob());
        std::string filler;
        for (int i = 0; filler.size() < 100 * 1024; ++i) {
            filler += "line " + std::to_string(i) + "\n";
        }
        sim().state().appendLog(kJob, 1, FarmState::kStdout, filler + "last\n");
    }
    LogCacheable none(job(fresh), history(fresh), cache::pack::Stdout);
    EXPECT_TRUE(none.logText(0).isEmpty());
    EXPECT_EQ(none.notice(0), QStringLiteral("no log yet"));

    VnConnection::defaultMaxlength(32 * 1024);
    LogCacheable cut(job(), history(), cache::pack::Stdout);
    const QStringList lines = cut.logText(1);
    const QString notice0 = cut.notice(0);
    const QString notice1 = cut.notice(1);
    VnConnection::defaultMaxlength(0);
    EXPECT_EQ(LogCacheable::shownLogBytes(), qint64(64) << 20);
    EXPECT_EQ(notice1, QStringLiteral("log larger than 16 KB: showing the last 16 KB"));
    EXPECT_TRUE(notice0.isEmpty()) << notice0.toStdString();  // whole
    const QString text = lines.join(QLatin1Char('\n'));
    ASSERT_TRUE(text.startsWith(header(kJob, 1) + QLatin1Char('\n')))
        << text.left(200).toStdString();
    const QString data = text.mid(header(kJob, 1).size() + 1);
    EXPECT_TRUE(data.endsWith(QLatin1String("\nlast\n")));
    EXPECT_TRUE(data.startsWith(QLatin1String("line ")));  // a whole line first
    EXPECT_LE(data.size(), 16 * 1024);
    EXPECT_GT(data.size(), 15 * 1024);

    // A farm that stops answering: the text held stays, and says so.
    sim().handle(
        kStdoutTag,
        [](FarmSim& farm, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
            farm.errorReply(reply, "no logs today");
        },
        FarmSimPeer::kSupervisor);
    EXPECT_EQ(cut.logText(1).join(QLatin1Char('\n')), text);
    EXPECT_TRUE(cut.notice(1).startsWith(QLatin1String("could not fetch the log (")))
        << cut.notice(1).toStdString();
    EXPECT_TRUE(cut.notice(1).endsWith(QLatin1String("): showing it as fetched before")));
    sim().handle(kStdoutTag, FarmSimRegistry::find(kStdoutTag, FarmSimPeer::kSupervisor),
                 FarmSimPeer::kSupervisor);
    cut.logText(1);
    EXPECT_EQ(cut.notice(1), notice1);  // answered again
}

// A log that the farm now holds shorter (an instance that started over, a
// log cut to its newest part, a log taken away) is fetched again: only a
// larger one was, and the cache went on showing the text it held, for good.
TEST_F(LogCacheTest, ALogThatGotShorterIsFetchedAgain) {
    LogCacheable cache(job(), history(), cache::pack::Stdout);
    const QString before = cache.logText(1).join(QLatin1Char('\n'));
    ASSERT_TRUE(before.contains(farmLog(1))) << before.left(200).toStdString();
    ASSERT_GT(farmLog(1).size(), 20);
    const struct {
        const char* what;
        std::string log;
    } cases[] = {{"started over", "started over\n"}, {"taken away", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto lock = sim().lock();
            sim().state().clearLog(kJob, 1, FarmState::kStdout);
            if (!c.log.empty()) {
                sim().state().appendLog(kJob, 1, FarmState::kStdout, c.log);
            }
        }
        const QStringList lines = cache.logText(1);
        if (c.log.empty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').left(200).toStdString();
            EXPECT_EQ(cache.notice(1), QStringLiteral("no log yet"));
        } else {
            EXPECT_EQ(lines.join(QLatin1Char('\n')),
                      header(kJob, 1) + '\n' + QString::fromStdString(c.log));
        }
        cache.free();  // the lines read back from what the cache keeps
        EXPECT_EQ(cache.logText(1).join(QLatin1Char('\n')), lines.join(QLatin1Char('\n')));
    }
}

TEST_F(LogCacheTest, NullJobIsRefused) {
    EXPECT_THROW(LogCacheable(nullptr, history(), cache::pack::Stdout),
                 exception::AssertionFailureError);
    EXPECT_EQ(LogCacheable::logCacheName(), QStringLiteral("JOB_LOG_CACHE"));
}

}  // namespace
