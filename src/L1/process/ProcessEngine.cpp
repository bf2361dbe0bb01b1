#include "process/ProcessEngine.h"

#include "exception/Assert.h"
#include "util/Memory.h"
#include "util/ThreadHandOver.h"
#include "util/UsableCores.h"

namespace process {

namespace {

// Runs in the task's place, so that the hand-over of the task to the pool
// thread is marked (util/ThreadHandOver.h); the task itself is a caller's
// QRunnable. A task that deletes itself goes with this one, after its run
// or when it is dropped from the queue, as the pool would have deleted it.
class HandedOverTask : public QRunnable {
public:
    explicit HandedOverTask(QRunnable* task) : task_(task) {}
    ~HandedOverTask() override {
        if (task_->autoDelete()) {
            delete task_;
        }
    }
    void run() override {
        util::takeOver(this);
        task_->run();
    }

private:
    QRunnable* task_;
};

}  // namespace

ProcessEngine::~ProcessEngine() {
    // Pools wait for their tasks as they go; in name order, one by one.
    for (auto& pool : pools_) {
        if (pool) {
            pool->waitForDone();
        }
    }
}

std::shared_ptr<ProcessEngine> ProcessEngine::me() {
    static const std::shared_ptr<ProcessEngine> instance(new ProcessEngine());
    return instance;
}

void ProcessEngine::processTask(const QString& name, QRunnable* task) {
    exception::zavAssert(task != nullptr, QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("Internal task is invalid"));
    const auto engine = me();
    std::shared_ptr<QThreadPool> pool;
    {
        std::lock_guard<std::mutex> lock(engine->mutex_);
        std::shared_ptr<QThreadPool>& slot = engine->pools_[name];
        if (!slot) {
            // A thread per processor the process may use, not per processor
            // of the machine (Qt's default).
            slot = util::newPtr<QThreadPool>();
            slot->setMaxThreadCount(util::usableCores());
        }
        pool = slot;
    }
    auto* const handed = new HandedOverTask(task);
    util::handOver(handed);
    pool->start(handed, 0);
}

void ProcessEngine::clearTasks(const QString& name) {
    const std::shared_ptr<QThreadPool> found = pool(name);
    if (found) {
        found->clear();
    }
}

void ProcessEngine::testInvariants(const QString& file, int line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = pools_.constBegin(); it != pools_.constEnd(); ++it) {
        if (!it.value()) {
            exception::failInvariant(QStringLiteral("Invalid process pool '%1'").arg(it.key()),
                                     file, line);
        }
    }
}

std::shared_ptr<QThreadPool> ProcessEngine::pool(const QString& name) {
    const auto engine = me();
    std::lock_guard<std::mutex> lock(engine->mutex_);
    return engine->pools_.value(name);
}

QStringList ProcessEngine::poolNames() {
    const auto engine = me();
    std::lock_guard<std::mutex> lock(engine->mutex_);
    return engine->pools_.keys();
}

}  // namespace process
