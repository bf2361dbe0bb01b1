// The change-feed client against the simulated farm's proxy over loopback
// sockets: order, catch-up, gaps given up, restarts, reconnection, stop,
// destruction, and frames from a hostile peer.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QDataStream>
#include <QIODevice>
#include <QTimer>
#include <cstdio>
#include <random>

#include "FeedTestSupport.h"
#include "RecordingLogger.h"
#include "proxy/FeedFrames.h"
#include "type/StreamSupport.h"
#include "type/VornJob.h"

namespace {

using vntest::FeedFixture;
using vntest::spinFor;
using vntest::spinUntil;

class ProxyClientTest : public FeedFixture {};

QList<int> range(int from, int to) {
    QList<int> r;
    for (int i = from; i <= to; ++i) {
        r << i;
    }
    return r;
}

TEST_F(ProxyClientTest, DeliversFarmRowsInSerialOrder) {
    auto& client = connectClient();
    EXPECT_EQ(recorder().signalNames(), QStringList{"connected"});

    proxy().publish(proxy().jobsMessage({1000, 1001}));
    proxy().publish(proxy().workersMessage({QStringLiteral("render01")}));
    // Two workers whose names differ only in letter case stay two rows.
    type::NetworkMessage twins = proxy().workersMessage({QStringLiteral("render02")});
    type::VornItemData copy = twins.updates.first();
    twins.removedIds << QStringLiteral("Render02");
    twins.updates.insert(QStringLiteral("Render02"), copy);
    proxy().publish(twins);
    publishTag(1005);

    // The four messages come in one batch or several, each change once.
    ASSERT_TRUE(spinUntil([&] { return client.lastDeliveredSerial() == 4u; }));
    ASSERT_TRUE(spinUntil([&] { return recorder().removedIds() == QList<int>{1005}; }));
    const type::VornItemModelData jobs = recorder().rowsOf("jobsUpdated");
    EXPECT_EQ(jobs.keys(), (QVariantList{1000, 1001}));
    {
        auto lock = sim().lock();
        const type::VornItemData& row = jobs.value(1001);
        EXPECT_EQ(row.kind, type::VornItemData::kJob);
        EXPECT_EQ(row.values.value(0).toInt(), 1001);
        EXPECT_EQ(row.values.value(3).toString(),
                  QString::fromUtf8(sim().state().findJob(1001)->name().value()));
        ASSERT_TRUE(row.element && row.element->asJob());
        EXPECT_EQ(row.element->asJob()->id, 1001);
    }
    EXPECT_EQ(recorder().rowsOf("workersUpdated").keys(),
              (QVariantList{QStringLiteral("Render02"), QStringLiteral("render01"),
                            QStringLiteral("render02")}));
    // A batch makes at most one event of each kind, after the job rows.
    const QStringList names = recorder().signalNames();
    EXPECT_LE(names.count("workersUpdated"), 2);
    EXPECT_LT(names.indexOf("jobsUpdated"), names.indexOf("workersUpdated"));
    EXPECT_EQ(client.statistics().messagesDelivered, 4);
    EXPECT_EQ(proxy().catchUpRequests(), 0);
}

// On a big farm one look changes thousands of jobs: the history keeps what
// its bound of rows allows, the newest message always.
TEST_F(ProxyClientTest, TheCatchUpHistoryIsBoundedByTheRowsItCarries) {
    proxy().limitHistory(100, 5);
    for (int i = 0; i < 3; ++i) {
        proxy().publish(proxy().jobsMessage({1000, 1001}));
    }
    EXPECT_EQ(proxy().historyMessages(), 2);
    EXPECT_EQ(proxy().historyRows(), 4);
    publishTag(1005);  // a removal carries no rows
    EXPECT_EQ(proxy().historyMessages(), 3);
    proxy().publish(proxy().jobsMessage({1000, 1001, 1002, 1003, 1006, 1007}));
    EXPECT_EQ(proxy().historyMessages(), 1);
    EXPECT_EQ(proxy().historyRows(), 6);
    proxy().limitHistory(2, 100);
    for (int i = 0; i < 4; ++i) {
        publishTag(1005);
    }
    EXPECT_EQ(proxy().historyMessages(), 2);
    EXPECT_EQ(proxy().historyRows(), 0);
}

// A farm that changes steadily fills the catch-up history: what it keeps
// costs memory in proportion to its byte bound, not to the rows it may
// hold (a job row with its work items, held as records, took several
// kilobytes: the 50,000 rows of a big farm were hundreds of megabytes).
TEST_F(ProxyClientTest, AFullCatchUpHistoryCostsWhatItsByteBoundAllows) {
    QList<int> ids;
    {
        auto lock = sim().lock();
        for (int i = 0; i < sim().state().jobs().length(); ++i) {
            VnJob* job = sim().state().jobs().get(i);
            sim().state().agenda(*job);  // the rows carry the work items
            ids << job->id();
        }
    }
    const auto heapInUse = [] { return static_cast<qint64>(::mallinfo2().uordblks); };
    const qint64 before = heapInUse();
    // Past the default bound of rows: the history is as full as it gets.
    const int messages = 60000 / ids.size() + 1;
    for (int i = 0; i < messages; ++i) {
        proxy().publish(proxy().jobsMessage(ids));
    }
    const qint64 grown = heapInUse() - before;
    std::printf("FIGURE catch-up history rows=%lld messages=%d heap_grown_mb=%.1f\n",
                static_cast<long long>(proxy().historyRows()), proxy().historyMessages(),
                grown / 1048576.0);
    EXPECT_LT(grown, qint64(48) << 20) << "rows kept: " << proxy().historyRows();
    EXPECT_LE(proxy().historyBytes(), qint64(32) << 20);
    EXPECT_GT(proxy().historyBytes(), qint64(31) << 20) << "as full as the bound allows";
}

TEST_F(ProxyClientTest, TheCatchUpHistoryIsBoundedByTheBytesOfItsFrames) {
    const QByteArray one = proxy::frames::encodeFrame(proxy().jobsMessage({1000, 1001}));
    proxy().limitHistory(100, 1000, one.size() * 2);
    for (int i = 0; i < 3; ++i) {
        proxy().publish(proxy().jobsMessage({1000, 1001}));
    }
    EXPECT_EQ(proxy().historyMessages(), 2);
    EXPECT_EQ(proxy().historyRows(), 4);
    EXPECT_LE(proxy().historyBytes(), one.size() * 2);
    // A message larger than the bound is kept alone: the newest stays.
    proxy().publish(proxy().jobsMessage({1000, 1001, 1002, 1003, 1006, 1007}));
    EXPECT_EQ(proxy().historyMessages(), 1);
    EXPECT_EQ(proxy().historyRows(), 6);
}

TEST_F(ProxyClientTest, TheProxyPublishesWhatChangesOnTheFarm) {
    connectClient();
    {
        auto lock = sim().lock();
        sim().state().findJob(1003)->priority(77);
        sim().state().removeJob(1004);
    }
    EXPECT_EQ(proxy().scan(), 2);
    EXPECT_EQ(proxy().scan(), 0);  // nothing changed since
    ASSERT_TRUE(spinUntil([&] { return recorder().events().size() >= 3; }));
    const auto events = recorder().events();
    EXPECT_EQ(events[1].signal, "jobsUpdated");
    EXPECT_EQ(events[1].ids, QVariantList{1003});
    EXPECT_EQ(events[1].rows.value(1003).values.value(4).toInt(), 77);
    EXPECT_EQ(events[2].signal, "jobsRemoved");
    EXPECT_EQ(events[2].ids, QVariantList{1004});

    // The farm moving on changes jobs and workers alike.
    {
        auto lock = sim().lock();
        sim().state().tick(600);
    }
    EXPECT_GE(proxy().scan(), 2);
    ASSERT_TRUE(spinUntil([&] { return recorder().count("workersUpdated") > 0; }));
}

TEST_F(ProxyClientTest, FirstFrameSetsTheBaseline) {
    for (int tag = 1; tag <= 3; ++tag) {
        publishTag(tag);  // before the client: nobody hears them
    }
    connectClient();
    publishTag(4);
    publishTag(5);
    EXPECT_TRUE(waitForTags({4, 5}));
    spinFor(100);
    EXPECT_EQ(proxy().catchUpRequests(), 0);
}

TEST_F(ProxyClientTest, DroppedSerialIsFilledByCatchUp) {
    struct Case {
        const char* what;
        int pieceBytes;
    };
    for (const Case& c : {Case{"whole reply", 0}, Case{"reply in 5-byte pieces", 5}}) {
        SCOPED_TRACE(c.what);
        recorder().clear();
        proxy().restartSerials();
        proxy().setCatchUpPieces(c.pieceBytes, 20);
        auto& client = connectClient();
        const int requests = proxy().catchUpRequests();
        proxy().dropSerial(3);
        for (int tag = 1; tag <= 5; ++tag) {
            publishTag(tag);
        }
        EXPECT_TRUE(waitForTags(range(1, 5)));
        EXPECT_EQ(proxy().catchUpRequests(), requests + 1);
        EXPECT_TRUE(spinUntil([&] { return client.catchUpsInFlight() == 0; }));
        this->client().reset();
    }
}

TEST_F(ProxyClientTest, PartialCatchUpStoresNothingUntilWhole) {
    auto& client = connectClient(5000);
    client.setCatchUpLimits(1 << 20, 10000);
    // One byte every 50 ms: the reply takes long enough to be seen in parts.
    proxy().setCatchUpPieces(1, 50);
    proxy().dropSerial(2);
    publishTag(1);
    publishTag(2);
    publishTag(3);
    ASSERT_TRUE(waitForTags({1}));
    ASSERT_TRUE(spinUntil([&] { return proxy().catchUpRequests() == 1; }));
    spinFor(300);
    // Only the live frame 3 is queued while the reply trickles in.
    EXPECT_EQ(client.queuedCount(), 1);
    EXPECT_EQ(recorder().removedIds(), QList<int>{1});
    proxy().setCatchUpPieces(0, 0);
    EXPECT_TRUE(waitForTags({1, 2, 3}, 15000));
}

TEST_F(ProxyClientTest, GapThatCannotBeFilledIsGivenUpAndReloaded) {
    struct Case {
        const char* what;
        bool stall;
    };
    // One catch-up at a time: a stalled one is released only after the gap
    // was given up, so its retry never goes.
    for (const Case& c : {Case{"serial forgotten", false}, Case{"catch-up stalls", true}}) {
        SCOPED_TRACE(c.what);
        recorder().clear();
        proxy().restartSerials();
        proxy().stallCatchUp(c.stall);
        auto& client = connectClient(300);
        const int requests = proxy().catchUpRequests();
        proxy().forgetSerial(3);
        for (int tag = 1; tag <= 5; ++tag) {
            publishTag(tag);
        }
        ASSERT_TRUE(waitForTags({1, 2, 4, 5}, 8000));
        EXPECT_EQ(recorder().count("reconnected"), 1);
        // Delivery stopped at 3; the lists were told to reload before 4.
        const QStringList names = recorder().signalNames();
        const int reload = names.indexOf("reconnected");
        EXPECT_LT(recorder().indexOfTag(2), reload) << names.join(",").toStdString();
        EXPECT_GT(recorder().indexOfTag(4), reload) << names.join(",").toStdString();
        // The request and one retry.
        EXPECT_EQ(proxy().catchUpRequests(), requests + (c.stall ? 1 : 2));
        EXPECT_TRUE(spinUntil([&] { return client.catchUpsInFlight() == 0; }));
        // Delivery goes on as usual afterwards.
        publishTag(6);
        EXPECT_TRUE(waitForTags({1, 2, 4, 5, 6}));
        this->client().reset();
    }
}

TEST_F(ProxyClientTest, RestartedSerialsReloadInsteadOfStalling) {
    auto& client = connectClient();
    for (int tag = 1; tag <= 3; ++tag) {
        publishTag(tag);
    }
    ASSERT_TRUE(waitForTags({1, 2, 3}));
    proxy().restartSerials();
    publishTag(11);  // serial 1 again
    publishTag(12);
    EXPECT_TRUE(waitForTags({1, 2, 3, 11, 12}));
    EXPECT_EQ(recorder().count("reconnected"), 1);
    EXPECT_EQ(client.lastDeliveredSerial(), 2u);
}

TEST_F(ProxyClientTest, DroppedConnectionIsReopenedAndMissedSerialsFetched) {
    connectClient();
    publishTag(1);
    ASSERT_TRUE(waitForTags({1}));
    proxy().closeClients();
    ASSERT_TRUE(spinUntil([&] { return proxy().clientCount() == 0; }));
    publishTag(2);  // published while nobody listens
    ASSERT_TRUE(spinUntil([&] { return recorder().count("connected") == 2; }));
    EXPECT_EQ(recorder().signalNames(), (QStringList{"connected", "jobsRemoved", "disconnected",
                                                     "connected", "reconnected"}));
    ASSERT_TRUE(spinUntil([&] { return proxy().clientCount() == 1; }));
    publishTag(3);
    EXPECT_TRUE(waitForTags({1, 2, 3}));
    EXPECT_EQ(proxy().catchUpRequests(), 1);
}

// The proxy looking at the farm on its own: a change made while its only
// client was away (and the proxy's looks found nobody) is published once
// the client is back, as a proxy that went on publishing would have: one
// that took the farm afresh then never told it, and the client's list kept
// the job as it was.
class LookingProxyClientTest : public FeedFixture {
protected:
    int scanIntervalMs() const override { return 40; }
};

TEST_F(LookingProxyClientTest, AChangeMadeWhileNobodyListenedIsPublishedOnReturn) {
    connectClient();
    int job = 0;
    {
        auto lock = sim().lock();
        job = sim().state().jobs().get(0)->id();
    }
    proxy().closeClients();
    ASSERT_TRUE(spinUntil([&] { return proxy().clientCount() == 0; }));
    const int idle = proxy().looksWithoutClients();
    ASSERT_TRUE(spinUntil([&] { return proxy().looksWithoutClients() > idle; }));
    {
        auto lock = sim().lock();
        sim().state().findJob(job)->priority(4321);
    }
    ASSERT_TRUE(spinUntil([&] { return recorder().count("reconnected") == 1; }));
    const bool told = spinUntil(
        [&] {
            const auto rows = recorder().rowsOf(QStringLiteral("jobsUpdated"));
            const auto row = rows.constFind(job);
            return row != rows.cend() && row->element &&
                   std::dynamic_pointer_cast<type::VornJob>(row->element)->priority == 4321;
        },
        5000);
    EXPECT_TRUE(told) << "the change of job " << job << " was never published";
}

TEST_F(ProxyClientTest, AfterStopFramesAreQueuedButNothingIsEmitted) {
    auto& client = connectClient();
    publishTag(1);
    ASSERT_TRUE(waitForTags({1}));
    client.stop();
    spinFor(150);
    publishTag(2);
    publishTag(3);
    ASSERT_TRUE(spinUntil([&] { return client.queuedCount() == 2; }));
    spinFor(300);
    EXPECT_EQ(recorder().removedIds(), QList<int>{1});
}

TEST_F(ProxyClientTest, EmptyUpdateIsDeliveredAndUnknownTypeOnlyAdvances) {
    auto& client = connectClient();
    type::NetworkMessage empty;
    empty.changeType = type::NetworkMessage::WorkersUpdated;
    proxy().publish(empty);
    ASSERT_TRUE(spinUntil([&] { return recorder().count("workersUpdated") == 1; }));
    EXPECT_TRUE(recorder().events().last().rows.isEmpty());

    // A change type the feed does not know, brought by catch-up.
    type::NetworkMessage odd;
    odd.changeType = 7;
    odd.removedIds << 99;
    proxy().dropSerial(2);
    proxy().publish(odd);
    publishTag(3);
    ASSERT_TRUE(waitForTags({3}));
    EXPECT_EQ(client.lastDeliveredSerial(), 3u);
    EXPECT_EQ(recorder().events().size(), 3);  // connected, workersUpdated, jobsRemoved
}

QByteArray rawHeader(qint64 serial, qint32 type, quint32 ids) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    type::stream::prepareStream(out);
    out << serial << type << ids;
    return data;
}

TEST_F(ProxyClientTest, HostileFramesAreDroppedWithAWarningAndTheFeedGoesOn) {
    auto warnings = vntest::recorderFor(QStringLiteral("WARNING"));
    warnings->clear();
    auto& client = connectClient();
    publishTag(1);
    ASSERT_TRUE(waitForTags({1}));
    // Serial 2 arrives only in forms that do not read whole.
    proxy().sendRaw(QByteArray("\x00\x00\x00", 3));
    proxy().sendRaw(rawHeader(2, type::NetworkMessage::JobsRemoved, 0x7FFFFFFF));
    proxy().sendRaw(rawHeader(2, 9, 0));
    proxy().sendRaw(rawHeader(2, type::NetworkMessage::JobsUpdated, 1));
    proxy().sendRaw(rawHeader(0, 9, 5));  // serial 0: dropped silently
    proxy().dropSerial(2);
    publishTag(2);
    publishTag(3);
    EXPECT_TRUE(waitForTags({1, 2, 3}));
    // Each unreadable body of serial 2 read before the good one came asks
    // for it once more.
    EXPECT_GE(proxy().catchUpRequests(), 1);
    EXPECT_EQ(client.lastReceivedSerial(), 3u);
    QStringList drops;
    for (const QString& message : warnings->messages()) {
        if (message.contains(QLatin1String("dropping frame"))) {
            drops << message;
        }
    }
    EXPECT_GE(drops.size(), 3) << drops.join("\n").toStdString();
    EXPECT_EQ(drops.filter(QStringLiteral("without a header")).size(), 1);
    EXPECT_EQ(drops.filter(QStringLiteral("unknown change type 9")).size(), 1);
}

TEST_F(ProxyClientTest, MessagesHeldBehindAGapAreBoundedAndRunningOverReloadsOnce) {
    auto& client = connectClient(60000);
    client.setQueueLimit(3);
    publishTag(1);
    ASSERT_TRUE(waitForTags({1}));
    proxy().forgetSerial(2);  // delivery would hold at 2 for the rest of the test
    for (int tag = 2; tag <= 9; ++tag) {
        publishTag(tag);
    }
    ASSERT_TRUE(spinUntil([&] { return recorder().count("reconnected") == 1; }));
    // Serial 2 is never sent: frames 1 and 3 to 9.
    ASSERT_TRUE(spinUntil([&] { return client.statistics().frames == 8; }));
    spinFor(100);
    EXPECT_LE(client.queuedCount(), 3);
    EXPECT_EQ(client.statistics().overflows, 1);
    // After the reload the feed starts afresh with the next frame.
    publishTag(10);
    ASSERT_TRUE(spinUntil([&] { return recorder().removedIds().contains(10); }));
    EXPECT_EQ(recorder().count("reconnected"), 1);
    EXPECT_EQ(recorder().removedIds().first(), 1);
    EXPECT_FALSE(recorder().removedIds().contains(2));
    EXPECT_LE(proxy().catchUpRequests(), 1);
}

TEST_F(ProxyClientTest, DestructionWhileFramesArriveIsClean) {
    for (int round = 0; round < 5; ++round) {
        connectClient();
        QTimer pump;
        int tag = 0;
        QObject::connect(&pump, &QTimer::timeout, [&] {
            for (int i = 0; i < 20; ++i) {
                publishTag(++tag);
            }
        });
        pump.start(1);
        spinFor(60 + 20 * round);
        client().reset();  // while frames keep coming
        spinFor(30);
        pump.stop();
        EXPECT_GT(tag, 0);
        recorder().clear();
    }
}

}  // namespace

// A valid removal frame of `tag` under any serial, outside the proxy's own.
QByteArray tagFrame(quint64 serial, int tag) {
    type::NetworkMessage m;
    m.serial = static_cast<qint64>(serial);
    m.changeType = type::NetworkMessage::JobsRemoved;
    m.removedIds << tag;
    return proxy::frames::encodeFrame(m);
}

TEST_F(ProxyClientTest, AFrameFurtherAheadThanACatchUpBringsIsAFreshStart) {
    struct Case {
        const char* what;
        quint64 serial;  // after serial 1
        bool catchUp;    // true: the skipped serials are asked for
    };
    const quint64 limit = 50;
    for (const Case& c : {Case{"as many skipped as a catch-up brings", 2 + limit, true},
                          Case{"one more than that", 3 + limit, false},
                          Case{"a jump to 2^62", quint64(1) << 62, false}}) {
        SCOPED_TRACE(c.what);
        recorder().clear();
        proxy().restartSerials();
        proxy().hangUpCatchUp(true);
        auto& client = connectClient(60000);
        client.setGapLimit(limit);
        client.setCatchUpRetry(60000, 60000);
        const int connections = proxy().catchUpConnections();
        publishTag(1);
        ASSERT_TRUE(waitForTags({1}));
        proxy().sendRaw(tagFrame(c.serial, 2));
        ASSERT_TRUE(spinUntil([&] { return client.statistics().frames == 2; }));
        if (c.catchUp) {
            EXPECT_TRUE(spinUntil([&] { return proxy().catchUpConnections() == connections + 1; }));
            EXPECT_EQ(client.statistics().serialJumps, 0);
        } else {
            // The lists reload once and the frame is delivered after it.
            ASSERT_TRUE(waitForTags({1, 2}));
            const QStringList names = recorder().signalNames();
            EXPECT_EQ(recorder().count("reconnected"), 1);
            EXPECT_LT(names.indexOf("reconnected"), recorder().indexOfTag(2));
            EXPECT_EQ(client.statistics().serialJumps, 1);
            EXPECT_EQ(client.lastDeliveredSerial(), c.serial);
            // The feed goes on from there, and nothing was asked for.
            proxy().sendRaw(tagFrame(c.serial + 1, 3));
            EXPECT_TRUE(waitForTags({1, 2, 3}));
            spinFor(100);
            EXPECT_EQ(proxy().catchUpConnections(), connections);
            EXPECT_EQ(client.catchUpsInFlight(), 0);
        }
        this->client().reset();
        proxy().hangUpCatchUp(false);
    }
}

TEST_F(ProxyClientTest, AFreshStartReloadsAtOnceWhateverItsFrameHolds) {
    // The frame that jumps or starts again may not read whole, and nothing
    // may follow it; the catch-up that asks for it hangs up.
    struct Case {
        const char* what;
        quint64 serial;
        bool readable;
    };
    const quint64 far = quint64(1) << 62;
    for (const Case& c : {Case{"a jump whose frame reads", far, true},
                          Case{"a jump whose body does not read", far, false},
                          Case{"a restart whose body does not read", 1, false}}) {
        SCOPED_TRACE(c.what);
        recorder().clear();
        proxy().restartSerials();
        proxy().hangUpCatchUp(true);
        auto& client = connectClient(60000);
        client.setGapLimit(50);
        client.setCatchUpRetry(60000, 60000);
        publishTag(1);
        publishTag(2);
        ASSERT_TRUE(waitForTags({1, 2}));
        proxy().sendRaw(c.readable ? tagFrame(c.serial, 7)
                                   : rawHeader(static_cast<qint64>(c.serial),
                                               type::NetworkMessage::JobsUpdated, 1));
        EXPECT_TRUE(spinUntil([&] { return recorder().count("reconnected") == 1; }));
        spinFor(100);
        EXPECT_EQ(recorder().count("reconnected"), 1);
        EXPECT_LE(client.catchUpsInFlight(), 1);
        this->client().reset();
        proxy().hangUpCatchUp(false);
    }
}

// A frame a little older than the last one came late or was sent again: it
// fills its gap or is dropped, and the lists do not reload; a proxy that
// started again (serial 1, or old serials one after another) still
// reloads them once.
TEST_F(ProxyClientTest, AFrameALittleOlderThanTheLastIsLateNotARestart) {
    struct Case {
        const char* what;
        QList<QPair<quint64, int>> frames;  // serial, tag
        QList<int> delivered;
        int reloads;
    };
    QList<QPair<quint64, int>> ten;
    for (int serial = 1; serial <= 10; ++serial) {
        ten << qMakePair(quint64(serial), serial);
    }
    const QList<Case> cases{
        {"two frames swapped", {{1, 1}, {2, 2}, {4, 4}, {3, 3}, {5, 5}}, {1, 2, 3, 4, 5}, 0},
        {"an old frame sent again", {{1, 1}, {2, 2}, {3, 3}, {2, 92}, {4, 4}}, {1, 2, 3, 4}, 0},
        {"old frames sent again, apart",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {2, 92}, {5, 5}, {3, 93}, {6, 6}},
         {1, 2, 3, 4, 5, 6},
         0},
        {"the last frame sent again", {{1, 1}, {2, 2}, {2, 92}, {3, 3}}, {1, 2, 3}, 0},
        {"the proxy started again", ten + QList<QPair<quint64, int>>{{1, 11}, {2, 12}},
         range(1, 12), 1},
        {"the proxy started again at another serial",
         ten + QList<QPair<quint64, int>>{{4, 14}, {5, 15}, {6, 16}},
         range(1, 10) + QList<int>{15, 16}, 1},
    };
    std::mt19937 random(20261225);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder().clear();
        proxy().restartSerials();
        // The swapped serial is asked for by a catch-up that never brings it.
        proxy().hangUpCatchUp(true);
        auto& client = connectClient(60000);
        client.setCatchUpRetry(60000, 60000);
        for (const auto& frame : c.frames) {
            proxy().sendRaw(tagFrame(frame.first, frame.second));
            spinFor(static_cast<int>(random() % 3));
        }
        if (c.reloads == 0) {
            EXPECT_TRUE(waitForTags(c.delivered))
                << recorder().signalNames().join(' ').toStdString();
        } else {
            // The frames after the restart come after the reload. Of those
            // before it, a loaded machine may still hold the last in the
            // batch the restart ends: the reload brings the lists as they
            // are, so those may go undelivered, but none is out of order.
            const int after = 2;
            const QList<int> tail = c.delivered.mid(c.delivered.size() - after);
            EXPECT_TRUE(spinUntil(
                [&] {
                    const QList<int> ids = recorder().removedIds();
                    return ids.size() >= after && ids.mid(ids.size() - after) == tail;
                },
                5000))
                << recorder().signalNames().join(' ').toStdString();
            const QList<int> before =
                recorder().removedIds().mid(0, qMax(0, recorder().removedIds().size() - after));
            EXPECT_EQ(before, c.delivered.mid(0, before.size()));
            EXPECT_LE(before.size(), c.delivered.size() - after);
        }
        EXPECT_EQ(recorder().count("reconnected"), c.reloads);
        EXPECT_EQ(client.statistics().frames, c.frames.size());
        this->client().reset();
        proxy().hangUpCatchUp(false);
    }
}

TEST_F(ProxyClientTest, AFailingCatchUpIsTriedAgainAfterADoublingBoundedPause) {
    struct Case {
        const char* what;
        double random;
        QVector<int> pauses;  // before each retry, in milliseconds
    };
    auto warnings = vntest::recorderFor(QStringLiteral("WARNING"));
    for (const Case& c : {Case{"the whole pause", 1.0, {40, 80, 160, 320, 320}},
                          Case{"half the pause", 0.0, {20, 40, 80, 160, 160}}}) {
        SCOPED_TRACE(c.what);
        recorder().clear();
        warnings->clear();
        proxy().restartSerials();
        proxy().hangUpCatchUp(true);
        // The gap is never given up in this test: only the retries fill it.
        auto& client = connectClient(60000);
        const double random = c.random;
        client.setCatchUpRetry(40, 320, [random] { return random; });
        const int connections = proxy().catchUpConnections();
        publishTag(1);
        ASSERT_TRUE(waitForTags({1}));
        proxy().dropSerial(2);
        publishTag(2);
        publishTag(3);
        const int tries = c.pauses.size() + 1;
        ASSERT_TRUE(
            spinUntil([&] { return proxy().catchUpConnections() >= connections + tries; }, 10000));
        const QVector<qint64> times = proxy().catchUpConnectionTimes().mid(
            proxy().catchUpConnectionTimes().size() - (proxy().catchUpConnections() - connections));
        for (int i = 0; i < c.pauses.size(); ++i) {
            EXPECT_GE(times[i + 1] - times[i], c.pauses[i] - 2) << "before retry " << i + 1;
        }
        EXPECT_TRUE(spinUntil([&] { return client.statistics().catchUpFailures >= tries; }));
        EXPECT_EQ(client.statistics().lastRetryPauseMs, c.pauses.last());
        EXPECT_LE(client.catchUpsInFlight(), 1);
        EXPECT_EQ(recorder().removedIds(), QList<int>{1});
        // The failures are summarised, not written one by one.
        const QStringList failed = warnings->messages().filter(QStringLiteral("catch-up of"));
        EXPECT_GE(failed.size(), 1);
        EXPECT_LT(failed.size(), tries) << failed.join("\n").toStdString();

        // The service answers again: the next retry fills the gap, in order.
        proxy().hangUpCatchUp(false);
        EXPECT_TRUE(waitForTags({1, 2, 3}));
        EXPECT_EQ(recorder().count("reconnected"), 0);
        this->client().reset();
    }
}

TEST_F(ProxyClientTest, AProxyThatStartsAgainAndAgainReloadsTheListsOncePerPause) {
    auto& client = connectClient(60000);
    client.setGapLimit(50);
    client.setRestartCoolDown(400);
    publishTag(1);
    ASSERT_TRUE(waitForTags({1}));
    // Far ahead, back to the start, far ahead again, ...: twenty fresh
    // starts in a row, every frame delivered.
    QList<int> tags{1};
    for (int i = 0; i < 10; ++i) {
        const int tag = 100 + 2 * i;
        proxy().sendRaw(tagFrame((quint64(1) << 62) + quint64(i), tag));
        proxy().sendRaw(tagFrame(1, tag + 1));
        tags << tag << tag + 1;
    }
    ASSERT_TRUE(waitForTags(tags));
    EXPECT_EQ(client.statistics().serialJumps, 10);
    // One reload at the first start, and one once the pause after it ended.
    ASSERT_TRUE(spinUntil([&] { return recorder().count("reconnected") == 2; }));
    spinFor(600);
    EXPECT_EQ(recorder().count("reconnected"), 2);
    EXPECT_EQ(proxy().catchUpConnections(), 0);
}
