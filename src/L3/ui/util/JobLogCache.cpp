/*
 * Finds or makes the log-cache entry of a job and log type and brings it up to date, so that both
 * paths return an entry knowing the given job and history.
 */
#include "ui/util/JobLogCache.h"

#include "cache/CacheManager.h"

namespace ui {
namespace util {

std::shared_ptr<cache::pack::LogCacheable> getJobLogCache(const std::shared_ptr<type::VornJob>& job,
                                                          const model::JobHistory& history,
                                                          cache::pack::LogType type) {
    const QString category = cache::pack::LogCacheable::logCacheName();
    // Any type but Stderr gets the stdout name: job 1234 with Stderr gives "1234-stderr". The job
    // must not be null.
    const QString name = QStringLiteral("%1-%2").arg(job->id).arg(
        type == cache::pack::Stderr ? QStringLiteral("stderr") : QStringLiteral("stdout"));
    std::shared_ptr<cache::pack::LogCacheable> entry;
    if (cache::CacheManager::contains(category, name)) {
        entry = cache::CacheManager::cacheAs<cache::pack::LogCacheable>(category, name);
        // The record the entry knows may be an older read of the job.
        entry->updateJob(job);
    } else {
        entry = std::make_shared<cache::pack::LogCacheable>(job, history, type);
        cache::CacheManager::addCache(category, name, entry);
    }
    // Needed for a found entry, which may still hold an earlier history.
    entry->updateJobHistory(history);
    return entry;
}

}  // namespace util
}  // namespace ui
