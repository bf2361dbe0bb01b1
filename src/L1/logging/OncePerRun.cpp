/*
 * Keeps each text asked about in one process-wide set under a lock; only its first insertion
 * returns true.
 */
#include "logging/OncePerRun.h"

#include <QSet>
#include <mutex>

namespace logging {

bool firstTimeInRun(const QString& text) {
    static std::mutex mutex;
    static QSet<QString> told;
    std::lock_guard<std::mutex> lock(mutex);
    if (told.contains(text)) {
        return false;
    }
    told.insert(text);
    return true;
}

}  // namespace logging
