#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

#include "cache/ICacheable.h"

namespace cache {

/// The process-wide registry of cacheable entries by category and name, so
/// that unrelated code can find, free and replace them. It never evicts:
/// entries stay until replaced, their category is cleared or the program
/// ends; freeing releases an entry's memory but keeps the entry.
///
/// Every operation holds one non-recursive mutex for its whole run, so an
/// entry's free() must not call back into the registry. The entries
/// themselves are not guarded.
class CacheManager : public QObject {
    Q_OBJECT
public:
    ~CacheManager() override;

    static std::shared_ptr<CacheManager> me();

    /// Stores the entry, replacing (and releasing) one of the same name.
    static void addCache(const QString& category, const QString& name,
                         const std::shared_ptr<ICacheable>& cacheable);
    static bool contains(const QString& category, const QString& name);
    /// The entry; a missing category, name or entry is a failed assertion.
    static std::shared_ptr<ICacheable> cache(const QString& category, const QString& name);
    /// cache() cast to the stored type; a different type is a failed
    /// assertion.
    template <typename T>
    static std::shared_ptr<T> cacheAs(const QString& category, const QString& name);
    /// Frees one entry when it exists.
    static void free(const QString& category, const QString& name);
    /// Frees every entry of the category in ascending name order.
    static void free(const QString& category);
    /// Frees and removes every entry of an existing category; the category
    /// stays, empty.
    static void clear(const QString& category);

private:
    CacheManager() = default;

    static void checkCast(bool ok, const QString& category, const QString& name);

    using Category = QMap<QString, std::shared_ptr<ICacheable>>;
    QMap<QString, Category> caches_;
    static std::mutex cacheMutex_;
};

template <typename T>
std::shared_ptr<T> CacheManager::cacheAs(const QString& category, const QString& name) {
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(cache(category, name));
    checkCast(typed != nullptr, category, name);
    return typed;
}

}  // namespace cache
