#pragma once

#include <QMetaObject>
#include <QObject>
#include <QVector>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace util {

/// Hands what worker threads produce to the thread of a receiving object in
/// batches. add() may be called from any thread; one queued call to the
/// receiver delivers everything added since the last delivery, in the order
/// it was added, and at most one such call waits in the receiver's queue at
/// a time. A burst of n items from a pool of workers thus costs the
/// receiving thread one event per turn of its loop instead of n, and the
/// workers take the lock of its event queue once per batch instead of once
/// per item (a GUI thread otherwise waits on that lock in its loop's checks
/// while a dozen decoders post their results).
///
/// Nothing is delivered once the receiver or the hand-over is destroyed:
/// the queued call belongs to the receiver (Qt drops it with it), a
/// receiver being destroyed is waited for by add() and then refuses it, and
/// the call checks that the hand-over is still there. The hand-over is made
/// and destroyed on the receiver's thread, and its owner keeps it until no
/// worker calls add() any more.
template <typename T>
class BatchedHandOver {
public:
    using Deliver = std::function<void(QVector<T>&& batch)>;

    BatchedHandOver(QObject* receiver, Deliver deliver) : state_(std::make_shared<State>()) {
        state_->receiver = receiver;
        state_->deliver = std::move(deliver);
        std::weak_ptr<State> weak = state_;
        // Without a context, so called directly in the receiver's destructor,
        // before Qt drops the calls posted to it; an add() under way
        // finishes first.
        state_->watch = QObject::connect(receiver, &QObject::destroyed, [weak] { forget(weak); });
    }

    ~BatchedHandOver() {
        QObject::disconnect(state_->watch);
        forget(state_);
    }

    BatchedHandOver(const BatchedHandOver&) = delete;
    BatchedHandOver& operator=(const BatchedHandOver&) = delete;

    /// Queues the item for the next delivery; posts that delivery unless
    /// one is already waiting.
    void add(T item) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->receiver) {
            return;
        }
        state_->waiting.append(std::move(item));
        if (state_->queued) {
            return;
        }
        state_->queued = true;
        ++state_->posted;
        std::weak_ptr<State> weak = state_;
        QMetaObject::invokeMethod(
            state_->receiver, [weak] { deliverWaiting(weak); }, Qt::QueuedConnection);
    }

    /// Deliveries posted so far (one event each).
    quint64 posted() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->posted;
    }

private:
    struct State {
        mutable std::mutex mutex;
        QObject* receiver = nullptr;
        QVector<T> waiting;
        bool queued = false;
        quint64 posted = 0;
        Deliver deliver;  // only ever called on the receiver's thread
        QMetaObject::Connection watch;
    };

    static void forget(const std::weak_ptr<State>& weak) {
        if (const auto state = weak.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->receiver = nullptr;
            state->waiting.clear();
        }
    }

    static void deliverWaiting(const std::weak_ptr<State>& weak) {
        const auto state = weak.lock();
        if (!state) {
            return;
        }
        QVector<T> batch;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->receiver) {
                return;
            }
            batch.swap(state->waiting);
            state->queued = false;
        }
        // What arrives while these are handled waits for the next call.
        if (!batch.isEmpty()) {
            state->deliver(std::move(batch));
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace util
