#include "farm/ListRows.h"

#include <vector>

#include "farm/ConversionThreads.h"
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
    // In column order, each cell after the last: no search of the map.
    for (int c = 0; c < JobColumn::kCount; ++c) {
        row.values.insert(row.values.cend(), c, jobColumnValue(c, *job));
    }
    return row;
}

QMap<QVariant, type::VornItemData> jobRows(const QVector<std::shared_ptr<type::VornJob>>& jobs) {
    const auto count = static_cast<std::size_t>(jobs.size());
    std::vector<type::VornItemData> made(count);
    farm::convertInParts(count, [&jobs, &made](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (const auto& job = jobs.at(static_cast<int>(i))) {
                made[i] = jobItemData(job);
            }
        }
    });
    // The farm sends its jobs by id: each key goes after the last, and the
    // map is not searched for it (a key out of order is placed as usual).
    QMap<QVariant, type::VornItemData> rows;
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto& job = jobs.at(static_cast<int>(i))) {
            rows.insert(rows.cend(), jobItemKey(*job), made[i]);
            made[i] = type::VornItemData();
        }
    }
    return rows;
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
