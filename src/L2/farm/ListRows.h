#pragma once

// The rows of the job and worker lists: one type::VornItemData per record,
// keyed by its id, with the list's column values. Full loads, the poll and
// the supervisor proxy all make their rows here, so a row looks the same
// whichever feed brought it.

#include <QMap>
#include <QVariant>
#include <memory>

#include "type/VornItemData.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace util {

/// Columns 0-11 of the job list: id, progress, status, name, priority, user,
/// ETA, submitted, started, average ("--"), complete, slots.
type::VornItemData jobItemData(const std::shared_ptr<type::VornJob>& job);
/// Columns 0-10 of the worker list: name, state, slots, memory, OS, cluster,
/// groups, version, running jobs, address, MAC address.
type::VornItemData workerItemData(const std::shared_ptr<type::VornWorker>& worker);

/// The row key of a job (its id as an int) and of a worker (its name).
inline QVariant jobItemKey(const type::VornJob& job) {
    return QVariant(job.id);
}
inline QVariant workerItemKey(const type::VornWorker& worker) {
    return QVariant(worker.name);
}

}  // namespace util
