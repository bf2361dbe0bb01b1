#include "logging/GuardedTask.h"

#include <QHash>
#include <QRunnable>
#include <atomic>
#include <mutex>

#include "logging/LogManager.h"
#include "util/ThreadHandOver.h"

namespace logging {
namespace _private {

namespace {

// Current generation per context and tag. Generations count up across all
// contexts, so an object made at the address of a destroyed one can never
// take over an old request's number. A standard mutex, which
// ThreadSanitizer sees (Qt's is not instrumented).
std::mutex generationsMutex;
QHash<QObject*, QHash<QString, quint64>> generations;
std::atomic<quint64> lastGeneration{0};

class FunctionRunnable : public QRunnable {
public:
    explicit FunctionRunnable(std::function<void()> work) : work_(std::move(work)) {}
    void run() override {
        util::takeOver(this);
        work_();
    }

private:
    std::function<void()> work_;
};

}  // namespace

std::shared_ptr<GuardedTaskEmitter> makeEmitter() {
    // The pool thread lets go of it after its emit; the deferred delete
    // runs on this thread's event loop, after the queued completion.
    return std::shared_ptr<GuardedTaskEmitter>(new GuardedTaskEmitter,
                                               [](GuardedTaskEmitter* e) { e->deleteLater(); });
}

quint64 startGeneration(QObject* context, const QString& tag) {
    const quint64 generation = ++lastGeneration;
    if (tag.isEmpty()) {
        return generation;
    }
    std::lock_guard<std::mutex> lock(generationsMutex);
    auto found = generations.find(context);
    if (found == generations.end()) {
        found = generations.insert(context, {});
        QObject::connect(context, &QObject::destroyed, [context] {
            std::lock_guard<std::mutex> innerLock(generationsMutex);
            generations.remove(context);
        });
    }
    found->insert(tag, generation);
    return generation;
}

bool isCurrentGeneration(QObject* context, const QString& tag, quint64 generation) {
    if (tag.isEmpty()) {
        return true;
    }
    std::lock_guard<std::mutex> lock(generationsMutex);
    const auto found = generations.constFind(context);
    return found != generations.constEnd() && found->value(tag) == generation;
}

QString describeException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

void logTaskFailure(const QString& tag, const QString& message) {
    LogManager::log(logging::logLevelError,
                    tag.isEmpty()
                        ? QStringLiteral("Background task failed: %1").arg(message)
                        : QStringLiteral("Background task '%1' failed: %2").arg(tag, message),
                    QStringLiteral(__FILE__), __LINE__);
}

void startOnPool(QThreadPool* pool, std::function<void()> work) {
    auto* const runnable = new FunctionRunnable(std::move(work));
    util::handOver(runnable);
    (pool ? pool : QThreadPool::globalInstance())->start(runnable);
}

}  // namespace _private
}  // namespace logging
