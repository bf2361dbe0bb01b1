/*
 * Folds feed messages into one net change per item, kept apart for jobs and workers. add picks the
 * side and the kind of change, and fold moves each id between the updated and removed maps so that
 * it is never in both. Costs follow the ids, and bytes_ is kept equal to their sum.
 */
#include "proxy/FeedBatch.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace proxy {

FeedBatch FeedBatch::reloading() {
    FeedBatch batch;
    batch.reload_ = true;
    return batch;
}

void FeedBatch::add(type::NetworkMessage&& message, qint64 cost) {
    // Counted before the type is looked at, so a message of an unknown type still makes the batch
    // non-empty and moves the last serial on.
    ++messages_;
    lastSerial_ = static_cast<quint64>(message.serial);
    switch (message.changeType) {
        case type::NetworkMessage::JobsUpdated:
            fold(jobs_, message, true, cost);
            break;
        case type::NetworkMessage::JobsRemoved:
            fold(jobs_, message, false, cost);
            break;
        case type::NetworkMessage::WorkersUpdated:
            fold(workers_, message, true, cost);
            break;
        case type::NetworkMessage::WorkersRemoved:
            fold(workers_, message, false, cost);
            break;
        default:
            break;
    }
}

void FeedBatch::fold(Side& side, type::NetworkMessage& message, bool update, qint64 cost) {
    if (update) {
        side.updatesCame = true;
        // Integer division drops the remainder: a cost of 100 over 3 rows counts 33 each. The
        // lower bound of 1 avoids dividing by zero for a message without rows.
        const qint64 each = cost / qMax(1, message.updates.size());
        if (side.updated.isEmpty() && side.removed.isEmpty()) {
            // The common case of a quiet feed: the message's rows as they are.
            side.updated.swap(message.updates);
            for (auto it = side.updated.cbegin(); it != side.updated.cend(); ++it) {
                setCost(side, it.key(), each);
            }
            return;
        }
        for (auto it = message.updates.begin(); it != message.updates.end(); ++it) {
            // A later update cancels the earlier removal, which keeps the two maps disjoint.
            side.removed.remove(it.key());
            setCost(side, it.key(), each);
            side.updated.insert(it.key(), std::move(it.value()));
        }
        return;
    }
    side.removalsCame = true;
    const qint64 each = cost / qMax(1, message.removedIds.size());
    for (const QVariant& id : qAsConst(message.removedIds)) {
        side.updated.remove(id);
        setCost(side, id, each);
        // An id removed again takes a new, later position, so its last removal decides its place.
        side.removed.insert(id, ++position_);
    }
}

// operator[] starts a new key at 0, so the same line adds a new entry or replaces an old share:
// going from 300 to 20 lowers bytes_ by 280.
void FeedBatch::setCost(Side& side, const QVariant& key, qint64 cost) {
    qint64& held = side.costs[key];
    bytes_ += cost - held;
    held = cost;
}

int FeedBatch::entries() const {
    return jobs_.updated.size() + jobs_.removed.size() + workers_.updated.size() +
           workers_.removed.size();
}

QVariantList FeedBatch::Side::removedInOrder() const {
    std::vector<std::pair<quint64, QVariant>> order;
    order.reserve(static_cast<size_t>(removed.size()));
    for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
        order.emplace_back(it.value(), it.key());
    }
    // The map iterates by id, so the order of removal has to be restored here. Positions are
    // unique, so no ties arise and an unstable sort is enough.
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QVariantList ids;
    ids.reserve(static_cast<int>(order.size()));
    for (auto& entry : order) {
        ids.append(std::move(entry.second));
    }
    return ids;
}

}  // namespace proxy
