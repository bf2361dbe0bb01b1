// The farm context: the current selection it keeps and announces, and the
// one change-feed client it makes and announces the connection of.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "config/InternalConfigManager.h"
#include "context/FarmContext.h"
#include "exception/AssertionFailureError.h"
#include "model/FrameItem.h"
#include "model/InstanceItem.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "type/VornJob.h"

namespace {

using context::FarmContext;

// Each setter is checked for two effects: the getter returns the object given, and one signal goes
// out per call. The signals differ in what they carry: the job as a shared pointer, the frame as a
// plain pointer, the instance as its number alone.
TEST(FarmContext, KeepsAndAnnouncesTheCurrentJobFrameAndInstance) {
    FarmContext farm;
    QList<std::shared_ptr<type::VornJob>> jobs;
    QList<const model::FrameItem*> frames;
    QList<qint32> instances;
    // Sender and receiver are the same object in one thread, so these slots run inside the setter
    // and the lists can be compared right after it, without an event loop.
    QObject::connect(&farm, &FarmContext::currentJobChanged, &farm,
                     [&](std::shared_ptr<type::VornJob> job) { jobs << job; });
    QObject::connect(&farm, &FarmContext::currentFrameChanged, &farm,
                     [&](const model::FrameItem* frame) { frames << frame; });
    QObject::connect(&farm, &FarmContext::currentInstanceChanged, &farm,
                     [&](qint32 id) { instances << id; });
    EXPECT_EQ(farm.currentJob(), nullptr);
    EXPECT_EQ(farm.currentFrame(), nullptr);
    EXPECT_EQ(farm.currentInstance(), nullptr);

    auto job = std::make_shared<type::VornJob>();
    job->id = 7;
    farm.setCurrentJob(job);
    farm.setCurrentJob(job);  // the same job again is told again
    EXPECT_EQ(jobs, (QList<std::shared_ptr<type::VornJob>>{job, job}));
    EXPECT_EQ(farm.currentJob(), job);
    // The store holds the current job's newer records whole.
    EXPECT_EQ(farm.jobs()->heldWhole(), 7);

    auto frame = std::make_shared<model::FrameItem>(QList<QVariant>{"", 7, 2}, "2", "", 7, nullptr);
    farm.setCurrentFrame(frame);
    EXPECT_EQ(frames, QList<const model::FrameItem*>{frame.get()});
    EXPECT_EQ(farm.currentFrame(), frame);

    auto instance = std::make_shared<model::InstanceItem>(QList<QVariant>{"7", "2"}, 7, nullptr);
    farm.setCurrentInstance(instance);
    // The number announced is 2, from the row's second value, and not the job's 7.
    EXPECT_EQ(instances, QList<qint32>{2});
    EXPECT_EQ(farm.currentInstance(), instance);

    // Nothing is no choice: the last one stays.
    EXPECT_THROW(farm.setCurrentJob(nullptr), exception::AssertionFailureError);
    EXPECT_THROW(farm.setCurrentFrame(nullptr), exception::AssertionFailureError);
    EXPECT_THROW(farm.setCurrentInstance(nullptr), exception::AssertionFailureError);
    EXPECT_EQ(farm.currentJob(), job);
    // The counts are still those from before the three refused calls, so a refusal announces
    // nothing.
    EXPECT_EQ(jobs.size(), 2);
    EXPECT_EQ(frames.size(), 1);
    EXPECT_EQ(instances.size(), 1);

    // Two contexts do not share a selection.
    FarmContext other;
    EXPECT_EQ(other.currentJob(), nullptr);
}

TEST(FarmContext, MakesOneFeedForTheGivenPortsAndAnnouncesItsConnection) {
    QWebSocketServer server(QStringLiteral("proxy"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system pick a free port, which is why the feed's port is read from the
    // server below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QList<QWebSocket*> peers;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        // One signal may stand for several waiting connections, so the queue is emptied until it
        // returns null.
        while (QWebSocket* peer = server.nextPendingConnection()) {
            peers << peer;
        }
    });
    config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
    // Address and ports are set before the first feed() call, since the feed's URL is built from
    // them. The second port is only compared, never listened on here.
    FarmContext::setFeedPorts(server.serverPort(), 4321);
    EXPECT_EQ(FarmContext::feedPorts(), qMakePair(int(server.serverPort()), 4321));

    FarmContext farm;
    QSignalSpy told(&farm, &FarmContext::feedConnectionChanged);
    // A new context has no feed, and asking whether there is one does not make it; feed() does.
    EXPECT_FALSE(farm.hasFeed());
    const auto feed = farm.feed();
    ASSERT_TRUE(feed);
    EXPECT_EQ(farm.feed(), feed) << "made once";
    EXPECT_EQ(feed->url(), QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
    EXPECT_EQ(feed->catchUpPort(), 4321);
    // The server lives in this thread, so the handshake can go on only while events are processed.
    ASSERT_TRUE(vntest::spinUntil([&] { return told.count() >= 1; }, 10000));
    EXPECT_TRUE(told.first().first().toBool());

    // The proxy goes: the loss is told (the feed keeps trying meanwhile).
    server.close();
    // Closing the server only stops it listening; connections already made stay open until each
    // peer is closed. With the listening ended first, the feed's retries cannot get back in before
    // the loss is told.
    for (QWebSocket* peer : peers) {
        peer->close();
    }
    ASSERT_TRUE(vntest::spinUntil([&] { return told.count() >= 2; }, 10000));
    EXPECT_FALSE(told.at(1).first().toBool());

    // Released, it is gone; the next call makes another.
    farm.releaseFeed();
    EXPECT_FALSE(farm.hasFeed());
    EXPECT_TRUE(farm.feed());
    EXPECT_TRUE(farm.hasFeed());
    // The sockets are children of the server; deleting them here, while it still exists, also
    // takes them off its list.
    qDeleteAll(peers);
    // The ports are static and outlive this context, so they are put back to zero for the tests
    // that follow.
    FarmContext::setFeedPorts(0, 0);
}

}  // namespace
