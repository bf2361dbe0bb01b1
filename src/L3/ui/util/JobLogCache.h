#pragma once
// The log-cache entry of a job and log type: one per job and type in the
// cache manager's category "JOB_LOG_CACHE", named "<job id>-stdout" or
// "<job id>-stderr", made on first use and found again by every later
// request. The entry is handed the job record and the history it is to read
// the logs with.
//
//   std::lock_guard<std::mutex> lock(readersMutex);  // reads never overlap
//   const auto entry = ui::util::getJobLogCache(job, history, cache::pack::Stdout);
//   const QStringList lines = entry->logText(instanceId);
//
// The callers serialise the look-up and the reading of an entry.
#include <memory>

#include "cache/pack/LogCacheable.h"
#include "model/JobHistory.h"
#include "type/VornJob.h"

namespace ui {
namespace util {

std::shared_ptr<cache::pack::LogCacheable> getJobLogCache(const std::shared_ptr<type::VornJob>& job,
                                                          const model::JobHistory& history,
                                                          cache::pack::LogType type);

}  // namespace util
}  // namespace ui
