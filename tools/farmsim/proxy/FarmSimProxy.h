#pragma once

// The simulated farm's supervisor proxy: publishes the changes of a FarmSim
// on a web socket (one binary frame per change: jobs changed or new, jobs
// removed, workers changed, workers removed, with consecutive serials) and
// answers catch-up requests on TCP from a bounded history. Rows are made as
// the program's own lists make them (util::jobItemData / workerItemData).
//
// Changes are found by looking at the farm (scan(): every scanInterval
// milliseconds while a client listens, or when a test calls it): a job or
// worker whose row differs from the last look is published, one that is
// gone is published as removed. The first look only takes the farm as it
// is; the first after a time without clients publishes what changed since
// the look before it. On a large farm the looks
// are spaced so that they take at most a fifth of the time.
//
// Lives on one thread (the one it was made on, or moved to); every call is
// made there. It takes the farm's state lock while it looks.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVector>
#include <cstdint>
#include <map>
#include <memory>

#include "type/NetworkMessage.h"

class FarmSim;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// A flood of valid frames on demand (farmsim --flood, SIGUSR1): messages
// under consecutive serials, as fast as the fastest client reads them (while
// every client has a few megabytes unsent the flood waits; one that stays
// behind is cut off at the bound of a slow reader, so the proxy's own memory
// stays bounded) or at a given rate.
struct FarmSimFloodOptions {
    enum Kind {
        // "jobs removed" frames of ids the farm never has: the lists stay
        // as they are.
        Removals,
        // "jobs updated" frames with the farm's own rows of its first jobs,
        // taken once when the flood starts.
        Updates,
    };
    int seconds = 20;
    Kind kind = Removals;
    // Frames per second at most; 0: as fast as the clients take them.
    int rate = 0;
    // Frames in all; 0: until the time is up.
    qint64 frames = 0;
    // Messages sent in turn instead of the kind's own (each under the
    // flood's next serial).
    QVector<type::NetworkMessage> messages;
};

struct FarmSimProxyOptions {
    QHostAddress bindAddress{QHostAddress::LocalHost};
    int feedPort = 50555;     // web socket; 0: any free port
    int catchUpPort = 50556;  // TCP; 0: any free port
    // Messages kept for catch-up; older ones are forgotten.
    int historyLimit = 10000;
    // Changed records those messages carry at most; older messages are
    // forgotten.
    qint64 historyRows = 50000;
    // Bytes of their frames at most (the history keeps each message as
    // its frame, about what it costs in memory); older messages are
    // forgotten. A job row with its work items is a few kilobytes, so on
    // a big farm this bound is the one that holds.
    qint64 historyBytes = 32 << 20;
    // Milliseconds between looks at the farm; 0: only when scan() is called.
    int scanIntervalMs = 500;
};

class FarmSimProxy : public QObject {
    Q_OBJECT

public:
    FarmSimProxy(FarmSim& sim, const FarmSimProxyOptions& options, QObject* parent = nullptr);
    ~FarmSimProxy() override;

    /// Opens both ports and takes the farm as it is now. False with `error`
    /// set when a port cannot be opened.
    bool start(QString* error = nullptr);
    void stop();
    int feedPort() const;
    int catchUpPort() const;

    /// Looks at the farm and publishes what changed since the last look;
    /// returns the number of frames sent.
    int scan();
    /// Publishes one message under the next serial (which it returns):
    /// sent to every client unless dropped, kept for catch-up unless
    /// forgotten.
    quint64 publish(type::NetworkMessage message);
    /// The rows of these jobs / workers as the farm has them now, as one
    /// update message (ids the farm does not know are left out).
    type::NetworkMessage jobsMessage(const QList<int>& ids);
    type::NetworkMessage workersMessage(const QStringList& names);

    // ---- test controls ----
    /// The message of this serial is not sent live (catch-up still has it).
    void dropSerial(quint64 serial) { dropped_.insert(serial); }
    /// The message of this serial is neither sent nor kept for catch-up.
    void forgetSerial(quint64 serial) { forgotten_.insert(serial); }
    /// The next message is serial 1 again; the history is emptied.
    void restartSerials();
    /// Closes every web socket client connection.
    void closeClients();
    /// Bounds of the catch-up history from now on (see FarmSimProxyOptions).
    void limitHistory(int messages, qint64 rows, qint64 bytes = 32 << 20) {
        options_.historyLimit = messages;
        options_.historyRows = rows;
        options_.historyBytes = bytes;
    }
    /// Messages kept for catch-up, the changed records they carry and the
    /// bytes of their frames.
    int historyMessages() const { return static_cast<int>(history_.size()); }
    qint64 historyRows() const { return historyRows_; }
    qint64 historyBytes() const { return historyBytes_; }
    /// While on, catch-up requests are read but never answered.
    void stallCatchUp(bool on) { stallCatchUp_ = on; }
    /// While on, every catch-up connection is closed as soon as it is
    /// accepted, before its request is read.
    void hangUpCatchUp(bool on) { hangUpCatchUp_ = on; }
    /// Writes catch-up replies in pieces of `bytes` with `pauseMs` between
    /// them (0 bytes: at once).
    void setCatchUpPieces(int bytes, int pauseMs);
    /// A raw frame to every client, outside the serials (hostile peers).
    void sendRaw(const QByteArray& frame);
    /// Starts a flood (a running one goes on with the new options and
    /// length from now); floodEnded() tells how many frames it published.
    void startFlood(const FarmSimFloodOptions& options);
    bool flooding() const { return floodTimer_.isActive(); }

    int clientCount() const { return clients_.size(); }
    quint64 lastSerial() const { return nextSerial_ - 1; }
    int catchUpRequests() const { return catchUpRequests_; }
    /// Times the proxy's own looks found nobody listening (and did not look).
    int looksWithoutClients() const { return looksWithoutClients_; }
    /// Catch-up connections accepted, answered or not, since the start.
    int catchUpConnections() const { return catchUpConnections_; }
    /// When the last ones (256 at most) were accepted: milliseconds since
    /// the proxy was made.
    QVector<qint64> catchUpConnectionTimes() const { return catchUpTimes_; }
    /// Catch-up connections open at once at most, since the start.
    int mostCatchUpsAtOnce() const { return mostCatchUpsAtOnce_; }
    /// Catch-up connections open now.
    int openCatchUps() const { return openCatchUps_; }

    /// What a reader may leave unread before it is cut off: a feed client
    /// whose unsent frames pass this many bytes, or the catch-up
    /// connections together. It is at least the catch-up history's bytes
    /// (what a client cut off can ask for again when it comes back), at
    /// least twice the flood's hold-back and at least twice the frame just
    /// sent, so that no client is cut off for one big look at the farm.
    qint64 readerBacklogLimit(qint64 frameBytes = 0) const;
    /// The feed clients' unsent frames together at most: four clients' worth.
    qint64 feedBacklogLimit(qint64 frameBytes = 0) const {
        return 4 * readerBacklogLimit(frameBytes);
    }
    /// Catch-up connections kept open at once at most: a newer one closes
    /// the oldest.
    enum { kMostCatchUps = 64 };
    /// Feed clients and catch-up connections cut off so far for what they
    /// left unread, or for too many open at once.
    int cutOffClients() const { return cutOffClients_; }
    int cutOffCatchUps() const { return cutOffCatchUps_; }
    /// The feed clients' unsent bytes, all together.
    qint64 feedBacklog() const;
    /// The catch-up connections' unsent bytes, all together.
    qint64 catchUpBacklog() const;

signals:
    void clientConnected();
    void catchUpAnswered(qint64 from, qint64 to, int messages);
    void floodEnded(qint64 frames, qint64 milliseconds);
    /// A feed client was cut off with `unsent` bytes it never read (it
    /// comes back and catches up, as after any lost connection).
    void clientCutOff(qint64 unsent);
    /// A catch-up connection was closed with `unsent` bytes of its reply
    /// unread, the oldest of too many or of too much unread.
    void catchUpCutOff(qint64 unsent);

private:
    void onNewClient();
    void onNewCatchUp();
    void answerCatchUp(QTcpSocket* socket);
    void writePieces(QTcpSocket* socket, QByteArray data);
    void floodSome();
    // Cuts off the feed clients that left too much unread (after a frame
    // of `frameBytes` went to each), the biggest backlog first.
    void cutOffSlowReaders(qint64 frameBytes);
    void cutOff(QWebSocket* client);
    // Closes the oldest catch-up connections while there are too many, or
    // their unsent replies pass the bound (the newest stays).
    void boundCatchUps();

    FarmSim& sim_;
    FarmSimProxyOptions options_;
    QWebSocketServer* feed_;
    QTcpServer* catchUp_;
    QTimer scanTimer_;
    QList<QWebSocket*> clients_;
    quint64 nextSerial_ = 1;
    // A message kept for catch-up: its frame (one block, where the message
    // itself is a tree of records several times its size) and its rows.
    struct Kept {
        QByteArray frame;
        int rows = 0;
        // A message whose frame no client reads back (a change type the
        // feed does not know, as tests publish): kept as it is.
        std::shared_ptr<type::NetworkMessage> unread;
    };
    std::map<quint64, Kept> history_;
    // Rows of the updates in history_, and the bytes of its frames.
    qint64 historyRows_ = 0;
    qint64 historyBytes_ = 0;
    QSet<quint64> dropped_;
    QSet<quint64> forgotten_;
    bool stallCatchUp_ = false;
    bool hangUpCatchUp_ = false;
    int catchUpConnections_ = 0;
    QVector<qint64> catchUpTimes_;
    QElapsedTimer clock_;
    int pieceBytes_ = 0;
    int piecePauseMs_ = 0;
    int catchUpRequests_ = 0;
    int looksWithoutClients_ = 0;
    int openCatchUps_ = 0;
    int mostCatchUpsAtOnce_ = 0;
    // The open catch-up connections, oldest first.
    QList<QTcpSocket*> catchUps_;
    int cutOffClients_ = 0;
    int cutOffCatchUps_ = 0;
    QTimer floodTimer_;
    FarmSimFloodOptions flood_;
    QElapsedTimer floodClock_;
    qint64 floodSent_ = 0;
    QVector<type::NetworkMessage> floodRows_;
    bool baseline_ = false;
    // What the last look saw: a fingerprint of each row.
    QHash<int, std::uint64_t> jobPrints_;
    QHash<QString, std::uint64_t> workerPrints_;
};
