#include "logging/LongTaskRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "logging/LogManager.h"
#include "util/ThreadHandOver.h"

namespace logging {

namespace {

std::atomic<int> liveDoneRunners{0};

// QRunnable around a callable; the pool deletes it after the run.
class FunctionRunnable : public QRunnable {
public:
    explicit FunctionRunnable(std::function<void()> function) : function_(std::move(function)) {}
    void run() override {
        util::takeOver(this);
        function_();
    }

private:
    std::function<void()> function_;
};

void startOnGlobalPool(std::function<void()> function) {
    auto* const runnable = new FunctionRunnable(std::move(function));
    util::handOver(runnable);
    QThreadPool::globalInstance()->start(runnable);
}

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

}  // namespace

namespace _private {

DoneRunner::DoneRunner(std::function<void()> done) : done_(std::move(done)) {
    ++liveDoneRunners;
}

DoneRunner::~DoneRunner() {
    --liveDoneRunners;
}

int DoneRunner::liveCount() {
    return liveDoneRunners.load();
}

namespace {
// A background task that threw: its runner only has to go.
class TaskFailedEvent : public QEvent {
public:
    static QEvent::Type kind() {
        static const int registered = QEvent::registerEventType();
        return static_cast<QEvent::Type>(registered);
    }
    TaskFailedEvent() : QEvent(kind()) {}
};
}  // namespace

void DoneRunner::dropAfterFailure(DoneRunner* runner) {
    auto* const failed = new TaskFailedEvent;
    util::handOver(runner);
    QCoreApplication::postEvent(runner, failed);
}

bool DoneRunner::event(QEvent* event) {
    // What the task's thread did before it handed the runner over (the
    // connection, the queued call, the event) is read here, through Qt's
    // event queue.
    util::takeOver(this);
    if (event->type() == TaskFailedEvent::kind()) {
        deleteLater();
        return true;
    }
    return QObject::event(event);
}

void DoneRunner::done() {
    // Freed once the callback has run; a callback that throws still frees it.
    deleteLater();
    done_();
}

TaskHelper::~TaskHelper() = default;

void TaskHelper::complete() {
    emit done();
}

}  // namespace _private

void runLongTask(unsigned long long thresholdMs, const std::function<void()>& task,
                 const std::function<void()>& slow, const std::function<void()>& done) {
    struct State {
        std::atomic<bool> finished{false};
        std::exception_ptr error;  // written before finished is set
    };
    // Off the application's thread there is no interface to keep alive, and
    // a thread of the pool that waited for another of its tasks could wait
    // forever: on one core the pool has no other thread (the window's title
    // looks up the supervisor's host so, from the pool). The task runs here.
    QCoreApplication* const app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        task();
        done();
        return;
    }
    const auto state = std::make_shared<State>();
    startOnGlobalPool([state, task] {
        try {
            task();
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finished.store(true, std::memory_order_release);
    });

    unsigned long long elapsed = 0;
    bool slowCalled = false;
    while (!state->finished.load(std::memory_order_acquire)) {
        if (elapsed >= thresholdMs && !slowCalled) {
            slowCalled = true;
            slow();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(10);
        elapsed += 10;
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    done();
}

void runBackgroundTask(const std::function<void()>& task, const std::function<void()>& done) {
    auto* const runner = new _private::DoneRunner(done);
    startOnGlobalPool([runner, task] {
        _private::TaskHelper helper;
        QObject::connect(&helper, &_private::TaskHelper::done, runner, &_private::DoneRunner::done,
                         Qt::QueuedConnection);
        try {
            task();
        } catch (...) {
            LogManager::log(logging::logLevelError,
                            QStringLiteral("Background task failed: %1")
                                .arg(describe(std::current_exception())),
                            QStringLiteral(__FILE__), __LINE__);
            // No completion; the runner only has to go, on its own thread.
            _private::DoneRunner::dropAfterFailure(runner);
            return;
        }
        util::handOver(runner);
        helper.complete();
    });
}

}  // namespace logging
