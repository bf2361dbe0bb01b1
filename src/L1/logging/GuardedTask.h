#pragma once

// Background work whose result goes back to a widget or model: the form
// every GUI layer uses for farm calls, file reads and other slow work.
//
//   logging::runGuardedTask(this, QStringLiteral("history"),
//       [id] { return fetchHistory(id); },
//       [this](History history) { show(history); });
//
// The completion runs on the context object's thread, and only while the
// context lives: a dock closed before its fetch ends gets no call. A tag
// names a kind of request of that context; a newer request with the same
// tag supersedes the older one: a superseded task that has not started yet
// never runs, and the result of one that is running is dropped. An empty
// tag supersedes nothing.

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "util/ThreadHandOver.h"

namespace logging {

namespace _private {

/// Emits from the worker thread to a queued connection made on the
/// context's thread. It lives on the context's thread and is destroyed
/// there (makeEmitter): a context that goes on its thread while the task
/// ends disconnects it on the same thread, never while another thread
/// destroys it.
class GuardedTaskEmitter : public QObject {
    Q_OBJECT
public:
    GuardedTaskEmitter() = default;
    void finish() { emit finished(); }

signals:
    void finished();
};

/// A new emitter on the calling thread; the last reference, wherever it
/// goes, has the calling thread delete it (deleteLater).
std::shared_ptr<GuardedTaskEmitter> makeEmitter();

/// The generation of a (context, tag) request: starting a request returns a
/// new one, and only the newest is current. Entries go with their context.
quint64 startGeneration(QObject* context, const QString& tag);
bool isCurrentGeneration(QObject* context, const QString& tag, quint64 generation);

/// Text of a caught exception, and the log record of a failed task.
QString describeException(const std::exception_ptr& error);
void logTaskFailure(const QString& tag, const QString& message);

/// Hands a runnable to the pool (Qt's global pool when none is given).
void startOnPool(QThreadPool* pool, std::function<void()> work);

}  // namespace _private

/// Runs `task` on `pool` (Qt's global pool by default). When it returns,
/// `done(result)` (or `done()` for a task without result) runs on
/// `context`'s thread if the context still lives and no newer task with the
/// same tag was started on it. When the task throws, the failure is logged
/// at ERROR and `failed(message)` runs under the same conditions instead.
template <typename Task, typename Done>
void runGuardedTask(QObject* context, const QString& tag, Task task, Done done,
                    std::function<void(const QString&)> failed = {}, QThreadPool* pool = nullptr) {
    using Result = std::invoke_result_t<Task>;
    struct State {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
        QString error;
        bool hasError = false;
    };
    const quint64 generation = _private::startGeneration(context, tag);
    auto state = std::make_shared<State>();
    auto emitter = _private::makeEmitter();
    // The connection is made here, on the context's thread: when the
    // context goes, Qt drops it, so a late finish reaches nobody.
    QObject::connect(
        emitter.get(), &_private::GuardedTaskEmitter::finished, context,
        [context, tag, generation, state, done = std::move(done),
         failed = std::move(failed)]() mutable {
            if (!_private::isCurrentGeneration(context, tag, generation)) {
                return;
            }
            util::takeOver(state.get());
            if (state->hasError) {
                if (failed) {
                    failed(state->error);
                }
                return;
            }
            if constexpr (std::is_void_v<Result>) {
                done();
            } else {
                done(std::move(*state->result));
            }
        },
        Qt::QueuedConnection);
    _private::startOnPool(
        pool, [context, tag, generation, state, emitter, task = std::move(task)]() mutable {
            // Superseded while it waited in the queue: not worth running.
            if (!_private::isCurrentGeneration(context, tag, generation)) {
                return;
            }
            try {
                if constexpr (std::is_void_v<Result>) {
                    task();
                    state->result = true;
                } else {
                    state->result.emplace(task());
                }
            } catch (...) {
                state->error = _private::describeException(std::current_exception());
                state->hasError = true;
                _private::logTaskFailure(tag, state->error);
            }
            util::handOver(state.get());
            emitter->finish();
        });
}

}  // namespace logging
