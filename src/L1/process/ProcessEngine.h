#pragma once

#include <QMap>
#include <QRunnable>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <mutex>

#include "type/NonCopyable.h"

namespace process {

/// Named thread pools, each made on first use with as many threads as the
/// process may use processors (util::usableCores(); idle threads end after
/// 30 s, Qt's default) and kept
/// until exit. The image readers use one pool per image category.
///
/// Safe from any thread: the table of pools has a lock of its own (the image
/// manager queues loads from pool threads too). At exit each pool waits for
/// its running and queued tasks.
class ProcessEngine : public type::NonCopyable {
public:
    ~ProcessEngine() override;

    static std::shared_ptr<ProcessEngine> me();

    /// Starts the task in the named pool (made when new) with priority 0.
    /// The pool owns a task that deletes itself after running (Qt's
    /// default). A null task is a failed assertion and makes no pool.
    static void processTask(const QString& name, QRunnable* task);
    /// Drops the queued, not yet started tasks of the named pool; running
    /// tasks go on. A name without a pool does nothing.
    static void clearTasks(const QString& name);

    /// Fails the invariant check for a pool name without a pool.
    void testInvariants(const QString& file, int line) const;

    /// The named pool, or null when none was made.
    static std::shared_ptr<QThreadPool> pool(const QString& name);
    /// Names of the pools made so far, ascending.
    static QStringList poolNames();

private:
    ProcessEngine() = default;

    mutable std::mutex mutex_;
    QMap<QString, std::shared_ptr<QThreadPool>> pools_;
};

}  // namespace process
