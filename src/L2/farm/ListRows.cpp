#include "farm/ListRows.h"

#include "farm/JobColumns.h"
#include "farm/WorkerColumns.h"

namespace util {

type::VornItemData jobItemData(const std::shared_ptr<type::VornJob>& job) {
    type::VornItemData row;
    row.kind = type::VornItemData::kJob;
    row.element = job;
    if (!job) {
        return row;
    }
    for (int c = 0; c < JobColumn::kCount; ++c) {
        row.values.insert(c, jobColumnValue(c, *job));
    }
    return row;
}

type::VornItemData workerItemData(const std::shared_ptr<type::VornWorker>& worker) {
    type::VornItemData row;
    row.kind = type::VornItemData::kWorker;
    row.element = worker;
    if (!worker) {
        return row;
    }
    for (int c = 0; c < WorkerColumn::kCount; ++c) {
        row.values.insert(c, workerColumnValue(c, *worker));
    }
    return row;
}

}  // namespace util
