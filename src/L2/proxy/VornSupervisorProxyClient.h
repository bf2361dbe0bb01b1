#pragma once

// The supervisor change feed: a web socket to the supervisor proxy whose
// binary frames are numbered changes of the farm's jobs and workers.
// Everything of a frame is read on the client's reader thread
// (FeedReader): the order of the serials, what is missing (fetched over a
// TCP catch-up connection, one at a time, gaps merged) and the frame's
// body. The GUI thread gets the changes in batches: everything that came in
// order while it was busy with the last batch, folded into one net change
// per item, one batch on its way at a time. The signals below are emitted
// on the GUI thread when it takes a batch, at most one of each per batch,
// so that a receiver applies a batch in one pass.
//
// The feed's peer is not trusted: frames are read with the stream checked
// and dropped with a warning (of each kind at most every few seconds) when
// they do not read whole; what is held for delivery is bounded, in count
// and in bytes, whatever the GUI thread's speed (messages behind a gap, the
// batch waiting for the GUI thread, the socket's read buffer); past a bound
// everything held is dropped and the lists are told to reload once
// (reconnected()). After a drop, and once a heavy stream of frames has gone
// quiet, the freed memory is given back to the system. A catch-up reply is
// bounded and a catch-up that never completes is released; a gap
// that cannot be filled is given up after a bounded wait (with one retry)
// and the lists reload; a proxy whose serials start again below the last
// one, or jump further ahead than a catch-up could bring, is treated the
// same way. A catch-up that fails is tried again after a growing pause.

#include <QAbstractSocket>
#include <QObject>
#include <QThread>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>

#include "config/Constants.h"
#include "proxy/FeedExchange.h"
#include "type/NetworkMessage.h"

namespace proxy {

/// The change feed's ports on the supervisor host: the WebSocket feed and
/// its catch-up service.
constexpr int webSocketPort = config::constants::webSocketPort;
constexpr int proxyCatchUpPort = config::constants::proxyCatchUpPort;
/// The feed is plain WebSocket (no TLS), its frames not scrambled.
constexpr bool webSocketUseSSL = config::constants::webSocketUseSSL;
constexpr bool webSocketUseEncryption = config::constants::webSocketUseEncryption;

class FeedReader;
struct FeedExchange;

class VornSupervisorProxyClient : public QObject {
    Q_OBJECT

public:
    using Statistics = FeedStatistics;

    /// Starts the reader thread, which opens the web socket to `url` at once.
    explicit VornSupervisorProxyClient(const QUrl& url, QObject* parent = nullptr);
    /// Stops delivery, ends the reader thread (the socket is closed with the
    /// normal close code there); nothing of the feed runs afterwards.
    ~VornSupervisorProxyClient() override;

    /// Ends delivery: frames are still received and held (within the
    /// bounds), nothing is emitted any more.
    void stop();

    // ---- limits and waits (the defaults suit the program; tests shorten) ----
    /// How long delivery may wait at a missing serial before the catch-up is
    /// tried once more, and after that before the gap is given up.
    void setGapTimeout(int milliseconds);
    int gapTimeout() const;
    /// Messages held behind a missing serial at most (and serials a catch-up
    /// asks for at once); past it the held messages are dropped and the lists
    /// reload.
    void setQueueLimit(int messages);
    /// What the messages held behind a missing serial may take in memory
    /// (about four times their frames' bytes) at most.
    void setQueueByteLimit(qint64 bytes);
    /// Rows and removed ids the batch waiting for the GUI thread may gather,
    /// and what they may take in memory; past either the batch is dropped
    /// and the lists reload. A batch of one message is not dropped for its
    /// bytes (a frame is at most 64 MB).
    void setBatchEntryLimit(int entries);
    void setBatchByteLimit(qint64 bytes);
    /// Bytes a catch-up reply may take at most, and how long its connection
    /// may take in all before it is released.
    void setCatchUpLimits(qint64 maxBytes, int timeoutMs);
    /// Serials a frame may skip at most before it is taken as a fresh start
    /// of the feed (the lists reload once); also the most serials one
    /// catch-up asks for.
    void setGapLimit(quint64 serials);
    /// After a fresh start of the feed (serials started again or jumped)
    /// the lists reload at once; further ones within this time reload them
    /// once at its end.
    void setRestartCoolDown(int milliseconds);
    /// The pause before a failed catch-up is tried again: the first, doubled
    /// with each failure in a row up to the most, drawn between its half and
    /// its whole by `random` (values in [0, 1]; empty: the system's).
    void setCatchUpRetry(int firstMs, int mostMs, std::function<double()> random = {});
    /// How long the client waits after a drop before it opens the socket
    /// again.
    void setReconnectDelay(int milliseconds);
    /// The catch-up's TCP port on the feed's host (proxyCatchUpPort).
    void setCatchUpPort(int port);
    int catchUpPort() const;
    QUrl url() const { return url_; }

    // ---- state, for the window's diagnostics and for tests ----
    quint64 lastReceivedSerial() const;
    /// The serial of the last message emitted (its batch's signals are out).
    quint64 lastDeliveredSerial() const;
    /// Messages received and not handed on yet.
    int queuedCount() const;
    /// Catch-up connections open now (0 or 1).
    int catchUpsInFlight() const;
    QAbstractSocket::SocketState socketState() const;
    Statistics statistics() const;

signals:
    void jobsUpdated(const type::VornItemModelData& data);
    void jobsRemoved(const QVariantList& removedJobIds);
    void workersUpdated(const type::VornItemModelData& data);
    void workersRemoved(const QVariantList& removedWorkerIds);
    void connected();
    void reconnected();
    void disconnected();
    /// Declared for receivers; the client itself never emits it.
    void sendRequired();

private:
    /// Takes the batch the reader handed over and emits it (GUI thread).
    void takeBatch();
    void onSocketConnected();

    const QUrl url_;
    const std::shared_ptr<FeedExchange> exchange_;
    QThread readerThread_;
    FeedReader* reader_ = nullptr;
    bool everConnected_ = false;
};

}  // namespace proxy
