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

    /// From the thread of a task that threw: the runner frees itself on its
    /// own thread without running the completion. Only an event is posted
    /// to it, so the task's thread reads nothing of the runner.
    static void dropAfterFailure(DoneRunner* runner);

protected:
    bool event(QEvent* event) override;

public slots:
    /// Runs the completion callback; the runner frees itself afterwards.
    void done();

private:
    std::function<void()> done_;
};

/// Made on the task's thread for one background task: its queued signal
/// hands the task's end over to the runner on the calling thread.
class TaskHelper : public QObject {
    Q_OBJECT
public:
    TaskHelper() = default;
    ~TaskHelper() override;

    /// Emits done().
    void complete();

signals:
    void done();
};

}  // namespace _private
}  // namespace logging
