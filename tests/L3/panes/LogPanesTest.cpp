// The Job History tab and the Stdout Log and Stderr Log panes on widgets of
// their own, against the simulated farm: an instance's history and logs
// fill them, a frame's slice is read with the history fetched last, a newer
// request drops the answer of the one before, and panes that are gone get
// nothing of an answer that comes late.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "WindowTestSupport.h"
#include "cache/CacheManager.h"
#include "cache/pack/LogCacheable.h"
#include "core/VnConnection.h"
#include "farm/CachedFarmQueries.h"
#include "farm/FarmRecordConversion.h"
#include "farmsim/FarmSimRegistry.h"
#include "model/VnJob.h"
#include "ui/panes/JobHistoryPane.h"
#include "ui/panes/LogPanes.h"
#include "ui/panes/PaneVisibility.h"
#include "ui/util/JobLogCache.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui/widget/viewers/FixedWidthText.h"

namespace {

using vntest::spinFor;
using vntest::spinUntil;

// The supervisor's answers to a job's history and to its stdout log.
constexpr int kHistoryTag = 103;
constexpr int kStdoutTag = 104;

// A gate in front of the farm's answers of the tags installed: while a tag
// is held, each of its requests is counted and waits (at most 10 s) before
// the farm's own handler answers it; each answer given is counted too. Only
// the tags held wait: a late request of a tag released before (a pane gone
// meanwhile still asks again) is answered at once and keeps no other
// request waiting behind it.
struct AnswerGate {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<int> held;
    std::map<int, int> arrived;
    std::map<int, int> answered;
};
AnswerGate& answerGate() {
    static AnswerGate gate;
    return gate;
}

template <int Tag>
void gatedAnswer(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    AnswerGate& gate = answerGate();
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ++gate.arrived[Tag];
        gate.changed.notify_all();
        gate.changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return gate.held.count(Tag) == 0; });
    }
    FarmSimRegistry::find(Tag, FarmSimPeer::kSupervisor)(sim, request, reply, peer);
    std::lock_guard<std::mutex> lock(gate.mutex);
    ++gate.answered[Tag];
}

class LogPanesTest : public WindowFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 12;
        o.state.instances = 2;
        o.state.workItems = 6;
        o.state.workSeconds = 60;
        o.state.logLimitBytes = 64 << 20;  // a log of millions of lines kept whole
    }

    void SetUp() override {
        WindowFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ::util::resetQueryCachesForTesting();
        // Log caches of an earlier test's farm (one process runs them all
        // outside ctest) are not this farm's.
        try {
            cache::CacheManager::clear(cache::pack::LogCacheable::logCacheName());
        } catch (const std::exception&) {
            // no log cache made yet
        }
        {
            std::lock_guard<std::mutex> lock(answerGate().mutex);
            answerGate().held.clear();
            answerGate().arrived.clear();
            answerGate().answered.clear();
        }
        // Let the farm run a while: instances with logs and history.
        {
            auto lock = sim().lock();
            for (int i = 0; i < 12; ++i) {
                sim().tick(20);
            }
            for (int id = 1000; id < 1012; ++id) {
                if (!sim().state().log(id, 0, FarmState::kStdout).empty()) {
                    ran_.push_back(id);
                }
            }
        }
        ASSERT_GE(ran_.size(), 2u);
        // The panes on screen: requests of hidden panes wait for them.
        host_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host_.get());
        history_ = new ui::widget::FixedWidthText;
        stdout_ = new ui::widget::BookmarkText;
        stderr_ = new ui::widget::BookmarkText;
        for (QWidget* w : std::initializer_list<QWidget*>{history_, stdout_, stderr_}) {
            layout->addWidget(w);
        }
        host_->resize(900, 900);
        host_->show();
        ASSERT_TRUE(spinUntil([&] {
            return ui::panes::shownOnScreen(stdout_) && ui::panes::shownOnScreen(stderr_);
        }));
        historyPane_ = std::make_unique<ui::panes::JobHistoryPane>(history_);
        logPanes_ = std::make_unique<ui::panes::LogPanes>(
            ui::panes::LogPanes::Widgets{stdout_, stderr_}, historyPane_.get());
    }

    void TearDown() override {
        release();
        logPanes_.reset();
        historyPane_.reset();
        host_.reset();
        // Nothing of this test's farm runs into the next one.
        spinUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 15000);
        WindowFarmTest::TearDown();
    }

    // From now on the farm's answers of the tag wait for release().
    template <int Tag>
    void hold() {
        {
            std::lock_guard<std::mutex> lock(answerGate().mutex);
            answerGate().held.insert(Tag);
        }
        sim().handle(Tag, gatedAnswer<Tag>, FarmSimPeer::kSupervisor);
    }
    void release() {
        std::lock_guard<std::mutex> lock(answerGate().mutex);
        answerGate().held.clear();
        answerGate().changed.notify_all();
    }
    int arrived(int tag) {
        std::lock_guard<std::mutex> lock(answerGate().mutex);
        return answerGate().arrived[tag];
    }
    int answered(int tag) {
        std::lock_guard<std::mutex> lock(answerGate().mutex);
        return answerGate().answered[tag];
    }

    std::shared_ptr<type::VornJob> farmJob(int id) {
        auto lock = sim().lock();
        return ::util::vornJobFromVnJob(sim().state().findJob(id));
    }
    QString farmLog(int id, int sub, int type) {
        auto lock = sim().lock();
        return QString::fromLatin1(sim().state().log(id, sub, type).c_str());
    }
    static std::shared_ptr<model::InstanceItem> instance(int job, int sub) {
        return std::make_shared<model::InstanceItem>(QList<QVariant>{job, sub}, job, nullptr);
    }

    QString historyText() const { return history_->textView()->toPlainText(); }
    QString stdoutText() const { return stdout_->document()->toPlainText(); }
    QString stderrText() const { return stderr_->document()->toPlainText(); }
    bool settled() const { return !stdout_->busy() && !stderr_->busy(); }
    static QString historyOf(int id) { return QStringLiteral("]  %1").arg(id); }
    static QString logHeader(int id, int sub) {
        return QStringLiteral("Job Instance: %1.%2").arg(id).arg(sub);
    }

    std::vector<int> ran_;
    std::unique_ptr<QWidget> host_;
    ui::widget::FixedWidthText* history_ = nullptr;
    ui::widget::BookmarkText* stdout_ = nullptr;
    ui::widget::BookmarkText* stderr_ = nullptr;
    std::unique_ptr<ui::panes::JobHistoryPane> historyPane_;
    std::unique_ptr<ui::panes::LogPanes> logPanes_;
};

TEST_F(LogPanesTest, AnInstanceFillsItsHistoryAndLogsAndAFrameIsReadWithThatHistory) {
    const int id = ran_[0];
    auto job = farmJob(id);
    QSignalSpy historyShown(historyPane_.get(), &ui::panes::JobHistoryPane::historyShown);
    historyPane_->fill(job);
    ASSERT_TRUE(spinUntil([&] { return historyShown.count() == 1; }, 15000));
    int owner = -1;
    const model::JobHistory history = historyPane_->historyCopy(&owner);
    EXPECT_EQ(owner, id);
    EXPECT_EQ(historyText(), history.jobHistory().join('\n'));
    EXPECT_EQ(historyShown.first().first().toString(), historyText());
    EXPECT_TRUE(historyText().contains(historyOf(id)));
    EXPECT_TRUE(historyPane_->historyFor(id + 1).jobHistory().isEmpty());

    // The instance's own lines of that history, nothing asked of the farm.
    const int asked = sim().served(kHistoryTag);
    historyPane_->fillInstance(instance(id, 0));
    EXPECT_EQ(historyText(), history.instanceHistory(0).join('\n'));
    EXPECT_FALSE(historyText().isEmpty());
    EXPECT_EQ(sim().served(kHistoryTag), asked);

    // Its logs, one pane each, and what the panes show is recorded.
    QSignalSpy stdoutRead(logPanes_.get(), &ui::panes::LogPanes::stdoutLinesRead);
    QSignalSpy stderrRead(logPanes_.get(), &ui::panes::LogPanes::stderrLinesRead);
    auto sub = instance(id, 0);
    logPanes_->show(job, sub, cache::pack::Stdout);
    logPanes_->show(job, sub, cache::pack::Stderr);
    ASSERT_TRUE(spinUntil(
        [&] { return stdoutRead.count() == 1 && stderrRead.count() == 1 && settled(); }, 15000));
    EXPECT_TRUE(stdoutText().contains(logHeader(id, 0))) << stdoutText().left(200).toStdString();
    EXPECT_EQ(stderrText().contains(logHeader(id, 0)),
              !farmLog(id, 0, FarmState::kStderr).isEmpty())
        << stderrText().left(200).toStdString();
    EXPECT_TRUE(stdoutText().contains(QStringLiteral("got work: %1:").arg(id)));
    EXPECT_EQ(logPanes_->originJob(), job);
    EXPECT_EQ(logPanes_->originInstance(), sub);
    EXPECT_FALSE(logPanes_->originFrame());

    // A frame the instance ran: its slice only, found through the history.
    QString workName;
    for (const QString& name : history.workNames()) {
        if (history.workRanOnInstanceHistory(name).last() >= 0) {
            workName = name;
            break;
        }
    }
    ASSERT_FALSE(workName.isEmpty());
    auto frame = std::make_shared<model::FrameItem>(QList<QVariant>{workName}, workName, QString(),
                                                    id, nullptr);
    logPanes_->show(job, frame, cache::pack::Stdout);
    const QString start = QStringLiteral("got work: %1:%2 - running").arg(id).arg(workName);
    ASSERT_TRUE(spinUntil(
        [&] {
            return stdoutText().contains(start) && !stdoutText().contains(logHeader(id, 0)) &&
                   settled();
        },
        15000))
        << stdoutText().left(200).toStdString();
    EXPECT_EQ(logPanes_->originFrame(), frame);
    EXPECT_FALSE(logPanes_->originInstance());
    EXPECT_EQ(stdoutRead.count(), 1);  // a frame's slice is told by no signal
}

// The history is read as a job is chosen; its frames run on. A frame that
// started after that read is shown with its own log, found in the farm's
// history as it is now.
TEST_F(LogPanesTest, AFrameThatRanAfterTheHistoryWasReadShowsItsLog) {
    int id = -1;
    {
        auto lock = sim().lock();
        auto* fresh = new VnJob();
        fresh->name(VnString("chosen before it ran"));
        fresh->priority(0);
        id = sim().state().addJob(fresh);
    }
    auto job = farmJob(id);
    QSignalSpy historyShown(historyPane_.get(), &ui::panes::JobHistoryPane::historyShown);
    historyPane_->fill(job);
    ASSERT_TRUE(spinUntil([&] { return historyShown.count() == 1; }, 15000));

    // The farm runs on until the job's first instance has begun a frame.
    const QRegularExpression began(QStringLiteral("got work: %1:(\\S+) - running").arg(id));
    QString workName;
    for (int i = 0; i < 30 && workName.isEmpty(); ++i) {
        {
            auto lock = sim().lock();
            sim().tick(20);
        }
        workName = began.match(farmLog(id, 0, FarmState::kStdout)).captured(1);
    }
    ASSERT_FALSE(workName.isEmpty()) << "the farm ran none of the job's frames";
    EXPECT_LT(historyPane_->historyFor(id).workRanOnInstanceHistory(workName).last(), 0)
        << "the history held already names the frame";

    auto frame = std::make_shared<model::FrameItem>(QList<QVariant>{workName}, workName, QString(),
                                                    id, nullptr);
    logPanes_->show(job, frame, cache::pack::Stdout);
    const QString start = QStringLiteral("got work: %1:%2 - running").arg(id).arg(workName);
    EXPECT_TRUE(spinUntil([&] { return stdoutText().contains(start) && settled(); }, 15000))
        << stdoutText().left(200).toStdString();
    EXPECT_FALSE(stdoutText().contains("no log yet")) << stdoutText().left(200).toStdString();
}

TEST_F(LogPanesTest, ANewerRequestDropsTheAnswerOfTheOneBefore) {
    const int older = ran_[0];
    const int newer = ran_[1];
    auto olderJob = farmJob(older);
    auto newerJob = farmJob(newer);
    // The history and the stdout log: the farm holds the older job's answer
    // until the newer job has been asked for.
    struct Case {
        const char* pane;
        int tag;
        std::function<void(const std::shared_ptr<type::VornJob>&)> request;
        std::function<bool(int)> shows;
        std::function<bool()> empty;
        QObject* sender;
        QMetaMethod told;
    };
    const std::vector<Case> cases{
        {"history", kHistoryTag,
         [&](const std::shared_ptr<type::VornJob>& job) { historyPane_->fill(job); },
         [&](int id) { return historyText().contains(historyOf(id)); },
         [&] { return historyText().isEmpty(); }, historyPane_.get(),
         QMetaMethod::fromSignal(&ui::panes::JobHistoryPane::historyShown)},
        {"stdout", kStdoutTag,
         [&](const std::shared_ptr<type::VornJob>& job) {
             logPanes_->show(job, std::shared_ptr<model::InstanceItem>(), cache::pack::Stdout);
         },
         [&](int id) { return stdoutText().contains(logHeader(id, 0)) && settled(); },
         [&] { return stdoutText().isEmpty(); }, logPanes_.get(),
         QMetaMethod::fromSignal(&ui::panes::LogPanes::stdoutLinesRead)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        QSignalSpy told(c.sender, c.told);
        if (c.tag == kHistoryTag) {
            hold<kHistoryTag>();
        } else {
            hold<kStdoutTag>();
        }
        const int before = arrived(c.tag);
        c.request(olderJob);
        ASSERT_TRUE(spinUntil([&] { return arrived(c.tag) == before + 1; }, 15000));
        c.request(newerJob);
        release();
        ASSERT_TRUE(spinUntil([&] { return c.shows(newer); }, 15000));
        // The older answer came first (the farm answered it first) and never
        // showed: the pane was told once, of the newer job.
        EXPECT_GE(answered(c.tag), before + 2);
        spinFor(50);
        EXPECT_EQ(told.count(), 1);
        EXPECT_FALSE(c.shows(older));
    }
    EXPECT_EQ(historyPane_->historyCopy().jobHistory(),
              historyPane_->historyFor(newer).jobHistory());
    EXPECT_TRUE(historyPane_->historyFor(older).jobHistory().isEmpty());
    EXPECT_EQ(logPanes_->originJob(), newerJob);
}

TEST_F(LogPanesTest, PanesThatAreGoneGetNothingOfALateAnswer) {
    const int id = ran_[0];
    auto job = farmJob(id);
    // One answer held at a time: the farm answers one request after the
    // other, and the client waits for its answer only so long.
    const auto lateAnswerTo = [&](int tag, const std::function<void()>& request,
                                  const std::function<void()>& drop) {
        const int before = answered(tag);
        request();
        ASSERT_TRUE(spinUntil([&] { return arrived(tag) == 1; }, 15000));
        drop();
        release();
        ASSERT_TRUE(spinUntil([&] { return answered(tag) > before; }, 15000)) << tag;
    };
    hold<kStdoutTag>();
    lateAnswerTo(
        kStdoutTag,
        [&] { logPanes_->show(job, std::shared_ptr<model::InstanceItem>(), cache::pack::Stdout); },
        [&] { logPanes_.reset(); });
    hold<kHistoryTag>();
    lateAnswerTo(
        kHistoryTag, [&] { historyPane_->fill(job); }, [&] { historyPane_.reset(); });
    ASSERT_TRUE(
        spinUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 15000));
    spinFor(100);  // the queued deliveries, had they been made
    EXPECT_TRUE(historyText().isEmpty()) << historyText().left(200).toStdString();
    EXPECT_TRUE(stdoutText().isEmpty()) << stdoutText().left(200).toStdString();
}

// What the panes show of logs that cannot be shown whole or as they are:
// a log larger than one reply of the client brings shows its last part and
// says so, a job without a log says that it has none yet, and UTF-8 text
// shows as written (other bytes as Latin-1), and a farm that refuses the
// log is told.
TEST_F(LogPanesTest, LogsThatCannotBeShownWholeOrAsTheyAreSayWhy) {
    int fresh = 0;
    {
        auto lock = sim().lock();
        fresh = sim().state().addJob(new VnJob());
        std::string filler;
        for (int i = 0; filler.size() < 200 * 1024; ++i) {
            filler += "filler line " + std::to_string(i) + " of a long log\n";
        }
        sim().state().appendLog(ran_[0], 0, FarmState::kStdout, filler + "the last line\n");
        sim().state().appendLog(ran_[1], 0, FarmState::kStdout,
                                "caf\xc3\xa9 \xe2\x86\x92 \xe2\x9c\x93\nold caf\xe9 here\n");
    }
    struct Case {
        const char* what;
        int job;
        int replyLimit;  // of the client, bytes; 0: its default
        bool refused;    // the farm answers every log request with an error
        QStringList shown;
        QStringList notShown;
    };
    const Case cases[] = {
        {"a log larger than a reply",
         ran_[0],
         64 * 1024,
         false,
         {QStringLiteral("[log larger than 32 KB: showing the last 32 KB]"),
          QStringLiteral("the last line"), logHeader(ran_[0], 0)},
         {QStringLiteral("filler line 0 of"), QStringLiteral("got work: %1:").arg(ran_[0])}},
        {"a job without a log", fresh, 0, false, {QStringLiteral("[no log yet]")}, {}},
        {"a farm that cannot give the log",
         ran_[1],
         0,
         true,
         {QStringLiteral("[could not fetch the log: ")},
         {logHeader(ran_[1], 0)}},
        {"UTF-8 and Latin-1 lines",
         ran_[1],
         0,
         false,
         {QStringLiteral("caf\u00e9 \u2192 \u2713"), QStringLiteral("old caf\u00e9 here")},
         {QStringLiteral("\u00c3")}},
    };
    // All the rows shown, not only those the document holds.
    const auto shown = [&] { return stdout_->shownText(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refused) {
            sim().handle(
                kStdoutTag,
                [](FarmSim& farm, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
                    farm.errorReply(reply, "the log store is unavailable");
                },
                FarmSimPeer::kSupervisor);
        }
        VnConnection::defaultMaxlength(c.replyLimit);
        logPanes_->show(farmJob(c.job), instance(c.job, 0), cache::pack::Stdout);
        const bool shows = spinUntil(
            [&] {
                for (const QString& text : c.shown) {
                    if (!shown().contains(text)) {
                        return false;
                    }
                }
                return settled();
            },
            15000);
        VnConnection::defaultMaxlength(0);
        if (c.refused) {
            sim().handle(kStdoutTag, FarmSimRegistry::find(kStdoutTag, FarmSimPeer::kSupervisor),
                         FarmSimPeer::kSupervisor);
        }
        EXPECT_TRUE(shows) << shown().left(300).toStdString() << "..."
                           << shown().right(300).toStdString();
        for (const QString& text : c.notShown) {
            EXPECT_FALSE(shown().contains(text)) << text.toStdString();
        }
    }
}

// A farm that gives no history fails the window's check: on record at
// FATAL with the job's id, and the pane and the history fetched before stay.
TEST_F(LogPanesTest, AHistoryTheFarmDoesNotGiveIsOnRecordAtFatalAndChangesNothing) {
    const int shownId = ran_[0];
    const int failedId = ran_[1];
    QSignalSpy historyShown(historyPane_.get(), &ui::panes::JobHistoryPane::historyShown);
    historyPane_->fill(farmJob(shownId));
    ASSERT_TRUE(spinUntil([&] { return historyShown.count() == 1; }, 15000));
    const QString before = historyText();
    ASSERT_TRUE(before.contains(historyOf(shownId)));

    const auto fatal = vntest::recorderFor(QStringLiteral("FATAL"));
    fatal->clear();
    sim().handle(
        kHistoryTag,
        [](FarmSim& farm, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
            farm.errorReply(reply, "no history today");
        },
        FarmSimPeer::kSupervisor);
    const QString check = QStringLiteral("Invalid history for job %1").arg(failedId);
    const auto recorded = [&] {
        for (const vntest::LogRecord& r : fatal->records()) {
            if (r.message.contains(check)) {
                return true;
            }
        }
        return false;
    };
    historyPane_->fill(failedId);
    const bool onRecord = spinUntil(recorded, 15000);
    sim().handle(kHistoryTag, FarmSimRegistry::find(kHistoryTag, FarmSimPeer::kSupervisor),
                 FarmSimPeer::kSupervisor);
    ASSERT_TRUE(onRecord) << fatal->messages().join('\n').toStdString();
    for (const vntest::LogRecord& r : fatal->records()) {
        EXPECT_EQ(r.file, QStringLiteral("src/L3/ui/vornUIMainWindow"));
    }
    spinFor(100);
    EXPECT_EQ(historyShown.count(), 1);
    EXPECT_EQ(historyText(), before);
    int owner = -1;
    historyPane_->historyCopy(&owner);
    EXPECT_EQ(owner, shownId);
}

// A job's log-cache entry per log type, found again by every later request
// under the names the cache manager lists.
TEST_F(LogPanesTest, AJobHasOneLogCacheEntryPerLogType) {
    const auto job = farmJob(ran_[0]);
    const model::JobHistory history{VnHistoryList()};
    const auto stderrEntry = ui::util::getJobLogCache(job, history, cache::pack::Stderr);
    const auto again = ui::util::getJobLogCache(farmJob(ran_[0]), history, cache::pack::Stderr);
    const auto stdoutEntry = ui::util::getJobLogCache(job, history, cache::pack::Stdout);
    ASSERT_TRUE(stderrEntry && stdoutEntry);
    EXPECT_EQ(stderrEntry, again);
    EXPECT_NE(stderrEntry, stdoutEntry);
    const QString category = cache::pack::LogCacheable::logCacheName();
    EXPECT_EQ(category, QStringLiteral("JOB_LOG_CACHE"));
    EXPECT_EQ(cache::CacheManager::cacheAs<cache::pack::LogCacheable>(
                  category, QStringLiteral("%1-stderr").arg(ran_[0])),
              stderrEntry);
    EXPECT_EQ(cache::CacheManager::cacheAs<cache::pack::LogCacheable>(
                  category, QStringLiteral("%1-stdout").arg(ran_[0])),
              stdoutEntry);
}

}  // namespace

// A log of 2 million short lines (about 17 MB) is held in a few times its
// size: its text once, shared by the cache and the pane, and four bytes a
// line. Held as lines, each a string of its own in the cache and again in
// the pane, it took about 13 times its size at its first showing and grew
// with every refresh.
TEST_F(LogPanesTest, ALogOfMillionsOfLinesIsHeldInAFewTimesItsSize) {
    constexpr int kLines = 2000000;
    std::string log;
    log.reserve(size_t(kLines) * 10);
    for (int i = 0; i < kLines; ++i) {
        log += "r" + std::to_string(i) + "\n";
    }
    const double bytes = double(log.size());
    {
        auto lock = sim().lock();
        sim().state().appendLog(ran_[0], 0, FarmState::kStdout, log);
    }
    // What the process's allocator holds in use (every arena and the large
    // blocks), once the deletions the event loop would make are made.
    const auto inUse = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks + info.hblkhd);
    };
    const int rows = [&] {
        auto lock = sim().lock();
        const std::string farmLog = sim().state().log(ran_[0], 0, FarmState::kStdout);
        return int(std::count(farmLog.begin(), farmLog.end(), '\n'));
    }() + 4;  // the header's three lines, and the empty one after the last line break
    const double before = inUse();
    logPanes_->show(farmJob(ran_[0]), instance(ran_[0], 0), cache::pack::Stdout);
    ASSERT_TRUE(spinUntil([&] { return stdout_->rowCount() == rows && settled(); }, 60000))
        << stdout_->rowCount() << " of " << rows;
    const double shown = inUse() - before;
    const double held = double(stdout_->lines().bytes() + stdout_->bytesBesideText());
    std::printf("FIGURE log %.1f MB, %d lines: %.1f MB in use (%.2f times), the pane's %.1f MB\n",
                bytes / 1e6, rows, shown / 1e6, shown / bytes, held / 1e6);
    EXPECT_LE(shown, 4 * bytes);
    EXPECT_LE(held, 3 * bytes);
    // Grown by a line and read again: the text fetched anew takes the place
    // of the one before, and the pane keeps the starts it found.
    {
        auto lock = sim().lock();
        sim().state().appendLog(ran_[0], 0, FarmState::kStdout, "one more\n");
    }
    const double grown = inUse();  // the farm's own copy grew too
    logPanes_->refresh(cache::pack::Stdout);
    ASSERT_TRUE(spinUntil([&] { return stdout_->rowCount() == rows + 1 && settled(); }, 60000));
    const double refreshed = inUse() - grown;
    std::printf("FIGURE refreshed: %.1f MB more in use\n", refreshed / 1e6);
    EXPECT_LE(refreshed, 0.25 * bytes);
    EXPECT_EQ(stdout_->lines().line(rows - 1), QStringLiteral("one more"));
    // Both texts were compared and split on the pool, not on the window's
    // thread.
    EXPECT_EQ(stdout_->textsWorkedOut(), 0);
}
