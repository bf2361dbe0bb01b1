// The change feed under floods and faults, against the simulated farm's
// proxy serving from a thread of its own on free loopback ports: a flood of
// valid frames reaches the lists in batches with the window answering and
// memory bounded, a window that does not take its batches makes the feed
// drop what it holds and reload once, and a run of unreadable frames opens
// one catch-up at a time.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "FeedTestSupport.h"
#include "farmsim/proxy/FarmSimProxyRunner.h"
#include "type/StreamSupport.h"
#include "type/VornJob.h"

namespace {

using vntest::spinFor;
using vntest::spinUntil;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultFloodFrames = 20000;
#else
constexpr int kDefaultFloodFrames = 100000;
#endif

// Frames of the flood tests (VN_FEED_FLOOD_FRAMES gives another number, for
// measuring).
int floodFrames() {
    const int asked = qEnvironmentVariableIntValue("VN_FEED_FLOOD_FRAMES");
    return asked > 0 ? asked : kDefaultFloodFrames;
}

// The process's resident memory in kilobytes.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// What a list makes of the feed: its rows, and how the feed reached it.
class ListProbe : public QObject {
public:
    void attach(proxy::VornSupervisorProxyClient& client) {
        using C = proxy::VornSupervisorProxyClient;
        connect(&client, &C::jobsUpdated, this, [this](const type::VornItemModelData& rows) {
            ++deliveries;
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                jobs.insert(it.key(), it.value());
            }
        });
        connect(&client, &C::jobsRemoved, this, [this](const QVariantList& ids) {
            ++deliveries;
            for (const QVariant& id : ids) {
                jobs.remove(id);
                removed << id.toInt();
            }
        });
        connect(&client, &C::reconnected, this, [this] { ++reloads; });
    }
    QMap<QVariant, type::VornItemData> jobs;
    QList<int> removed;
    int deliveries = 0;
    int reloads = 0;
};

// How long a call posted to the GUI thread waits before it runs, looked at
// every 20 ms: a feed that fills the event queue makes it grow.
class LatencyProbe : public QObject {
public:
    LatencyProbe() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (waiting_) {
                return;
            }
            waiting_ = true;
            QElapsedTimer posted;
            posted.start();
            QMetaObject::invokeMethod(
                this,
                [this, posted] {
                    longestMs = qMax(longestMs, posted.elapsed());
                    waiting_ = false;
                    peakKb = qMax(peakKb, residentKb());
                },
                Qt::QueuedConnection);
        });
        timer_.start(20);
    }
    qint64 longestMs = 0;
    qint64 peakKb = 0;

private:
    QTimer timer_;
    bool waiting_ = false;
};

class FeedFloodTest : public ::testing::Test {
protected:
    void SetUp() override {
        FarmSimOptions o = farmSimTestOptions();
        o.subPort = -1;
        farm_ = std::make_unique<FarmSimRunner>(o);
        ASSERT_TRUE(farm_->started()) << farm_->sim().error();
        FarmSimProxyOptions po;
        po.feedPort = 0;
        po.catchUpPort = 0;
        po.scanIntervalMs = 0;
        po.historyLimit = 20000;
        proxy_ = std::make_unique<FarmSimProxyRunner>(farm_->sim(), po);
        std::string error;
        ASSERT_TRUE(proxy_->start(error)) << error;
        client_ = std::make_unique<proxy::VornSupervisorProxyClient>(
            QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(proxy_->feedPort())));
        client_->setCatchUpPort(proxy_->catchUpPort());
        client_->setCatchUpLimits(64 << 20, 20000);
        list_.attach(*client_);
        ASSERT_TRUE(spinUntil([&] { return clientCount() == 1; }, 10000));
    }

    void TearDown() override {
        client_.reset();
        proxy_.reset();
        farm_.reset();
    }

    int clientCount() {
        int n = 0;
        proxy_->call([&n](FarmSimProxy& p) { n = p.clientCount(); });
        return n;
    }

    quint64 publish(std::function<type::NetworkMessage(FarmSimProxy&)> make) {
        quint64 serial = 0;
        proxy_->call([&](FarmSimProxy& p) { serial = p.publish(make(p)); });
        return serial;
    }

    static type::NetworkMessage removal(int id) {
        type::NetworkMessage m;
        m.changeType = type::NetworkMessage::JobsRemoved;
        m.removedIds << id;
        return m;
    }

    // A flood of `frames` frames (at most `rate` a second; 0: as fast as the
    // client reads); returns the serial of its last frame.
    quint64 flood(FarmSimFloodOptions::Kind kind, int frames, int rate = 0) {
        quint64 first = 0;
        proxy_->call([&](FarmSimProxy& p) {
            first = p.lastSerial() + 1;
            FarmSimFloodOptions o;
            o.kind = kind;
            o.frames = frames;
            o.seconds = 600;
            o.rate = rate;
            p.startFlood(o);
        });
        return first + static_cast<quint64>(frames) - 1;
    }

    std::unique_ptr<FarmSimRunner> farm_;
    std::unique_ptr<FarmSimProxyRunner> proxy_;
    std::unique_ptr<proxy::VornSupervisorProxyClient> client_;
    ListProbe list_;
};

TEST_F(FeedFloodTest, AFloodOfValidFramesComesInBatchesWithTheWindowAnsweringAndMemoryBounded) {
    struct Case {
        const char* what;
        FarmSimFloodOptions::Kind kind;
    };
    for (const Case& c :
         {Case{"removals of ids the lists do not have", FarmSimFloodOptions::Removals},
          Case{"the farm's rows again and again", FarmSimFloodOptions::Updates}}) {
        SCOPED_TRACE(c.what);
        const proxy::FeedStatistics before = client_->statistics();
        const quint64 seed = publish([](FarmSimProxy& p) { return p.jobsMessage({1000, 1001}); });
        ASSERT_TRUE(spinUntil([&] { return client_->lastDeliveredSerial() == seed; }));
        const qint64 startKb = residentKb();
        LatencyProbe latency;
        // The window is busy half of the time (painting, say).
        QTimer busy;
        QObject::connect(&busy, &QTimer::timeout, [] { QThread::msleep(20); });
        busy.start(40);

        const int frames = floodFrames();
        const quint64 last = flood(c.kind, frames);
        ASSERT_TRUE(spinUntil([&] { return client_->lastDeliveredSerial() >= last; }, 600000))
            << client_->lastDeliveredSerial() << " of " << last;
        busy.stop();
        // The last word of the farm wins.
        publish([](FarmSimProxy&) { return removal(1001); });
        const quint64 end = publish([](FarmSimProxy& p) { return p.jobsMessage({1000}); });
        ASSERT_TRUE(spinUntil([&] { return client_->lastDeliveredSerial() == end; }));
        spinFor(50);

        const proxy::FeedStatistics s = client_->statistics();
        const qint64 messages = s.messagesDelivered - before.messagesDelivered;
        const qint64 batches = s.batchesDelivered - before.batchesDelivered;
        std::printf(
            "[ figures  ] %s: %d frames, %lld batches, %d signals, largest batch %d "
            "entries, most held %d, longest wait of a posted call %lld ms, resident "
            "memory %lld MB -> peak %lld MB\n",
            c.what, frames, static_cast<long long>(batches), list_.deliveries, s.largestBatch,
            s.mostHeld, static_cast<long long>(latency.longestMs),
            static_cast<long long>(startKb / 1024), static_cast<long long>(latency.peakKb / 1024));
        EXPECT_EQ(messages, frames + 3);
        // All that came while the window was busy went in one batch.
        EXPECT_LT(batches * 10, messages);
        EXPECT_EQ(s.reloads, 0);
        EXPECT_EQ(s.overflows, 0);
        EXPECT_LT(latency.longestMs, 2000);
        EXPECT_LT(latency.peakKb - startKb, 200 * 1024);
        EXPECT_TRUE(list_.jobs.contains(1000));
        EXPECT_FALSE(list_.jobs.contains(1001));
        if (c.kind == FarmSimFloodOptions::Updates) {
            // The farm's jobs but the one removed, each with its row.
            EXPECT_EQ(list_.jobs.size(), 11);
            auto lock = farm_->sim().lock();
            for (auto it = list_.jobs.cbegin(); it != list_.jobs.cend(); ++it) {
                ASSERT_TRUE(it.value().element && it.value().element->asJob());
                EXPECT_EQ(it.value().element->asJob()->id, it.key().toInt());
                EXPECT_NE(farm_->sim().state().findJob(it.key().toInt()), nullptr);
            }
        } else {
            EXPECT_EQ(list_.jobs.keys(), QVariantList{1000});
        }
        list_.jobs.clear();
        list_.deliveries = 0;
    }
}

TEST_F(FeedFloodTest, AWindowThatTakesNothingMakesTheFeedDropWhatItHoldsAndReloadOnce) {
    client_->setBatchEntryLimit(5000);
    const quint64 seed = publish([](FarmSimProxy&) { return removal(1); });
    ASSERT_TRUE(spinUntil([&] { return client_->lastDeliveredSerial() == seed; }));
    const qint64 startKb = residentKb();
    // Two seconds of 20,000 frames a second, of 10,000 ids in turn: the
    // second in which the window does not answer brings more than its batch
    // may hold, a turn of the idle window afterwards far less.
    const int frames = 40000;
    const quint64 last = flood(FarmSimFloodOptions::Removals, frames, 20000);
    // The window does not answer for a second while the flood goes on.
    QThread::msleep(1000);
    const qint64 frozenKb = residentKb();
    ASSERT_TRUE(spinUntil([&] { return client_->lastReceivedSerial() >= last; }, 600000));
    const quint64 end = publish([](FarmSimProxy&) { return removal(42); });
    ASSERT_TRUE(spinUntil([&] { return list_.removed.contains(42); }));
    const proxy::FeedStatistics s = client_->statistics();
    std::printf(
        "[ figures  ] window frozen for 1 s in a flood of %d frames: %lld overflows, "
        "%lld reloads, most held %d, resident memory %lld MB -> %lld MB frozen\n",
        frames, static_cast<long long>(s.overflows), static_cast<long long>(s.reloads), s.mostHeld,
        static_cast<long long>(startKb / 1024), static_cast<long long>(frozenKb / 1024));
    EXPECT_EQ(s.overflows, 1);
    EXPECT_EQ(list_.reloads, 1);
    EXPECT_LE(s.mostHeld, frames);
    EXPECT_EQ(client_->lastDeliveredSerial(), end);
    EXPECT_LT(frozenKb - startKb, 200 * 1024);
}

QByteArray unreadableFrame(quint64 serial) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    type::stream::prepareStream(out);
    // A removal that promises more ids than follow.
    out << qint64(serial) << qint32(type::NetworkMessage::JobsRemoved) << quint32(0x7FFFFFFF);
    return data;
}

TEST_F(FeedFloodTest, UnreadableFramesOpenOneCatchUpAtATimeAndEveryChangeComesInOrder) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    const int bad = 1000;
#else
    const int bad = 5000;
#endif
    const quint64 seed = publish([](FarmSimProxy&) { return removal(0); });
    ASSERT_TRUE(spinUntil([&] { return client_->lastDeliveredSerial() == seed; }));
    QList<int> expected{0};
    proxy_->call([&](FarmSimProxy& p) {
        for (int tag = 1; tag <= bad; ++tag) {
            const quint64 serial = p.lastSerial() + 1;
            // Kept for catch-up; the client sees only the unreadable form.
            p.dropSerial(serial);
            p.sendRaw(unreadableFrame(serial));
            p.publish(removal(tag));
            expected << tag;
        }
    });
    const quint64 end = publish([&](FarmSimProxy&) { return removal(bad + 1); });
    expected << bad + 1;
    ASSERT_TRUE(spinUntil([&] { return client_->lastDeliveredSerial() == end; }, 60000));
    int catchUps = 0;
    int atOnce = 0;
    proxy_->call([&](FarmSimProxy& p) {
        catchUps = p.catchUpRequests();
        atOnce = p.mostCatchUpsAtOnce();
    });
    std::printf(
        "[ figures  ] %d unreadable frames: %d catch-up connections, %d at once at "
        "most\n",
        bad, catchUps, atOnce);
    EXPECT_EQ(list_.removed, expected);
    // The client closes a catch-up before it opens the next; the proxy may
    // see the next one come a moment before the end of the last.
    EXPECT_LE(atOnce, 2);
    EXPECT_LE(catchUps, 10);
    EXPECT_EQ(client_->statistics().unreadableFrames, bad);
    EXPECT_EQ(list_.reloads, 0);
}

}  // namespace
