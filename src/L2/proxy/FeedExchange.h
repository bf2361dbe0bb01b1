#pragma once

// What the change feed's reader thread and the GUI thread share, under one
// standard mutex (never held while a signal is emitted): the limits the GUI
// thread sets, the one batch on its way to the GUI thread, and the figures
// the reader shows.

#include <QAbstractSocket>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "proxy/FeedBatch.h"

namespace proxy {

/// Counts of one feed since it was made (for the window's diagnostics, the
/// tests and the benchmarks).
struct FeedStatistics {
    qint64 frames = 0;            // web socket frames received
    qint64 unreadableFrames = 0;  // frames whose header or body did not read
    qint64 messagesDelivered = 0;
    qint64 batchesDelivered = 0;  // hand-overs to the GUI thread
    qint64 reloads = 0;           // batches that told the lists to reload
    qint64 overflows = 0;         // times the held messages ran over the bounds
    qint64 catchUps = 0;          // catch-up connections opened
    qint64 catchUpFailures = 0;   // catch-ups that brought nothing whole
    qint64 serialJumps = 0;       // frames too far ahead, taken as a fresh start
    qint64 lateFrames = 0;        // frames a little older than the last, not a restart
    int lastRetryPauseMs = 0;     // the pause before the last retry of a catch-up
    qint64 trims = 0;             // times freed memory was given back to the system
    int mostHeld = 0;             // messages held at most at once
    qint64 mostHeldBytes = 0;     // bytes of what was held at most at once
    int largestBatch = 0;         // entries of the largest batch
};

struct FeedExchange {
    mutable std::mutex mutex;

    // ---- limits: set by the GUI thread, read by the reader ----
    int gapTimeoutMs = 3000;
    // Messages held behind a gap, and what they take in memory.
    int queueLimit = 100000;
    qint64 queueByteLimit = qint64(64) * 1024 * 1024;
    // Rows and ids a batch waiting for the GUI thread may gather, and what
    // they take in memory.
    int batchEntryLimit = 200000;
    qint64 batchByteLimit = qint64(32) * 1024 * 1024;
    qint64 catchUpMaxBytes = qint64(256) * 1024 * 1024;
    int catchUpTimeoutMs = 10000;
    int reconnectDelayMs = 3000;
    int catchUpPort = 0;
    // Serials a frame may skip at most: a frame further ahead than that
    // (or than the next serial to deliver) cannot be caught up with and is
    // taken as a fresh start of the feed, the lists reload once. A catch-up
    // asks for no more serials than that at once either.
    quint64 gapLimit = 10000;
    // A catch-up that failed is tried again after a pause that doubles with
    // each failure in a row, from the first to the most; the pause is drawn
    // between its half and its whole by `random` (a value in [0, 1]; the
    // reader draws one itself when it is empty). A success, or a quiet time
    // of twice the most, starts again from the first.
    // A proxy that starts its serials again (or jumps) within this long of
    // the last time reloads the lists only once the time is over.
    int restartCoolDownMs = 10000;
    int catchUpRetryFirstMs = 1000;
    int catchUpRetryMostMs = 60000;
    std::function<double()> random;

    // ---- the hand-over: one batch at a time ----
    std::unique_ptr<FeedBatch> outbox;

    // ---- what the reader shows ----
    quint64 lastReceived = 0;
    quint64 lastDelivered = 0;
    int held = 0;
    int catchUpsInFlight = 0;
    QAbstractSocket::SocketState socketState = QAbstractSocket::UnconnectedState;
    FeedStatistics statistics;

    // Cleared by stop(): nothing is handed on any more.
    std::atomic<bool> running{true};
};

}  // namespace proxy
