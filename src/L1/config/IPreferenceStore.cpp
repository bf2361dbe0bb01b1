/*
 * Holds the one installed preference store behind a mutex and shares ownership of it with callers.
 */
#include "config/IPreferenceStore.h"

#include <mutex>

namespace config {

namespace {
std::mutex storeMutex;
std::shared_ptr<IPreferenceStore> installedStore;
}  // namespace

std::shared_ptr<IPreferenceStore> preferenceStore() {
    std::lock_guard<std::mutex> lock(storeMutex);
    // The copy is made under the lock and keeps the store alive for the caller, even if another is
    // installed meanwhile.
    return installedStore;
}

void setPreferenceStore(std::shared_ptr<IPreferenceStore> store) {
    std::shared_ptr<IPreferenceStore> previous;  // released after the lock
    std::lock_guard<std::mutex> lock(storeMutex);
    previous = std::move(installedStore);
    installedStore = std::move(store);
}

}  // namespace config
