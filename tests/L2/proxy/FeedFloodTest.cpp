// The change feed under floods and faults, against the simulated farm's
// proxy serving from a thread of its own on free loopback ports: a flood of
// valid frames reaches the lists in batches with the window answering and
// memory bounded, a window that does not take its batches makes the feed
// drop what it holds and reload once, a window slower than a flood of large
// rows finds the feed within its bytes, and a run of unreadable frames opens
// one catch-up at a time.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VN_SANITIZER_ALLOCATOR 1
// The sanitizer's allocator (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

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

// The memory the process holds, in kilobytes: its resident memory, but
// under a sanitizer what its allocator counts as in use, for there the
// resident memory also holds the sanitizer's own: the freed blocks that
// AddressSanitizer keeps back (a quarantine of 256 MB) to catch late uses,
// the shadow that ThreadSanitizer keeps of every byte.
qint64 heldKb() {
#if defined(VN_SANITIZER_ALLOCATOR)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return residentKb();
#endif
}

// The most memory held while it looks, every 5 ms from a thread of its own,
// so that a window that does not answer does not hide the peak.
class MemoryProbe {
public:
    MemoryProbe() : startKb(heldKb()), peakKb_(startKb) {
        thread_ = std::thread([this] {
            while (!done_) {
                qint64 now = heldKb();
                qint64 peak = peakKb_;
                while (now > peak && !peakKb_.compare_exchange_weak(peak, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~MemoryProbe() { stop(); }
    void stop() {
        done_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    qint64 grownKb() const { return peakKb_ - startKb; }
    qint64 peakKb() const { return peakKb_; }
    const qint64 startKb;

private:
    std::atomic<qint64> peakKb_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// What a list makes of the feed: its rows, and how the feed reached it. A
// list may take its time over each batch of rows (a slow window).
class ListProbe : public QObject {
public:
    void attach(proxy::VornSupervisorProxyClient& client) {
        using C = proxy::VornSupervisorProxyClient;
        connect(&client, &C::jobsUpdated, this, [this](const type::VornItemModelData& rows) {
            ++deliveries;
            if (applyPauseMs > 0) {
                QThread::msleep(static_cast<unsigned long>(applyPauseMs));
            }
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                jobs.insert(it.key(), keepRows ? it.value() : type::VornItemData());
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
    int applyPauseMs = 0;
    // Off: only the ids are kept (what the list holds is not the feed's).
    bool keepRows = true;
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
                },
                Qt::QueuedConnection);
        });
        timer_.start(20);
    }
    qint64 longestMs = 0;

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

    type::NetworkMessage publishedJobs(int id) {
        type::NetworkMessage m;
        proxy_->call([&](FarmSimProxy& p) { m = p.jobsMessage({id}); });
        return m;
    }

    static type::NetworkMessage removal(int id) {
        type::NetworkMessage m;
        m.changeType = type::NetworkMessage::JobsRemoved;
        m.removedIds << id;
        return m;
    }

    // A flood of `frames` frames (at most `rate` a second; 0: as fast as the
    // client reads); returns the serial of its last frame.
    quint64 flood(FarmSimFloodOptions::Kind kind, int frames, int rate = 0,
                  const QVector<type::NetworkMessage>& messages = {}) {
        quint64 first = 0;
        proxy_->call([&](FarmSimProxy& p) {
            first = p.lastSerial() + 1;
            FarmSimFloodOptions o;
            o.kind = kind;
            o.frames = frames;
            o.seconds = 600;
            o.rate = rate;
            o.messages = messages;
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
        MemoryProbe memory;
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
        memory.stop();

        const proxy::FeedStatistics s = client_->statistics();
        const qint64 messages = s.messagesDelivered - before.messagesDelivered;
        const qint64 batches = s.batchesDelivered - before.batchesDelivered;
        std::printf(
            "[ figures  ] %s: %d frames, %lld batches, %d signals, largest batch %d "
            "entries, most held %d (%lld KB), longest wait of a posted call %lld ms, "
            "memory %lld MB -> peak %lld MB\n",
            c.what, frames, static_cast<long long>(batches), list_.deliveries, s.largestBatch,
            s.mostHeld, static_cast<long long>(s.mostHeldBytes / 1024),
            static_cast<long long>(latency.longestMs),
            static_cast<long long>(memory.startKb / 1024),
            static_cast<long long>(memory.peakKb() / 1024));
        EXPECT_EQ(messages, frames + 3);
        // All that came while the window was busy went in one batch.
        EXPECT_LT(batches * 10, messages);
        EXPECT_EQ(s.reloads, 0);
        EXPECT_EQ(s.overflows, 0);
        EXPECT_LT(latency.longestMs, 2000);
        EXPECT_LT(memory.grownKb(), 200 * 1024);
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
    const qint64 startKb = heldKb();
    const qint64 framesBefore = client_->statistics().frames;
    // Two seconds of 20,000 frames a second, of 10,000 ids in turn: the
    // second in which the window does not answer brings more than its batch
    // may hold, a turn of the idle window afterwards far less.
    const int frames = 40000;
    flood(FarmSimFloodOptions::Removals, frames, 20000);
    // The window does not answer for a second while the flood goes on.
    QThread::msleep(1000);
    const qint64 frozenKb = heldKb();
    // Every frame came, kept or dropped (the last ones may come before the
    // window has taken the reload, and are dropped with the rest).
    ASSERT_TRUE(
        spinUntil([&] { return client_->statistics().frames >= framesBefore + frames; }, 600000));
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

TEST_F(FeedFloodTest, AWindowSlowerThanAFloodOfLargeRowsFindsTheFeedWithinItsBytes) {
    // Rows of a farm job with a long text beside its values, each under an
    // id of its own, so that nothing folds: 8,000 frames of 34 KB, 270 MB
    // of rows when decoded.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    const int rows = 4000;
#else
    const int rows = 8000;
#endif
    type::NetworkMessage model = publishedJobs(1000);
    ASSERT_EQ(model.updates.size(), 1);
    type::VornItemData row = model.updates.first();
    row.values.insert(900, QString(16384, QLatin1Char('x')));
    QVector<type::NetworkMessage> messages;
    for (int i = 0; i < rows; ++i) {
        type::NetworkMessage m;
        m.changeType = type::NetworkMessage::JobsUpdated;
        m.removedIds << 2000000 + i;
        m.updates.insert(2000000 + i, row);
        messages << m;
    }
    const quint64 seed = publish([](FarmSimProxy& p) { return p.jobsMessage({1000, 1001}); });
    ASSERT_TRUE(spinUntil([&] { return client_->lastDeliveredSerial() == seed; }));
    // The window takes a second over each batch of rows.
    list_.applyPauseMs = 1000;
    list_.keepRows = false;
    const proxy::FeedStatistics before = client_->statistics();
    MemoryProbe memory;
    flood(FarmSimFloodOptions::Updates, rows, 0, messages);
    // Every frame came, whether it was kept or dropped.
    ASSERT_TRUE(
        spinUntil([&] { return client_->statistics().frames >= before.frames + rows; }, 600000))
        << client_->statistics().frames - before.frames << " of " << rows;
    list_.applyPauseMs = 0;
    // The feed goes on after the reload: what the farm says once the window
    // has taken it comes (a frame that comes before is dropped with the
    // rest, as the reload covers it; the farm keeps talking).
    list_.jobs.clear();
    bool delivered = false;
    for (int attempt = 0; attempt < 30 && !delivered; ++attempt) {
        const quint64 end = publish([](FarmSimProxy& p) { return p.jobsMessage({1000}); });
        delivered = spinUntil([&] { return client_->lastDeliveredSerial() == end; }, 2000);
    }
    ASSERT_TRUE(delivered);
    memory.stop();
    const proxy::FeedStatistics s = client_->statistics();
    std::printf(
        "[ figures  ] a window taking 1 s over each batch, %d frames of large rows: %lld "
        "batches, %lld overflows, %lld reloads, largest batch %d entries, most held %lld "
        "KB, memory %lld MB -> peak %lld MB\n",
        rows, static_cast<long long>(s.batchesDelivered), static_cast<long long>(s.overflows),
        static_cast<long long>(s.reloads), s.largestBatch,
        static_cast<long long>(s.mostHeldBytes / 1024),
        static_cast<long long>(memory.startKb / 1024),
        static_cast<long long>(memory.peakKb() / 1024));
    EXPECT_LT(memory.grownKb(), 200 * 1024);
    // The batch on its way and the one waiting, each within its bytes (but
    // for its last message).
    EXPECT_LE(s.mostHeldBytes, 2 * (qint64(32) << 20) + 2 * 4 * 40000);
    // What the window could not take in time was dropped, the lists
    // reloaded (once for each drop) and the feed went on. (An instrumented
    // reader may read slower than the window takes.)
#if !defined(VN_SANITIZER_ALLOCATOR)
    EXPECT_GE(s.overflows, 1);
#endif
    EXPECT_EQ(list_.reloads, s.overflows);
    EXPECT_TRUE(list_.jobs.contains(1000));
    // Once the feed is quiet what it freed goes back to the system.
    EXPECT_TRUE(spinUntil([&] { return client_->statistics().trims > before.trims; }, 10000));
    const qint64 afterKb = heldKb();
    std::printf("[ figures  ] memory once the feed was quiet: %lld MB\n",
                static_cast<long long>(afterKb / 1024));
    EXPECT_LT(afterKb - memory.startKb, 50 * 1024);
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
