#pragma once
// The filter-language settings held in memory for the model tests, in a
// binary whose home is private.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include "PrivateHome.h"
#include "cache/LoneCache.h"
#include "config/ConfigManager.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "util/Memory.h"

namespace modeltest {

inline const QList<const type::ConfigDetail*>& filterSettings() {
    namespace k = config::constants;
    static const QList<const type::ConfigDetail*> details{
        &k::configUIFilterTermSeparator,          &k::configUIFilterColumnEqualTo,
        &k::configUIFilterColumnExactEqualTo,     &k::configUIFilterColumnGreaterThan,
        &k::configUIFilterColumnGreaterOrEqualTo, &k::configUIFilterColumnLessThan,
        &k::configUIFilterColumnLessOrEqualTo};
    return details;
}

// Registers memory settings (defaults) for the separator and operators once.
inline void useMemoryFilterSettings() {
    static const bool done = [] {
        for (const type::ConfigDetail* detail : filterSettings()) {
            config::ConfigManager::addConfig(::util::newPtr<config::pack::MemoryConfig>(*detail));
        }
        return true;
    }();
    (void)done;
}

inline void setFilterSetting(const type::ConfigDetail& detail, const QString& text) {
    useMemoryFilterSettings();
    config::ConfigManager::config(detail)->setValue(text);
}

// Lets the event loop run for the given time (the filter caches expire
// through timers).
inline void runEventsFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

}  // namespace modeltest
