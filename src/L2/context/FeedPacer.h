#pragma once
// The change feed's batches into a row store at the pace of a list: the
// first batch after a quiet spell goes in at once, those that come within
// the interval after it wait and go in together when it ends, each id with
// its last word (the columns of its updates merged in order; a removal
// drops the updates before it). A farm that changes all the time then costs
// every list, mini view and pane of the store a few batches a second, not
// one per frame of the feed, and all of them show the same rows at every
// look. What waits goes in before anything else reaches the store (a poll's
// rows, a reload's beginning), so that what comes later is never followed
// by rows older than it. GUI thread only.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include "context/RowStore.h"
#include "model/RowId.h"

namespace context {

class FeedPacer : public QObject {
    Q_OBJECT
public:
    explicit FeedPacer(RowStore* store, QObject* parent = nullptr);
    ~FeedPacer() override;

    /// The shortest time between two batches into the store; 0 (the
    /// default) lets each in at once.
    void setInterval(int milliseconds);
    int interval() const { return intervalMs_; }
    /// Whether rows or removals wait for the interval to end.
    bool waiting() const { return !rows_.isEmpty() || !removals_.isEmpty(); }

    void applyUpdates(const RowStore::Rows& rows);
    void applyRemovals(const QVariantList& ids);
    /// What waits goes into the store now.
    void flush();

private:
    bool dueNow() const;
    void waitForInterval();

    QPointer<RowStore> store_;
    int intervalMs_ = 0;
    QElapsedTimer sinceLast_;
    QTimer timer_;
    RowStore::Rows rows_;
    QVariantList removals_;
    QHash<model::RowId, int> removalAt_;
};

}  // namespace context
