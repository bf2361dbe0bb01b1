#include "logging/LongTaskRunner.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "logging/LogManager.h"

namespace logging {

namespace {

std::atomic<int> liveDoneRunners{0};

// QRunnable around a callable; the pool deletes it after the run.
class FunctionRunnable : public QRunnable {
public:
    explicit FunctionRunnable(std::function<void()> function) : function_(std::move(function)) {}
    void run() override { function_(); }

private:
    std::function<void()> function_;
};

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

void DoneRunner::done() {
    // Freed once the callback has run; a callback that throws still frees it.
    deleteLater();
    done_();
}

}  // namespace _private

void runLongTask(unsigned long long thresholdMs, const std::function<void()>& task,
                 const std::function<void()>& slow, const std::function<void()>& done) {
    struct State {
        std::atomic<bool> finished{false};
        std::exception_ptr error;  // written before finished is set
    };
    const auto state = std::make_shared<State>();
    QThreadPool::globalInstance()->start(new FunctionRunnable([state, task] {
        try {
            task();
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finished.store(true, std::memory_order_release);
    }));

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
    QThreadPool::globalInstance()->start(new FunctionRunnable([runner, task] {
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
            // No completion; the runner only has to go.
            QMetaObject::invokeMethod(runner, "deleteLater", Qt::QueuedConnection);
            return;
        }
        helper.complete();
    }));
}

}  // namespace logging
