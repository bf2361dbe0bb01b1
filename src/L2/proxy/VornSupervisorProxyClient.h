#pragma once

// The supervisor change feed: a web socket to the supervisor proxy whose
// binary frames are numbered changes of the farm's jobs and workers. A
// frame's header (serial, change type) is read on the GUI thread, which keeps
// the order and asks for what is missing; its body is read by the delivery
// task, so the GUI thread's share of a busy feed stays small. Missed
// serials are fetched over a TCP catch-up connection; the messages are handed
// on strictly in serial order, as signals emitted from a delivery task on
// Qt's global thread pool (receivers on the GUI thread get them queued).
//
// The feed's peer is not trusted: frames are read with the stream checked and
// dropped with a warning when they do not read whole, the queue and every
// catch-up reply are bounded, a catch-up that never completes is released,
// and a gap that cannot be filled is given up after a bounded wait (with one
// retry): the lists are told to reload (reconnected()) and delivery goes on
// from the next serial it has. A proxy whose serials start again below the
// last one is treated the same way.

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QWebSocket>
#include <memory>

#include "type/NetworkMessage.h"

namespace proxy {

/// The change feed's ports on the supervisor host: the WebSocket feed and
/// its catch-up service.
constexpr int webSocketPort = 50555;
constexpr int proxyCatchUpPort = 50556;
/// The feed is plain WebSocket (no TLS), its frames not scrambled.
constexpr bool webSocketUseSSL = false;
constexpr bool webSocketUseEncryption = false;

class VornSupervisorProxyClient : public QObject {
    Q_OBJECT

public:
    /// Opens the web socket to `url` at once and starts the delivery task.
    explicit VornSupervisorProxyClient(const QUrl& url, QObject* parent = nullptr);
    /// Stops delivery, waits for the delivery task to end (it never touches
    /// the client afterwards), closes the socket with the normal close code.
    ~VornSupervisorProxyClient() override;

    /// Ends delivery: frames are still received and queued, nothing is
    /// emitted any more.
    void stop();

    // ---- limits and waits (the defaults suit the program; tests shorten) ----
    /// How long delivery may wait at a missing serial before the catch-up is
    /// tried once more, and after that before the gap is given up.
    void setGapTimeout(int milliseconds);
    int gapTimeout() const { return gapTimeoutMs_; }
    /// Messages held for delivery at most; a frame beyond is dropped (its
    /// serial is fetched again by catch-up later, or given up).
    void setQueueLimit(int messages);
    /// Bytes a catch-up reply may take at most, and how long its connection
    /// may take in all before it is released.
    void setCatchUpLimits(qint64 maxBytes, int timeoutMs);
    /// How long the client waits after a drop before it opens the socket
    /// again (while the GUI thread keeps processing events).
    void setReconnectDelay(int milliseconds);
    /// The catch-up's TCP port on the feed's host (proxyCatchUpPort).
    void setCatchUpPort(int port) { catchUpPort_ = port; }
    int catchUpPort() const { return catchUpPort_; }

    // ---- state, for the window's diagnostics and for tests ----
    quint64 lastReceivedSerial() const { return lastReceived_; }
    quint64 lastDeliveredSerial() const;
    int queuedCount() const;
    /// Catch-up connections open now.
    int catchUpsInFlight() const { return catchUps_; }
    QAbstractSocket::SocketState socketState() const { return socket_.state(); }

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

public slots:
    void onConnected();
    void onDisconnected();
    void onBinaryMessageReceived(const QByteArray& message);
    void onSslErrors(const QList<QSslError>& errors);

private:
    struct Shared;

    /// Starts a catch-up for the serials from..to (both included).
    void requestMissingMessages(quint64 from, quint64 to);
    /// Reads a frame into a message; false (with a warning) when it does not
    /// read whole. Called by the delivery task.
    bool rawNetworkDataToNetworkMessage(const QByteArray& frame, type::NetworkMessage& message);
    /// Emits one message's signal (delivery task).
    void processNetworkMessage(const type::NetworkMessage& message);
    /// Stores a message under its serial unless the queue is full; a live
    /// frame is stored with its body still to be read.
    bool enqueue(type::NetworkMessage message, const QByteArray& frame = QByteArray());
    /// Starts reading a queued frame's body on a reader thread.
    void readAhead(quint64 serial, const QByteArray& frame);
    /// A live frame whose body did not read whole: fetched by catch-up.
    void onUnreadableFrame(quint64 serial);
    /// Looks whether delivery waits at a missing serial; retries the catch-up
    /// once, then gives the gap up.
    void checkStall();
    /// Drops what is queued and takes `serial` as the start of the feed; the
    /// lists are told to reload.
    void restartAt(quint64 serial);
    void deliveryLoop();

    QWebSocket socket_;
    QUrl url_;
    std::shared_ptr<Shared> shared_;
    QTimer stallTimer_;
    // Read queued frames' bodies ahead of the delivery task.
    QThreadPool readers_;

    // GUI thread only.
    quint64 lastReceived_ = 0;
    bool baseline_ = true;
    bool everConnected_ = false;
    bool reconnecting_ = false;
    bool destroying_ = false;
    int catchUps_ = 0;
    quint64 stalledAt_ = 0;
    qint64 stalledSinceMs_ = 0;
    bool retried_ = false;
    // Counts the restarts of the feed: a catch-up of an older feed brings
    // serials that mean other changes now.
    quint64 generation_ = 0;

    int gapTimeoutMs_ = 3000;
    int queueLimit_ = 100000;
    qint64 catchUpMaxBytes_ = qint64(256) * 1024 * 1024;
    int catchUpTimeoutMs_ = 10000;
    int reconnectDelayMs_ = 3000;
    int catchUpPort_;
};

}  // namespace proxy
