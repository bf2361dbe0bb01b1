/*
 * Keeps definitions by key and at most one row for each pair of key and owner, and answers a
 * lookup by ranking the rows that apply to a user. The public preference operations first pass
 * usable(), which must run without the mutex, and then lock it for the work on the tables. A
 * lookup that finds no row can itself write one from the given default. The counters and the
 * direct readers look at the state without asking usable().
 */
#include "config/MemoryPreferenceStore.h"

#include <algorithm>

#include "config/Constants.h"
#include "exception/Assert.h"

namespace config {
namespace pack {

namespace {
const QString projectLevelName = QStringLiteral("Project Defaults");
}  // namespace

MemoryPreferenceStore::MemoryPreferenceStore() : enabled_([] { return true; }) {}

void MemoryPreferenceStore::setEnabledCheck(std::function<bool()> enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty function is replaced by one that says yes, so passing none switches the store on.
    enabled_ = enabled ? std::move(enabled) : [] { return true; };
}

void MemoryPreferenceStore::setFailing(bool failing) {
    std::lock_guard<std::mutex> lock(mutex_);
    failing_ = failing;
}

void MemoryPreferenceStore::setErrorHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    errorHandler_ = std::move(handler);
}

int MemoryPreferenceStore::lookupCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The count goes up after the usable() check, so a lookup made while failing or switched off
    // is not in it.
    return lookups_;
}

int MemoryPreferenceStore::writeCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Includes the factory row that a lookup writes from its default; removals and new definitions
    // do not count.
    return writes_;
}

bool MemoryPreferenceStore::isDefined(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return definitions_.contains(key);
}

QString MemoryPreferenceStore::definedType(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown key gives an empty string, since QMap::value() then returns a default Definition.
    return definitions_.value(key).type;
}

// Must be called without mutex_ held, as it locks the mutex itself and std::mutex is not
// recursive.
bool MemoryPreferenceStore::usable() {
    std::function<void()> handler;
    std::function<bool()> enabled;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failing_) {
            enabled = enabled_;
        } else {
            handler = errorHandler_;
        }
    }
    // Both callbacks run without the lock: the error handler rebuilds the
    // settings, which comes back here.
    if (handler) {
        handler();
        return false;
    }
    // While failing with no handler set, both functions are still empty here, and the answer is
    // false.
    return enabled ? enabled() : false;
}

int MemoryPreferenceStore::levelOrder(const QString& level) {
    if (level == constants::preferencesFactoryLevelName) {
        return 0;
    }
    if (level == constants::preferencesStudioLevelName) {
        return 10;
    }
    if (level == projectLevelName) {
        return 20;
    }
    return 100;  // the user level, also for names the store does not know
}

QString MemoryPreferenceStore::storingUser(const QString& user, const QString& level) {
    // User names are stored in lower case, so "Anna" and "anna" own the same row.
    return level == constants::preferencesUserLevelName ? user.toLower()
                                                        : constants::preferencesAllUserString;
}

// The caller must hold mutex_. Returns -1 when there is no row.
int MemoryPreferenceStore::findRow(const QString& key, const QString& level,
                                   const QString& user) const {
    const QString owner = storingUser(user, level);
    for (int i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_.at(i);
        // Shared levels keep one "!all" row per preference, whatever its level.
        if (row.key == key && row.user == owner) {
            return i;
        }
    }
    return -1;
}

MemoryPreferenceStore::PreferencePtr MemoryPreferenceStore::preferenceForUser(
    const QString& key, const QString& user, const QVariant& defaultValue) {
    if (!usable()) {
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    ++lookups_;
    QVector<const Row*> candidates;
    for (const Row& row : rows_) {
        if (row.key == key &&
            (row.user == constants::preferencesAllUserString || row.user == user.toLower())) {
            candidates.append(&row);
        }
    }
    // There are at most two candidates, the shared row and the user's own. A studio row (10) sorts
    // before a user row (100): if it is mandated the loop below stops there and it wins, otherwise
    // the user row replaces it.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Row* a, const Row* b) {
        return levelOrder(a->level) < levelOrder(b->level);
    });
    const Row* winner = nullptr;
    for (const Row* row : candidates) {
        winner = row;
        if (row->mandated) {
            break;  // the first mandated value locks the later levels
        }
    }
    const auto definition = definitions_.constFind(key);
    if (winner) {
        // A value without a definition is read as text, the store's type of
        // last resort.
        auto record = std::make_shared<preference::Preference>(
            key, definition != definitions_.constEnd() ? definition->type : QStringLiteral("text"),
            winner->level, winner->value, winner->user, 0, winner->mandated, 0);
        record->setComment(winner->comment);
        return record;
    }
    // Without a default there is nothing to write, and without a definition the type of the new
    // record would be unknown.
    if (defaultValue.isNull() || definition == definitions_.constEnd()) {
        return nullptr;
    }
    auto record = std::make_shared<preference::Preference>(key, definition->type,
                                                           constants::preferencesFactoryLevelName,
                                                           defaultValue, user, 0, false, 0);
    // The write below locks the mutex again, so it has to be released first or this thread would
    // block on itself. The row is stored for all users, because the record has the factory level.
    lock.unlock();
    setValueForUserPreference(record);
    return record;
}

void MemoryPreferenceStore::createPreference(const QString& key, const QString& description,
                                             const QString& typeName, int availableInPreferences,
                                             int pipeline) {
    VN_ASSERT(!key.isEmpty(), QStringLiteral("Preference key is empty"));
    if (!usable()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier definition of the key; rows already stored stay as they are.
    definitions_.insert(key, Definition{typeName, description, availableInPreferences, pipeline});
}

bool MemoryPreferenceStore::setValueForUserPreference(const PreferencePtr& record) {
    if (!record || !usable()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A value may arrive before its definition; one is then made from the record. An existing
    // definition is kept, even if the record has another type.
    if (!definitions_.contains(record->key())) {
        definitions_.insert(record->key(), Definition{record->type(), record->description(), 1,
                                                      record->pipeline()});
    }
    const int at = findRow(record->key(), record->level(), record->username());
    Row row{record->key(),   record->level(),    storingUser(record->username(), record->level()),
            record->value(), record->mandated(), record->comment()};
    if (at >= 0) {
        rows_[at] = row;
    } else {
        rows_.append(row);
    }
    ++writes_;
    return true;
}

void MemoryPreferenceStore::removeValueForUserPreference(const PreferencePtr& record) {
    if (!record || !usable()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const QString owner = storingUser(record->username(), record->level());
    // The level is not compared: removing a studio record also removes a shared row last written
    // at the factory level. The definition stays, so a later lookup with a default can create the
    // row again.
    rows_.erase(std::remove_if(
                    rows_.begin(), rows_.end(),
                    [&](const Row& row) { return row.key == record->key() && row.user == owner; }),
                rows_.end());
}

// The caller must hold mutex_ and pass a record that is not null.
bool MemoryPreferenceStore::existsFor(const PreferencePtr& record) const {
    return findRow(record->key(), record->level(), record->username()) >= 0;
}

bool MemoryPreferenceStore::preferenceExistsForUser(const PreferencePtr& record) {
    if (!record || !usable()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return existsFor(record);
}

MemoryPreferenceStore::PreferencePtr MemoryPreferenceStore::storedValue(const QString& key,
                                                                        const QString& level,
                                                                        const QString& user) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const int at = findRow(key, level, user);
    if (at < 0) {
        return nullptr;
    }
    // The row's own level goes into the result. It can differ from the level asked for, since the
    // shared levels use one row.
    const Row& row = rows_.at(at);
    const QString type = definitions_.value(key).type;
    auto record = std::make_shared<preference::Preference>(
        key, type.isEmpty() ? QStringLiteral("text") : type, row.level, row.value, row.user, 0,
        row.mandated, 0);
    record->setComment(row.comment);
    return record;
}

}  // namespace pack
}  // namespace config
