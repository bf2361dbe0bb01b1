#pragma once

// The rows of the job and worker lists: one type::VornItemData per record,
// keyed by its id, with the list's column values. Full loads, the poll and
// the supervisor proxy all make their rows here, so a row looks the same
// whichever feed brought it.

#include <QMap>
#include <QVariant>
#include <QVector>
#include <memory>

#include "type/VornItemData.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace util {

/// The job's row: the value of every column of the job list's table
/// (JobColumns).
type::VornItemData jobItemData(const std::shared_ptr<type::VornJob>& job);
/// The worker's row: the value of every column of the worker list's table
/// (WorkerColumns).
type::VornItemData workerItemData(const std::shared_ptr<type::VornWorker>& worker);

/// The rows of `jobs` by key, as jobItemData makes them (a null record
/// makes none; of two records with one id the later one's row is kept). A
/// long list's rows are made a few threads at once (farm::convertInParts).
QMap<QVariant, type::VornItemData> jobRows(const QVector<std::shared_ptr<type::VornJob>>& jobs);

/// The row key of a job (its id as an int) and of a worker (its name).
inline QVariant jobItemKey(const type::VornJob& job) {
    return QVariant(job.id);
}
inline QVariant workerItemKey(const type::VornWorker& worker) {
    return QVariant(worker.name);
}

}  // namespace util
