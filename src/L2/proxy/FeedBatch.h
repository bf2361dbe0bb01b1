#pragma once

// What the change feed hands the GUI thread at once: every message that
// came in order while the GUI thread was busy with the last hand-over,
// folded into its net effect per item. A row updated three times is one
// update with its last row; a row updated and then removed is one removal,
// a row removed and then updated again one update. A batch may also tell
// the lists to reload first (a gap given up, a proxy started again, a feed
// that ran over its bounds): its changes then come after the reload.
//
// A batch also keeps what its rows and ids cost in memory, each entry
// with the share of its message's cost that it was given when it came, so
// that the feed can bound the batch in bytes as well as in entries.
//
// A batch is made and filled on the feed's reader thread and handed over
// whole; it is a plain value.

#include <QMap>
#include <QVariant>
#include <QVariantList>

#include "type/NetworkMessage.h"

namespace proxy {

class FeedBatch {
public:
    /// A batch that tells the lists to reload before its changes.
    static FeedBatch reloading();

    /// Folds in the next message (messages come in serial order); a change
    /// type the feed does not know only counts. `cost` is what the message's
    /// rows or ids take in memory, shared out evenly among them.
    void add(type::NetworkMessage&& message, qint64 cost = 0);

    bool reload() const { return reload_; }
    /// Messages folded in, and the serial of the last of them.
    int messages() const { return messages_; }
    quint64 lastSerial() const { return lastSerial_; }
    /// Rows and removed ids held: what the batch costs the GUI thread.
    int entries() const;
    /// What the entries held cost in memory (the shares of their messages'
    /// costs; a replaced or removed entry's share goes with it).
    qint64 bytes() const { return bytes_; }
    bool isEmpty() const { return messages_ == 0 && !reload_; }

    /// Whether a message of each kind came (an update message without rows
    /// still makes its signal go out).
    bool hasJobUpdates() const { return jobs_.updatesCame; }
    bool hasJobRemovals() const { return jobs_.removalsCame; }
    bool hasWorkerUpdates() const { return workers_.updatesCame; }
    bool hasWorkerRemovals() const { return workers_.removalsCame; }
    const type::VornItemModelData& jobUpdates() const { return jobs_.updated; }
    const type::VornItemModelData& workerUpdates() const { return workers_.updated; }
    /// Removed ids in the order of their (last) removal.
    QVariantList jobRemovals() const { return jobs_.removedInOrder(); }
    QVariantList workerRemovals() const { return workers_.removedInOrder(); }

private:
    struct Side {
        type::VornItemModelData updated;
        // Removed id -> the position of its removal.
        QMap<QVariant, quint64> removed;
        // The cost of each entry, updated or removed (the two are disjoint).
        QMap<QVariant, qint64> costs;
        bool updatesCame = false;
        bool removalsCame = false;
        QVariantList removedInOrder() const;
    };
    void fold(Side& side, type::NetworkMessage& message, bool update, qint64 cost);
    void setCost(Side& side, const QVariant& key, qint64 cost);

    Side jobs_;
    Side workers_;
    quint64 position_ = 0;
    int messages_ = 0;
    quint64 lastSerial_ = 0;
    qint64 bytes_ = 0;
    bool reload_ = false;
};

}  // namespace proxy
