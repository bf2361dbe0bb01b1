#pragma once

// A simulated farm with its supervisor proxy on free loopback ports, and a
// recorder of everything a change-feed client emits.

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <memory>
#include <mutex>

#include "EventLoopHelpers.h"
// The client library's members include names that Qt defines as macros.
#pragma push_macro("slots")
#undef slots
#include "FarmSimFixture.h"
#pragma pop_macro("slots")
#include "farmsim/proxy/FarmSimProxy.h"
#include "proxy/VornSupervisorProxyClient.h"

namespace vntest {

// What one client emitted, in the order the GUI thread received it.
struct FeedEvent {
    FeedEvent(QString s = QString(), QVariantList i = {}, type::VornItemModelData r = {})
        : signal(std::move(s)), ids(std::move(i)), rows(std::move(r)) {}
    QString signal;  // "jobsUpdated", "jobsRemoved", ..., "connected"
    QVariantList ids;
    type::VornItemModelData rows;
};

class FeedRecorder : public QObject {
public:
    void attach(proxy::VornSupervisorProxyClient& client) {
        using C = proxy::VornSupervisorProxyClient;
        connect(&client, &C::jobsUpdated, this, [this](const type::VornItemModelData& rows) {
            add({QStringLiteral("jobsUpdated"), rows.keys(), rows});
        });
        connect(&client, &C::workersUpdated, this, [this](const type::VornItemModelData& rows) {
            add({QStringLiteral("workersUpdated"), rows.keys(), rows});
        });
        connect(&client, &C::jobsRemoved, this, [this](const QVariantList& ids) {
            add({QStringLiteral("jobsRemoved"), ids, {}});
        });
        connect(&client, &C::workersRemoved, this, [this](const QVariantList& ids) {
            add({QStringLiteral("workersRemoved"), ids, {}});
        });
        connect(&client, &C::connected, this, [this] { add({QStringLiteral("connected")}); });
        connect(&client, &C::reconnected, this, [this] { add({QStringLiteral("reconnected")}); });
        connect(&client, &C::disconnected, this, [this] { add({QStringLiteral("disconnected")}); });
    }

    QVector<FeedEvent> events() const { return events_; }
    int count(const QString& signal) const {
        int n = 0;
        for (const FeedEvent& e : events_) {
            n += e.signal == signal ? 1 : 0;
        }
        return n;
    }
    // The ids of every removal event (the tests number their messages so).
    QList<int> removedIds() const {
        QList<int> ids;
        for (const FeedEvent& e : events_) {
            if (e.signal == QLatin1String("jobsRemoved")) {
                for (const QVariant& id : e.ids) {
                    ids << id.toInt();
                }
            }
        }
        return ids;
    }
    // The rows of every update event of one signal, later ones winning.
    type::VornItemModelData rowsOf(const QString& signal) const {
        type::VornItemModelData rows;
        for (const FeedEvent& e : events_) {
            if (e.signal == signal) {
                for (auto it = e.rows.cbegin(); it != e.rows.cend(); ++it) {
                    rows.insert(it.key(), it.value());
                }
            }
        }
        return rows;
    }
    // Where the event that names `tag` among its removed ids is; -1: none.
    int indexOfTag(int tag) const {
        for (int i = 0; i < events_.size(); ++i) {
            if (events_[i].signal == QLatin1String("jobsRemoved") &&
                events_[i].ids.contains(QVariant(tag))) {
                return i;
            }
        }
        return -1;
    }
    QStringList signalNames() const {
        QStringList names;
        for (const FeedEvent& e : events_) {
            names << e.signal;
        }
        return names;
    }
    void clear() { events_.clear(); }

private:
    void add(FeedEvent event) { events_.append(std::move(event)); }
    QVector<FeedEvent> events_;
};

class FeedFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FarmSimOptions o = farmSimTestOptions();
        o.subPort = -1;
        farm_ = std::make_unique<FarmSimRunner>(o);
        ASSERT_TRUE(farm_->started()) << farm_->sim().error();
        FarmSimProxyOptions po;
        po.feedPort = 0;
        po.catchUpPort = 0;
        po.scanIntervalMs = scanIntervalMs();
        proxy_ = std::make_unique<FarmSimProxy>(farm_->sim(), po);
        QString error;
        ASSERT_TRUE(proxy_->start(&error)) << error.toStdString();
    }

    // How often the proxy looks at the farm on its own; 0: never (the
    // tests publish themselves).
    virtual int scanIntervalMs() const { return 0; }

    void TearDown() override {
        client_.reset();
        proxy_.reset();
        farm_.reset();
    }

    // A client of the proxy with short waits; returns once it is connected.
    proxy::VornSupervisorProxyClient& connectClient(int gapTimeoutMs = 300) {
        int joined = 0;
        QObject context;
        QObject::connect(proxy_.get(), &FarmSimProxy::clientConnected, &context,
                         [&joined] { ++joined; });
        client_ = std::make_unique<proxy::VornSupervisorProxyClient>(
            QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(proxy_->feedPort())));
        client_->setCatchUpPort(proxy_->catchUpPort());
        client_->setGapTimeout(gapTimeoutMs);
        client_->setReconnectDelay(200);
        client_->setCatchUpLimits(1 << 20, 1000);
        recorder_.attach(*client_);
        EXPECT_TRUE(spinUntil([&] { return joined > 0 && recorder_.count("connected") > 0; }));
        return *client_;
    }

    // A removal message naming `tag`: the tests read the order of delivery
    // from the tags.
    quint64 publishTag(int tag) {
        type::NetworkMessage m;
        m.changeType = type::NetworkMessage::JobsRemoved;
        m.removedIds << tag;
        return proxy_->publish(m);
    }

    bool waitForTags(const QList<int>& tags, int timeoutMs = 5000) {
        return spinUntil([&] { return recorder_.removedIds().size() >= tags.size(); }, timeoutMs) &&
               recorder_.removedIds() == tags;
    }

    FarmSim& sim() { return farm_->sim(); }
    FarmSimProxy& proxy() { return *proxy_; }
    FeedRecorder& recorder() { return recorder_; }
    std::unique_ptr<proxy::VornSupervisorProxyClient>& client() { return client_; }

private:
    std::unique_ptr<FarmSimRunner> farm_;
    std::unique_ptr<FarmSimProxy> proxy_;
    FeedRecorder recorder_;
    std::unique_ptr<proxy::VornSupervisorProxyClient> client_;
};

}  // namespace vntest
