#pragma once

// Running slow, blocking work (supervisor contact, host look-ups,
// configuration fetches) off the GUI thread.

#include <QObject>
#include <functional>

namespace logging {

/// Runs the task on Qt's global thread pool and waits for it, processing
/// the calling thread's events every 10 ms meanwhile, so the interface stays
/// alive (and other GUI code may run inside this call). Once the waiting
/// has lasted `thresholdMs` (counted in 10 ms steps, not including event
/// processing), `slow` is called once on the calling thread. After the task
/// has finished, `done` is called on the calling thread.
///
/// The nested event loop is for start-up (supervisor contact before the
/// window exists); the GUI's own background work uses runGuardedTask
/// (logging/GuardedTask.h), whose completion cannot reach a closed window.
///
/// When the task throws, the wait ends, `done` is not called and the
/// exception is thrown again on the calling thread.
///
/// Called off the application's thread (a pool task), the task runs on the
/// calling thread and `slow` is not called: a pool thread waiting for another
/// of the pool's tasks could wait forever.
void runLongTask(
    unsigned long long thresholdMs, const std::function<void()>& task,
    const std::function<void()>& slow = [] {}, const std::function<void()>& done = [] {});

/// Starts the task on Qt's global thread pool and returns at once. When the
/// task has finished, `done` runs on the calling thread through its event
/// loop, which that thread must run. A task that throws never gets its
/// `done`; its exception is logged at ERROR.
void runBackgroundTask(const std::function<void()>& task, const std::function<void()>& done);

namespace _private {

/// Lives in the calling thread and runs the completion callback there.
class DoneRunner : public QObject {
    Q_OBJECT
public:
    explicit DoneRunner(std::function<void()> done);
    ~DoneRunner() override;

    /// Runners that exist right now (they free themselves after their run).
    static int liveCount();

    /// Tells the runner from the task's thread that the task has ended:
    /// the completion runs on the runner's thread when `ran`, and the runner
    /// frees itself there either way. Only an event is posted to it: the
    /// task's thread reads nothing of the runner, which its own thread may
    /// free at any moment afterwards.
    static void post(DoneRunner* runner, bool ran);

protected:
    bool event(QEvent* event) override;

private:
    void done();

    std::function<void()> done_;
};

}  // namespace _private
}  // namespace logging
