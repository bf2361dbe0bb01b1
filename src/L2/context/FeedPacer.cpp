/*
 * Holds back batches of rows and removals on their way into a store. applyUpdates() and
 * applyRemovals() pass a batch straight on when the interval has run out and nothing waits;
 * otherwise they merge it into rows_ and removals_ and leave it to one timer. flush() empties
 * both, called by that timer, by the store's aboutToApply or by an interval set to 0.
 */
#include "context/FeedPacer.h"

#include <algorithm>

namespace context {

FeedPacer::FeedPacer(RowStore* store, QObject* parent) : QObject(parent), store_(store) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FeedPacer::flush);
    if (store != nullptr) {
        connect(store, &RowStore::aboutToApply, this, &FeedPacer::flush);
    }
}

FeedPacer::~FeedPacer() = default;

void FeedPacer::setInterval(int milliseconds) {
    intervalMs_ = std::max(0, milliseconds);
    if (intervalMs_ == 0) {
        flush();
    }
}

bool FeedPacer::dueNow() const {
    return intervalMs_ == 0 || !sinceLast_.isValid() || sinceLast_.elapsed() >= intervalMs_;
}

void FeedPacer::waitForInterval() {
    // A running timer is left alone: started anew by each batch, it would never fire under a
    // steady feed.
    if (timer_.isActive()) {
        return;
    }
    // With an interval of 500 and a batch 120 ms after the last one, 380 ms are left; an interval
    // already over gives 0.
    const qint64 left = sinceLast_.isValid() ? intervalMs_ - sinceLast_.elapsed() : 0;
    timer_.start(static_cast<int>(std::max<qint64>(0, left)));
}

void FeedPacer::applyUpdates(const RowStore::Rows& rows) {
    if (rows.isEmpty()) {
        return;
    }
    // When the timer is late, the batch joins what waits, so that both go in together.
    if (dueNow() && !waiting()) {
        sinceLast_.start();
        if (store_) {
            store_->applyUpdates(rows);
        }
        return;
    }
    // Merged as the store would apply them one after the other: the
    // columns each brings, the newest record.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        auto held = rows_.find(it.key());
        if (held == rows_.end()) {
            rows_.insert(it.key(), it.value());
            continue;
        }
        for (auto value = it.value().values.cbegin(); value != it.value().values.cend(); ++value) {
            held.value().values.insert(value.key(), value.value());
        }
        // An update without a record leaves the waiting one in place.
        if (it.value().element) {
            held.value().element = it.value().element;
        }
        held.value().kind = it.value().kind;
    }
    waitForInterval();
}

void FeedPacer::applyRemovals(const QVariantList& ids) {
    if (ids.isEmpty()) {
        return;
    }
    if (dueNow() && !waiting()) {
        sinceLast_.start();
        if (store_) {
            store_->applyRemovals(ids);
        }
        return;
    }
    for (const QVariant& id : ids) {
        // An update before the removal is void; one after it brings the row
        // anew (removals go in first).
        rows_.remove(id);
        const model::RowId key(id);
        if (!removalAt_.contains(key)) {
            removalAt_.insert(key, removals_.size());
            removals_.append(id);
        }
    }
    waitForInterval();
}

void FeedPacer::flush() {
    timer_.stop();
    if (!waiting()) {
        return;
    }
    // Taken out before the store is called: its aboutToApply enters flush() again, which must find
    // nothing waiting, or it would apply the same rows without end.
    const QVariantList removals = removals_;
    const RowStore::Rows rows = rows_;
    removals_.clear();
    removalAt_.clear();
    rows_.clear();
    sinceLast_.start();
    if (!store_) {
        return;
    }
    if (!removals.isEmpty()) {
        store_->applyRemovals(removals);
    }
    if (!rows.isEmpty()) {
        store_->applyUpdates(rows);
    }
}

}  // namespace context
