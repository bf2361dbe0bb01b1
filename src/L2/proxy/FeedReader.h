#pragma once

// The reading side of the change feed, on a thread of its own (the client's
// reader thread): the web socket, the catch-up connections, the order of
// the serials and what is held until the GUI thread takes it. Nothing of a
// frame is read on the GUI thread.
//
// Messages that come in order are folded into the batch waiting for the
// GUI thread (FeedBatch); messages behind a missing serial are held until
// the catch-up brings it or the gap is given up. One batch at a time is on
// its way to the GUI thread: batchReady() says that it waits in the
// exchange, and the next one goes only after the GUI thread took it
// (batchTaken()). What is held is bounded in count and in bytes (messages
// behind a gap, the rows and ids of the waiting batch, the socket's read
// buffer), so that a GUI thread of any speed meets a bounded feed: past a
// bound everything held is dropped and the lists are told to reload once;
// frames are dropped until the GUI thread has taken that reload, and the
// feed then starts afresh from the next frame. After a drop, and after a
// heavy stream of frames once it has gone quiet and its last batch was
// taken, the freed memory is given back to the system.
//
// At most one catch-up connection is open; serials that go missing
// meanwhile are merged and asked for by the next one. A catch-up that fails
// is asked for again after a pause that grows with each failure in a row
// (doubling, bounded, with a random part), so a catch-up service that hangs
// up costs a few connections a minute. A frame that skips more serials than
// a catch-up could bring is a fresh start of the feed: the lists reload
// once, and a proxy that starts again and again reloads them at most once
// per pause. A frame a little older than the last one is late or sent
// again: it fills its gap or is dropped; a serial of 1, one further back
// than a catch-up brings, or two old frames in a row are a proxy that
// started again.
//
// Made on the GUI thread without children and moved to the reader thread;
// start() and everything after run there.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <map>
#include <memory>

#include "proxy/FeedBatch.h"
#include "proxy/FeedExchange.h"

class QTcpSocket;
class QWebSocket;

namespace proxy {

class FeedReader : public QObject {
    Q_OBJECT

public:
    FeedReader(const QUrl& url, std::shared_ptr<FeedExchange> exchange);
    ~FeedReader() override;

    /// Makes the socket and opens the feed (reader thread).
    void start();

signals:
    /// A batch waits in the exchange's outbox.
    void batchReady();
    /// Emitted by the GUI thread once it has taken the batch.
    void batchTaken();
    void socketConnected();
    /// About the reconnect delay after a drop, once the reopening started.
    void socketDisconnected();

private:
    struct Held {
        type::NetworkMessage message;
        qint64 bytes = 0;  // in memory
    };
    struct CatchUp;

    void onBinaryMessage(const QByteArray& frame);
    void onDisconnected();
    void onBatchTaken();
    /// A decoded message, live or caught up, and its frame's bytes.
    void accept(type::NetworkMessage&& message, qint64 frameBytes);
    /// Folds the messages held right behind the next serial in.
    void foldHeldRun();
    void markMissing(quint64 from, quint64 to);
    void startCatchUp();
    void readCatchUp();
    void releaseCatchUp(const QString& problem);
    /// After a failed catch-up: the next one waits for the retry timer.
    void scheduleRetry();
    void checkStall();
    /// A frame older than the last one received, not a restart: fills its
    /// gap when it is still missing, else is dropped.
    void lateFrame(quint64 serial, const QByteArray& frame);
    /// The proxy started its serials again at `serial` (or jumped beyond
    /// any gap): the lists reload, at most once per restart pause.
    void restartAt(quint64 serial);
    /// The end of a restart pause in which the proxy started again.
    void reloadAfterRestarts();
    /// Drops everything held; the lists reload once.
    void overflow(const QString& why);
    /// Hands the waiting batch on when none is on its way.
    void pump();
    /// Gives freed memory back to the system when one is due and the feed is
    /// quiet.
    void giveMemoryBack();
    void publishState();
    /// Logs a warning of a kind at most every few seconds, with a count of
    /// the ones left out meanwhile.
    void warnLimited(const QString& kind, const QString& text);
    /// The same for the debug output.
    void debugLimited(const QString& kind, const QString& text);
    /// Whether a line of this kind is written now; the text to write (with
    /// the count of those left out meanwhile) in `text`.
    bool limitedLine(const QString& kind, QString& text);

    const QUrl url_;
    const std::shared_ptr<FeedExchange> exchange_;
    QWebSocket* socket_ = nullptr;
    QTimer* stallTimer_ = nullptr;
    // Runs while a reload for a restart waits for the end of the pause
    // after the last one.
    QTimer* restartTimer_ = nullptr;
    qint64 lastRestartMs_ = -1;
    // Runs while a failed catch-up waits for its retry.
    QTimer* retryTimer_ = nullptr;
    int failuresInRow_ = 0;
    qint64 lastFailureMs_ = 0;

    // Gap finding on live frames.
    quint64 lastReceived_ = 0;
    // The last old frame dropped as late or repeated while no newer frame
    // came since (0 for none): the next one right after it is a restart.
    quint64 lateSerial_ = 0;
    bool baseline_ = true;
    // Delivery: the next serial to fold in (meaningless until started_).
    bool started_ = false;
    quint64 next_ = 0;
    // Messages behind a missing serial, by serial, and what they take.
    std::map<quint64, Held> held_;
    qint64 heldBytes_ = 0;
    // The batch waiting for the GUI thread, and whether one is on its way
    // (and what it takes).
    FeedBatch ready_;
    bool inFlight_ = false;
    qint64 inFlightBytes_ = 0;
    bool reloadInFlight_ = false;
    // Past a bound: frames are dropped until the reload was taken.
    bool discarding_ = false;
    // Missing serials not asked for yet: first -> last, merged.
    std::map<quint64, quint64> missing_;
    std::unique_ptr<CatchUp> catchUp_;
    // Counts restarts and overflows: a catch-up of before brings serials
    // that mean other changes now.
    quint64 generation_ = 0;
    // Waiting at a missing serial.
    quint64 stalledAt_ = 0;
    qint64 stalledSinceMs_ = 0;
    bool retried_ = false;
    bool reconnecting_ = false;
    QElapsedTimer clock_;
    struct Warned {
        qint64 atMs = -1;
        int leftOut = 0;
    };
    QHash<QString, Warned> warned_;
    int mostHeld_ = 0;
    qint64 mostHeldBytes_ = 0;
    // Giving freed memory back: frame bytes since the last time, whether
    // it is due, and when the last frame came.
    qint64 bytesSinceTrim_ = 0;
    bool trimDue_ = false;
    qint64 lastFrameMs_ = 0;
};

}  // namespace proxy
