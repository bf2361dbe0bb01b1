#include "farm/ListRows.h"

#include <cmath>

namespace util {

namespace {

// "100%" when nothing is tallied, else the whole part of complete / todo.
QString progressText(const type::VornJob& job) {
    if (job.todoTally.total <= 0) {
        return QStringLiteral("100%");
    }
    const double share =
        job.todo != 0 ? static_cast<double>(job.todoTally.complete) / job.todo * 100.0 : 0.0;
    return QStringLiteral("%1%").arg(static_cast<qint64>(std::trunc(share)));
}

}  // namespace

type::VornItemData jobItemData(const std::shared_ptr<type::VornJob>& job) {
    type::VornItemData row;
    row.kind = type::VornItemData::kJob;
    row.element = job;
    if (!job) {
        return row;
    }
    const type::VornJob& j = *job;
    row.values.insert(0, j.id);
    row.values.insert(1, progressText(j));
    row.values.insert(2, j.status);
    row.values.insert(3, j.name);
    row.values.insert(4, j.priority);
    row.values.insert(5, j.user);
    row.values.insert(6, j.eta);
    row.values.insert(7, j.timeSubmit);
    row.values.insert(8, j.timeStart);
    row.values.insert(9, QStringLiteral("--"));
    row.values.insert(10, j.timeComplete);
    row.values.insert(11, QStringLiteral("%1/%2").arg(j.todoTally.running).arg(j.cpus));
    return row;
}

type::VornItemData workerItemData(const std::shared_ptr<type::VornWorker>& worker) {
    type::VornItemData row;
    row.kind = type::VornItemData::kWorker;
    row.element = worker;
    if (!worker) {
        return row;
    }
    const type::VornWorker& w = *worker;
    row.values.insert(0, w.name);
    row.values.insert(1, w.state);
    row.values.insert(2, w.slot);
    row.values.insert(3, QStringLiteral("%1/%2").arg(w.memoryUsed).arg(w.memory));
    row.values.insert(4, w.os);
    row.values.insert(5, w.cluster);
    row.values.insert(6, w.groups);
    row.values.insert(7, w.version);
    row.values.insert(8, w.runningJobs);
    row.values.insert(9, w.address);
    row.values.insert(10, w.macAddress);
    return row;
}

}  // namespace util
