/*
 * Keeps shared entries in a two-level map, category then name, behind static functions that reach
 * one instance through me(). Each operation takes the same mutex before it touches the map, and
 * entries are handed out as shared pointers, so a caller's entry survives its removal. Lookups
 * that require an entry assert, while contains() and the single-entry free() accept a missing one
 * quietly.
 */
#include "cache/CacheManager.h"

#include <QDebug>

#include "exception/Assert.h"

namespace cache {

std::mutex CacheManager::cacheMutex_;

namespace {

QString invalidEntry(const QString& category, const QString& name) {
    return QStringLiteral("CacheManager contains %1::%2 but it is invalid").arg(category, name);
}

}  // namespace

CacheManager::~CacheManager() = default;

// The language makes this initialisation thread-safe, so it needs no lock, and the instance lasts
// until the program ends.
std::shared_ptr<CacheManager> CacheManager::me() {
    static const std::shared_ptr<CacheManager> instance(new CacheManager());
    return instance;
}

// Null is rejected before the map is touched, so a failed call leaves no empty slot behind.
void CacheManager::addCache(const QString& category, const QString& name,
                            const std::shared_ptr<ICacheable>& cacheable) {
    exception::zavAssert(
        cacheable != nullptr, QStringLiteral(__FILE__), __LINE__,
        QStringLiteral("Attempting to add cache '%1' but it is invalid").arg(name));
    const auto manager = me();
    // Declared before the lock because locals are destroyed in reverse order. The old entry's
    // destructor may then call the registry without deadlocking on the mutex.
    std::shared_ptr<ICacheable> replaced;  // released after the lock
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // The subscripts create the category and the slot when they are missing.
    std::shared_ptr<ICacheable>& slot = manager->caches_[category][name];
    replaced = std::move(slot);
    slot = cacheable;
}

bool CacheManager::contains(const QString& category, const QString& name) {
    const auto manager = me();
    std::lock_guard<std::mutex> lock(cacheMutex_);
    const auto found = manager->caches_.constFind(category);
    if (found == manager->caches_.constEnd()) {
        return false;
    }
    const auto entry = found->constFind(name);
    return entry != found->constEnd() && entry.value() != nullptr;
}

// The checks go from category to name to pointer because each step reads through the result of the
// one before. The returned pointer shares ownership, so the entry stays alive if it is replaced or
// cleared meanwhile.
std::shared_ptr<ICacheable> CacheManager::cache(const QString& category, const QString& name) {
    const auto manager = me();
    std::lock_guard<std::mutex> lock(cacheMutex_);
    const auto found = manager->caches_.constFind(category);
    if (found == manager->caches_.constEnd()) {
        qDebug() << "Category" << category << "missing from cacheManager";
    }
    exception::zavAssert(
        found != manager->caches_.constEnd(), QStringLiteral(__FILE__), __LINE__,
        QStringLiteral("CacheManager does not contain category '%1'").arg(category));
    const auto entry = found->constFind(name);
    exception::zavAssert(entry != found->constEnd(), QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("CacheManager category '%1' does not contain cache '%2'")
                             .arg(category, name));
    exception::zavAssert(entry.value() != nullptr, QStringLiteral(__FILE__), __LINE__,
                         invalidEntry(category, name));
    return entry.value();
}

// Called by the cacheAs template after its cast, which gives null for a wrong type. Being no
// template itself, it keeps the assertion out of the header.
void CacheManager::checkCast(bool ok, const QString& category, const QString& name) {
    exception::zavAssert(ok, QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("CacheManager entry %1::%2 is not of the requested type")
                             .arg(category, name));
}

void CacheManager::free(const QString& category, const QString& name) {
    const auto manager = me();
    std::lock_guard<std::mutex> lock(cacheMutex_);
    const auto found = manager->caches_.constFind(category);
    if (found == manager->caches_.constEnd()) {
        return;
    }
    const auto entry = found->constFind(name);
    if (entry != found->constEnd() && entry.value() != nullptr) {
        entry.value()->free();
    }
}

// An unknown category is ignored, but a null entry inside a known one is an assertion, unlike in
// the single-entry version.
void CacheManager::free(const QString& category) {
    const auto manager = me();
    std::lock_guard<std::mutex> lock(cacheMutex_);
    const auto found = manager->caches_.constFind(category);
    if (found == manager->caches_.constEnd()) {
        return;
    }
    for (auto it = found->constBegin(); it != found->constEnd(); ++it) {
        exception::zavAssert(it.value() != nullptr, QStringLiteral(__FILE__), __LINE__,
                             invalidEntry(category, it.key()));
        it.value()->free();
    }
}

// Entries are freed before they are removed, so other holders of an entry also see it freed.
void CacheManager::clear(const QString& category) {
    const auto manager = me();
    Category removed;  // released after the lock
    std::lock_guard<std::mutex> lock(cacheMutex_);
    const auto found = manager->caches_.find(category);
    exception::zavAssert(
        found != manager->caches_.end(), QStringLiteral(__FILE__), __LINE__,
        QStringLiteral("CacheManager does not contain category '%1'").arg(category));
    for (auto it = found->constBegin(); it != found->constEnd(); ++it) {
        exception::zavAssert(it.value() != nullptr, QStringLiteral(__FILE__), __LINE__,
                             invalidEntry(category, it.key()));
        it.value()->free();
    }
    // Swapping with an empty map leaves the category key in place: a later cache() call reports a
    // missing name, not a missing category. The removed entries are destroyed once the mutex is
    // unlocked.
    removed.swap(*found);
}

}  // namespace cache
