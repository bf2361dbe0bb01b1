#pragma once

// The settings the farm data services read, held in memory for the tests
// (fresh defaults on every call), in a binary whose home is private.

#include <QVariant>

#include "PrivateHome.h"
#include "config/ConfigManager.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "util/Memory.h"

namespace vntest {

inline void useMemorySettings() {
    namespace k = config::constants;
    for (const type::ConfigDetail* detail :
         {&k::configUIJobLimitNJobs, &k::configUIJobLimitNDays, &k::configUIJobLimitLastUpdate,
          &k::configVornSupervisorInformation}) {
        config::ConfigManager::addConfig(::util::newPtr<config::pack::MemoryConfig>(*detail));
    }
}

}  // namespace vntest
