/*
 * Reads and writes typed preference values in a PostgreSQL store through one process-wide manager,
 * made on the first call to me(). Reads go through a timed cache per user, whose loader folds the
 * store's rows, ordered by level, into one effective record per key and answers with the last good
 * map when the read fails. Writes make sure a definition exists, work out which user name owns the
 * row, apply the administrator rule, then update or insert and mark the user caches stale. Key and
 * type ids come from in-memory maps, which must be rebuilt when definitions change.
 */
#include "L5/lib/PreferenceManager.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <exception>

#include "L2/database/DatabaseUtil.h"
#include "L2/database/ScopedSqlQuery.h"
#include "L4/preference/StoreSettings.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "type/ValueTypes.h"
#include "util/StringUtil.h"
#include "util/SystemUtil.h"

namespace constants = ::config::constants;

namespace {

const QString connectionName = QStringLiteral("PreferencesDB");
// Kept in a function-local static so that it can be changed before the first manager exists. The
// constructor reads it, so a later change has no effect until a new manager is made.
QString& driverName() {
    static QString name = QStringLiteral("QPSQL");
    return name;
}
const QString pipelineDevelopersKey = QStringLiteral("VORN_PIPELINE_DEVELOPERS");
constexpr int userCacheTimeoutMs = 60000;
// One hour, against one minute for the values above.
constexpr int levelCacheTimeoutMs = 3600000;
// The id levelId() answers with when a level name is unknown or central preferences are off.
constexpr int userLevelId = 3;

// Owns the manager, and is empty until me() fills it and again after release(). Callers work on
// their own shared_ptr copy, so a reset in the middle of a call does not destroy the manager under
// them.
std::shared_ptr<PreferenceManager>& instance() {
    static std::shared_ptr<PreferenceManager> manager;
    return manager;
}

// The manager whose connection the query objects use now.
const PreferenceManager* registrant = nullptr;

// Empty until the window sets one, so it has to be tested before it is called.
std::function<void(const QString&)>& refusalNotice() {
    static std::function<void(const QString&)> notice;
    return notice;
}

// The default reads the configuration at each call rather than once, so a changed setting counts
// from the next write on.
std::function<bool()>& administratorCheck() {
    static std::function<bool()> check = [] {
        return config::ConfigManager::config(constants::configVornIsAdmin)->value().toBool();
    };
    return check;
}

// resolveRows() reads these columns by position, 0 for key up to 8 for pipeline, so the order here
// and the indices there must change together. The trailing space separates the text from the
// "where" that callers append. The user column is quoted because user is a reserved word in
// PostgreSQL.
const QString valueColumns = QStringLiteral(
    "select key, type, level, value, \"user\", version, mandate, comment, pipeline "
    "from v_all_preferences ");

}  // namespace

// Nothing called from here may call me(): the holder in instance() stays empty until the
// constructor returns, so me() would start building another manager, without end. This is why
// buildIdMaps() and the cache loaders work on this object directly.
PreferenceManager::PreferenceManager()
    : currentUser_(::util::username()), connectionName_(connectionName) {
    if (enabled()) {
        if (QSqlDatabase::isDriverAvailable(driverName())) {
            QSqlDatabase database = QSqlDatabase::addDatabase(driverName(), connectionName_);
            // Tells the destructor that there is a connection of this manager's own to remove.
            connectionAdded_ = true;
            const QString password = preference::settings::password();
            // Qt takes these settings into account when the connection is opened, so they are
            // complete before the database is registered for the queries.
            database.setHostName(config::InternalConfigManager::supervisorAddress());
            database.setDatabaseName(preference::settings::storeDatabaseName);
            database.setUserName(preference::settings::login());
            database.setPassword(password);
            database.setPort(preference::settings::port());
            // A store that does not answer must not hold the GUI for long.
            database.setConnectOptions(QStringLiteral("connect_timeout=3"));
            database::ScopedSqlQuery::setSecret(password);
            database::ScopedSqlQuery::registerDatabase(database);
            registrant = this;
        } else {
            VN_LOG_WARNING(QStringLiteral("PSQL driver not available"));
            // enabled() reads this same setting, so a missing driver is meant to look like central
            // preferences being switched off, and the calls below then return early.
            config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        }
    }
    VN_SQL_HOLDER(holder);
    // The loaders of this cache and of the level cache hold a bare pointer to this manager. That
    // works because the manager owns the caches and drops them first in its destructor.
    userCaches_.insert(currentUser_, buildPreferenceValuesCacheForUser(currentUser_));
    levelCache_ = std::make_shared<cache::LoneCache<QMap<QString, int>>>(
        [this] { return readLevels(); }, QStringLiteral("PreferenceLevelMap"), levelCacheTimeoutMs,
        true);
    // Has to be done before the first look-up: preferenceExists() and preferenceIdFromKey() answer
    // from these maps without asking the store.
    buildIdMaps();
}

PreferenceManager::~PreferenceManager() {
    userCaches_.clear();
    levelCache_.reset();
    // The one manager lives until static destruction, after the application
    // object: by then Qt's SQL driver is gone with it, and the process ends
    // anyway, so the connection is left to the end of the process.
    // A manager that a newer one replaced leaves the newer one's connection
    // alone: the name is the same, the connection is no longer its own.
    if (connectionAdded_ && QCoreApplication::instance() && registrant == this) {
        // Unregistered before it is removed, because Qt requires that nothing still uses a
        // connection when removeDatabase() is called on its name.
        database::ScopedSqlQuery::unregisterDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        registrant = nullptr;
    }
}

// Makes the manager on first use. The static operations go through here, so after release() the
// next one that needs the manager builds a new one with the settings of that moment.
std::shared_ptr<PreferenceManager> PreferenceManager::me() {
    std::shared_ptr<PreferenceManager>& manager = instance();
    if (!manager) {
        manager.reset(new PreferenceManager());
    }
    return manager;
}

void PreferenceManager::resetForTesting() {
    instance().reset();
}

// Drops the holder's reference only. The destructor runs at once if no caller holds a copy,
// otherwise when the last copy goes.
void PreferenceManager::release() {
    instance().reset();
}

void PreferenceManager::setDriverName(const QString& name) {
    driverName() = name;
}

void PreferenceManager::setAdministratorCheck(std::function<bool()> check) {
    administratorCheck() = std::move(check);
}

// An empty check counts as a refusal, so clearing it blocks writes for all users instead of
// opening them.
bool PreferenceManager::mayChangeForAllUsers() {
    const std::function<bool()>& check = administratorCheck();
    return check && check();
}

void PreferenceManager::setRefusalNotice(std::function<void(const QString&)> notice) {
    refusalNotice() = std::move(notice);
}

// The name is matched exactly as spelt, so "Anna" and "anna" have separate entries here although
// the store's queries treat them as one user.
int PreferenceManager::userCacheRemainingLife(const QString& username) const {
    const auto cache = userCaches_.value(username);
    return cache && cache->isHeld() ? cache->remainingLife() : -1;
}

int PreferenceManager::levelCacheRemainingLife() const {
    return levelCache_ && levelCache_->isHeld() ? levelCache_->remainingLife() : -1;
}

bool PreferenceManager::enabled() {
    return config::InternalConfigManager::supportsCentralizedPreferences();
}

// The single gate for rows that affect everybody. A row under any other user name passes at once.
// For "!all" the administrator check decides, and a refusal is logged and passed to the notice
// with the key or name given in `what`.
bool PreferenceManager::mayWriteForAllUsers(const QString& storingUser, const QString& what) const {
    if (storingUser != constants::preferencesAllUserString) {
        return true;
    }
    if (mayChangeForAllUsers()) {
        return true;
    }
    const QString reason =
        QStringLiteral("Only administrators may change '%1' for all users").arg(what);
    VN_LOG_WARNING(reason);
    if (refusalNotice()) {
        refusalNotice()(reason);
    }
    return false;
}

// ---- reading values ---------------------------------------------------------

PreferenceManager::PreferenceMap PreferenceManager::resolveRows(database::ScopedSqlQuery& query) {
    // Expects rows ordered from the weakest level to the strongest. A later row replaces an
    // earlier one with the same key, unless the earlier one is mandated. For example, a studio row
    // with 5 followed by a user row with 7 gives 7, but gives 5 if the studio row has its mandate
    // set.
    PreferenceMap map;
    while (query.next()) {
        const QString key = query.value(0).toString();
        const auto earlier = map.constFind(key);
        if (earlier != map.constEnd() && earlier.value()->mandated()) {
            continue;
        }
        const QString type = query.value(1).toString();
        if (!::util::hasStringConverter(type)) {
            VN_LOG_WARNING(QStringLiteral("The stored value of '%1' has the unknown type '%2'; "
                                          "it is left out")
                               .arg(key, type));
            // Skipping the row leaves an earlier, weaker value of the same key in effect, so one
            // bad row does not lose the whole preference. The same holds for a value that cannot
            // be converted below.
            continue;
        }
        QVariant value;
        try {
            value = ::util::stringToVariant(type, ::util::unpackFromDB(query.value(3).toString()));
        } catch (const std::exception&) {
            VN_LOG_WARNING(
                QStringLiteral("The stored value of '%1' cannot be read; it is left out").arg(key));
            continue;
        }
        // The pipeline flag is column 8, while column 7, the comment, is no constructor argument
        // and is set afterwards.
        auto record = std::make_shared<preference::Preference>(
            key, type, query.value(2).toString(), value, query.value(4).toString(),
            query.value(5).toInt(), query.value(6).toInt() != 0, query.value(8).toInt());
        record->setComment(query.value(7).toString());
        map.insert(key, record);
    }
    return map;
}

// Fetches the rows for all users together with the user's own, the user name compared without
// regard to case, and lets resolveRows() pick the winners. An empty map can mean either no rows or
// a failed query, so a caller that must tell them apart passes `ok`; it may be null.
PreferenceManager::PreferenceMap PreferenceManager::readUserValues(const QString& username,
                                                                   bool pipelineOnly, bool* ok) {
    // The %1 takes the optional pipeline condition, or nothing. The order by level_order is what
    // gives resolveRows() its precedence, so it must stay.
    const QString statement =
        valueColumns + QStringLiteral(
                           "where (\"user\" = ? or lower(\"user\") = lower(?))%1 "
                           "order by level_order, lower(\"user\")")
                           .arg(pipelineOnly ? QStringLiteral(" and pipeline <> 0") : QString());
    VN_SQL_QUERY(query, statement, constants::preferencesAllUserString, username);
    if (ok) {
        *ok = query.ok();
    }
    return resolveRows(query);
}

// The loader tells a failed read from an empty one. A good read, even an empty one, becomes the
// new fallback, while a failed read answers with the last good map, or an empty map if this user
// was never read.
std::shared_ptr<cache::LoneCache<PreferenceManager::PreferenceMap>>
PreferenceManager::buildPreferenceValuesCacheForUser(const QString& username) {
    return std::make_shared<cache::LoneCache<PreferenceMap>>(
        [this, username] {
            if (!enabled()) {
                return PreferenceMap();
            }
            bool ok = false;
            PreferenceMap map = readUserValues(username, false, &ok);
            if (!ok) {
                return lastGoodMaps_.value(username);
            }
            // The copy is shallow: the fallback and the cache share the same Preference objects,
            // so changing a record in place shows in both.
            lastGoodMaps_.insert(username, map);
            return map;
        },
        QStringLiteral("PreferenceMap"), userCacheTimeoutMs, true);
}

// Answers from the user's cache, making one for a name seen for the first time.
PreferenceManager::PreferenceMap PreferenceManager::getPreferencesForUserFromDB(
    const QString& username) {
    if (!enabled()) {
        return PreferenceMap();
    }
    // Writes only raise this flag, and the reload waits for the next read, so several writes in a
    // row cost one reload per user read. The caches of all users are dropped, because a write
    // under "!all" can change anybody's effective value.
    if (userCachesStale_) {
        for (const auto& cache : qAsConst(userCaches_)) {
            cache->free();
        }
        userCaches_.clear();
        userCachesStale_ = false;
    }
    auto found = userCaches_.find(username);
    if (found == userCaches_.end()) {
        found = userCaches_.insert(username, buildPreferenceValuesCacheForUser(username));
    }
    // A copy: the cache may free its value while the caller still reads.
    return found.value()->value();
}

// Gives the user's effective record, or records the default when the key is defined but has no
// value. The result is null when central preferences are off, when the key is undefined, or when
// there is no value and the default is null. A found record is the cached object itself, so
// changing it changes what later readers see.
PreferenceManager::PreferencePtr PreferenceManager::preferenceForUser(
    const QString& givenKey, const QString& username, const QVariant& defaultValue) {
    if (!enabled()) {
        return nullptr;
    }
    // Keys are looked up without quote characters.
    const QString key = ::util::sanitiseStringForDB(givenKey);
    const std::shared_ptr<PreferenceManager> manager = me();
    const PreferenceMap map = manager->getPreferencesForUserFromDB(username);
    const PreferencePtr found = map.value(key);
    if (found) {
        // The store keeps a string map under its "stringmap" type, which reads
        // back as a plain map: a setting whose default is a StringMap gets its
        // pairs back in its own type (ordered by key), so that readers of
        // that type (the viewer path remapping) keep working after a restart.
        if (QLatin1String(defaultValue.typeName()) == QLatin1String("StringMap") &&
            found->value().userType() == QMetaType::QVariantMap) {
            StringMap pairs;
            const QVariantMap plain = found->value().toMap();
            for (auto it = plain.constBegin(); it != plain.constEnd(); ++it) {
                pairs.append({it.key(), it.value().toString()});
            }
            // Written back into the cached record, whose type is then no longer a plain map, so
            // the conversion is done once per load and not at each read.
            found->setValue(QVariant::fromValue(pairs));
        }
        return found;
    }
    // An undefined key is not created by reading it. An empty QStringList is still a non-null
    // QVariant, so it can be recorded as a default.
    if (defaultValue.isNull() || !preferenceExists(key)) {
        return nullptr;
    }
    auto record = std::make_shared<preference::Preference>(key, manager->preferenceType(key),
                                                           constants::preferencesFactoryLevelName,
                                                           defaultValue, username, 0, false, 0);
    // The result is ignored on purpose of the read: the caller gets its default even when the
    // store refuses or fails the write.
    manager->storeValue(record, true);
    return record;
}

PreferenceManager::PreferencePtr PreferenceManager::preferenceForCurrentUser(
    const QString& key, const QVariant& defaultValue) {
    return preferenceForUser(key, me()->currentUser_, defaultValue);
}

// ---- writing values ---------------------------------------------------------

bool PreferenceManager::setValueForUserPreference(const PreferencePtr& record) {
    if (!enabled()) {
        return false;
    }
    // The false marks a deliberate write, so the administrator rule applies to it even when no
    // value exists yet.
    return me()->storeValue(record, false);
}

// Writes one row for the preference and the user name that its level implies. The checks run
// before any value is changed, and each of them ends the call with false. When `recordingDefault`
// is set, the administrator rule is waived, but only for a first, unmandated value.
bool PreferenceManager::storeValue(const PreferencePtr& record, bool recordingDefault) {
    VN_SQL_HOLDER(holder);
    if (!holder.ok()) {
        return false;
    }
    // Must come before the id look-up below: creating a definition rebuilds the key map, and
    // without that a new key would have no id.
    createPreferenceIfDoesntExist(record);
    const QString storingUser =
        ::util::computeCorrectUsername(record->username(), record->level(), currentUser_);
    // Decides twice: whether a default still counts as the first value, and whether the row is
    // updated or inserted.
    const bool stored = preferenceExistsForUser(record);
    // The program's own default, recorded once for a preference without any
    // value, is not a value an administrator chose: any user records it.
    const bool automaticDefault = recordingDefault && !stored && !record->mandated();
    if (!automaticDefault && !mayWriteForAllUsers(storingUser, record->key())) {
        return false;
    }
    // Negative when the definition could not be created, for example because the store does not
    // know the record's type.
    const int preferenceId = preferenceIdFromKey(record->key());
    if (preferenceId < 0) {
        VN_LOG_ERROR(QStringLiteral("The preference '%1' is not defined in the central store; "
                                    "its value is not stored")
                         .arg(record->key()));
        return false;
    }
    QString text;
    try {
        text = ::util::packForDB(::util::variantToString(record->value()));
    } catch (const std::exception&) {
        VN_LOG_ERROR(QStringLiteral("The value of '%1' has no stored form; it is not stored")
                         .arg(record->key()));
        return false;
    }
    // A level name the store does not list becomes the user level id, 3, rather than failing the
    // write.
    const int level = levelId(record->level());
    const int mandate = record->mandated() ? 1 : 0;
    bool ok = false;
    if (stored) {
        // The row moves to the level written: the store keeps one "!all" row
        // per preference, whatever its level, and one row per user.
        VN_SQL_QUERY(update,
                     QStringLiteral("update preference_values set value = ?, level = ?, "
                                    "mandate = ?, comment = ? where preference = ? and "
                                    "lower(\"user\") = lower(?) and version = 0"),
                     text, level, mandate, record->comment(), preferenceId, storingUser);
        ok = update.ok();
        // An update that matches no row is no error in SQL, so the affected count has to be
        // checked as well.
        if (ok && update.numRowsAffected() == 0) {
            // The row is there but could not be changed: another version, or
            // the store's row policies keep this login from it.
            VN_LOG_WARNING(QStringLiteral("The value of '%1' for '%2' was not changed: the store "
                                          "holds no row this program may change")
                               .arg(record->key(), storingUser));
            ok = false;
        }
    } else {
        VN_SQL_QUERY(insert,
                     QStringLiteral("insert into preference_values (preference, level, \"user\", "
                                    "version, value, mandate, comment) values (?, ?, ?, 0, ?, ?, "
                                    "?)"),
                     preferenceId, level, storingUser, text, mandate, record->comment());
        ok = insert.ok();
    }
    // Set after a failed write too, so that the next read asks the store again instead of trusting
    // the cached records.
    userCachesStale_ = true;
    if (ok) {
        keepInLastGoodMaps(record, storingUser);
    }
    return ok;
}

// Puts a written record into the fallback maps. A write for one user touches that user's maps, in
// any letter case, and a write under "!all" visits the maps of all users read so far.
void PreferenceManager::keepInLastGoodMaps(const PreferencePtr& record,
                                           const QString& storingUser) {
    // The copies a lost store is answered from follow the writes made
    // since they were read, as the store's own resolution would.
    const bool forAll = storingUser == constants::preferencesAllUserString;
    for (auto map = lastGoodMaps_.begin(); map != lastGoodMaps_.end(); ++map) {
        if (!forAll && map.key().toLower() != storingUser.toLower()) {
            continue;
        }
        const PreferencePtr existing = map->value(record->key());
        // For a write under "!all", a user's own value wins unless the new one is mandated. If
        // anna's map holds her own 7, an unmandated 5 for all leaves 7, while a mandated 5
        // replaces it. An existing unmandated value that itself came from "!all" is replaced
        // either way.
        const bool replaces =
            !existing || existing == record || !forAll || record->mandated() ||
            (existing->username() == constants::preferencesAllUserString && !existing->mandated());
        if (replaces) {
            map->insert(record->key(), record);
        }
    }
}

// Deletes under the user name that the record's level implies, with the same administrator rule as
// a write. There is no exception for defaults here.
bool PreferenceManager::removeValueForUserPreference(const PreferencePtr& record) {
    if (!enabled()) {
        return false;
    }
    const std::shared_ptr<PreferenceManager> manager = me();
    VN_SQL_HOLDER(holder);
    if (!holder.ok()) {
        return false;
    }
    manager->createPreferenceIfDoesntExist(record);
    const QString storingUser =
        ::util::computeCorrectUsername(record->username(), record->level(), manager->currentUser_);
    if (!manager->mayWriteForAllUsers(storingUser, record->key())) {
        return false;
    }
    // Nothing to delete counts as success, so removing a value twice is not an error.
    if (!preferenceExistsForUser(record)) {
        return true;
    }
    // Every row of that preference under the storing user, of every level
    // and version.
    VN_SQL_QUERY(remove,
                 QStringLiteral("delete from preference_values where preference = ? and "
                                "lower(\"user\") = lower(?)"),
                 manager->preferenceIdFromKey(record->key()), storingUser);
    return remove.ok();
}

// ---- tests and look-ups -----------------------------------------------------

bool PreferenceManager::preferenceExists(const QString& key) {
    if (!enabled()) {
        return false;
    }
    // Answered from the key map without a query, so a definition added by another program is not
    // seen until the map is rebuilt, as clearCache() does.
    return me()->keyIds_.contains(::util::sanitiseStringForDB(key));
}

bool PreferenceManager::preferenceExists(const PreferencePtr& record) {
    VN_ASSERT(record != nullptr, QStringLiteral("Invalid preference"));
    return preferenceExists(record->key());
}

// Asks the store each time, not the cache. The level serves only to choose the user name and is
// not part of the query, so a "!all" row of another level counts as present, which lets
// storeValue() move that row instead of adding a second one.
bool PreferenceManager::preferenceExistsForUser(const QString& key, const QString& level,
                                                const QString& username) {
    if (!enabled()) {
        return false;
    }
    const std::shared_ptr<PreferenceManager> manager = me();
    const QString storingUser =
        ::util::computeCorrectUsername(username, level, manager->currentUser_);
    VN_SQL_QUERY(query,
                 QStringLiteral("select key from v_all_preferences where lower(\"user\") = "
                                "lower(?) and key = ?"),
                 storingUser, ::util::sanitiseStringForDB(key));
    return query.next();
}

bool PreferenceManager::preferenceExistsForUser(const PreferencePtr& record) {
    VN_ASSERT(record != nullptr, QStringLiteral("Invalid preference"));
    return preferenceExistsForUser(record->key(), record->level(), record->username());
}

// Reads the type from the definition with a query at each call. An unknown key, or a store that
// gives no row, is answered with the string type.
QString PreferenceManager::preferenceType(const QString& key) {
    if (!enabled()) {
        return ::util::stringTypeText;
    }
    VN_SQL_QUERY(query,
                 QStringLiteral("select t.name from preferences p join types t on t.id = p.type "
                                "where p.key = ?"),
                 ::util::sanitiseStringForDB(key));
    return query.next() ? query.value(0).toString() : ::util::stringTypeText;
}

// Returns -1 for an unknown key, so callers test for a negative id. Quote characters are dropped
// first, as in the other key look-ups.
int PreferenceManager::preferenceIdFromKey(const QString& key) const {
    return enabled() ? keyIds_.value(::util::sanitiseStringForDB(key), -1) : -1;
}

// Type names are compared exactly, letter case included; -1 means the store had no such type when
// the map was built.
int PreferenceManager::typeIdFromName(const QString& name) const {
    return enabled() ? typeIds_.value(name, -1) : -1;
}

int PreferenceManager::levelId(const QString& levelName) {
    if (!enabled() || !levelCache_) {
        return userLevelId;
    }
    return levelCache_->value().value(levelName, userLevelId);
}

// The loader of the level cache. A failed query gives the last good levels instead of an empty
// map, which would turn every level name into the fallback id. QMap sorts by name, so the query's
// level order cannot be seen in the result.
QMap<QString, int> PreferenceManager::readLevels() {
    if (!enabled()) {
        return {};
    }
    VN_SQL_QUERY(query, QStringLiteral("select id, name from levels order by level_order"));
    if (!query.ok()) {
        return lastGoodLevels_;
    }
    QMap<QString, int> levels;
    while (query.next()) {
        levels.insert(query.value(1).toString(), query.value(0).toInt());
    }
    lastGoodLevels_ = levels;
    return levels;
}

// The level cache is freed here, at the first read after clearCache(), not at the moment it is
// marked stale.
QMap<QString, int> PreferenceManager::levels() {
    if (!enabled()) {
        return {};
    }
    const std::shared_ptr<PreferenceManager> manager = me();
    if (manager->levelsStale_) {
        manager->levelCache_->free();
        manager->levelsStale_ = false;
    }
    return manager->levelCache_->value();
}

// Loads the name-to-id maps for keys and types. Each map is cleared only once its own query has
// succeeded, so a store that is lost for a while leaves the ids already known in use.
void PreferenceManager::buildIdMaps() {
    if (!enabled()) {
        return;
    }
    VN_SQL_HOLDER(holder);
    {
        VN_SQL_QUERY(keys, QStringLiteral("select id, key from preferences"));
        if (keys.ok()) {
            keyIds_.clear();
            while (keys.next()) {
                keyIds_.insert(keys.value(1).toString(), keys.value(0).toInt());
            }
        }
    }
    VN_SQL_QUERY(types, QStringLiteral("select id, name from types"));
    if (types.ok()) {
        typeIds_.clear();
        while (types.next()) {
            typeIds_.insert(types.value(1).toString(), types.value(0).toInt());
        }
    }
}

// Marks both kinds of cache stale for the next read but rebuilds the id maps at once, because
// their look-ups have no staleness check of their own.
void PreferenceManager::clearCache() {
    const std::shared_ptr<PreferenceManager> manager = me();
    // First, so that a registered connection is tried again (and a failure
    // logged again) even while central preferences are off.
    VN_SQL_HOLDER(holder);
    manager->userCachesStale_ = true;
    manager->levelsStale_ = true;
    manager->buildIdMaps();
}

// ---- definitions --------------------------------------------------------------

bool PreferenceManager::createPreference(const QString& key, const QString& description,
                                         const QString& typeName, int availableInPreferences,
                                         int pipeline) {
    if (!enabled()) {
        return false;
    }
    VN_ASSERT(!key.isEmpty(), QStringLiteral("Preference key is empty"));
    const std::shared_ptr<PreferenceManager> manager = me();
    // The definition row stores a type id, so a type name the store does not know ends the call
    // before anything is written.
    const int typeId = manager->typeIdFromName(typeName);
    if (typeId < 0) {
        VN_LOG_ERROR(QStringLiteral("The preference '%1' is not created: the store has no type "
                                    "'%2'")
                         .arg(key, typeName));
        return false;
    }
    bool ok = false;
    {
        // With "do nothing", a key that is already defined makes the statement succeed without a
        // change: the result is true, and the old description, type and pipeline flag stay.
        VN_SQL_QUERY(insert,
                     QStringLiteral("insert into preferences (key, description, type, "
                                    "\"availableInPreferences\", pipeline) values (?, ?, ?, ?, ?) "
                                    "on conflict (key) do nothing"),
                     // Stored as every look-up spells it, without quote
                     // characters, so that such a key is found again.
                     ::util::sanitiseStringForDB(key), description, typeId, availableInPreferences,
                     pipeline);
        ok = insert.ok();
    }
    // Brings the new id into the key map, which storing a value for this key depends on. It stands
    // outside the block so that the insert query has ended first.
    clearCache();
    return ok;
}

bool PreferenceManager::createPreference(const PreferencePtr& record) {
    VN_ASSERT(record != nullptr, QStringLiteral("Invalid preference"));
    // The 1 makes the definition available in preferences; a record has no field passed for that
    // here.
    return createPreference(record->key(), record->description(), record->type(), 1,
                            record->pipeline());
}

void PreferenceManager::createPreferenceIfDoesntExist(const PreferencePtr& record) {
    VN_ASSERT(record != nullptr, QStringLiteral("Invalid preference"));
    // Gives no result: callers find out from the id look-up whether the key has a definition
    // afterwards.
    if (!keyIds_.contains(::util::sanitiseStringForDB(record->key()))) {
        createPreference(record);
    }
}

// Removes the definition and the values of all users, so the administrator rule applies whoever
// owns the values.
bool PreferenceManager::removePreference(const QString& key) {
    if (!enabled()) {
        return false;
    }
    const std::shared_ptr<PreferenceManager> manager = me();
    if (!manager->mayWriteForAllUsers(constants::preferencesAllUserString, key)) {
        return false;
    }
    bool ok = false;
    {
        VN_SQL_HOLDER(holder);
        // Both deletes belong to one transaction: if either fails, the rollback keeps the
        // definition together with its values.
        database::ScopedSqlQuery::beginTransaction();
        VN_SQL_QUERY(values, QStringLiteral("delete from preference_values where preference = ?"),
                     manager->preferenceIdFromKey(key));
        VN_SQL_QUERY(definition, QStringLiteral("delete from preferences where key = ?"), key);
        ok = values.ok() && definition.ok();
        if (ok) {
            ok = database::ScopedSqlQuery::commitTransaction();
        } else {
            database::ScopedSqlQuery::rollbackTransaction();
        }
    }
    clearCache();
    return ok;
}

// Renames pipeline variables only, since the statement skips definitions whose pipeline flag is 0.
// Values refer to the definition by id and so follow the new name without being touched. Keys are
// unique in the store, so a name already taken makes the update fail.
bool PreferenceManager::renamePreference(const QString& oldKey, const QString& newKey) {
    if (!enabled()) {
        return false;
    }
    const std::shared_ptr<PreferenceManager> manager = me();
    if (newKey.isEmpty() ||
        !manager->mayWriteForAllUsers(constants::preferencesAllUserString, oldKey)) {
        return false;
    }
    bool ok = false;
    {
        VN_SQL_QUERY(rename,
                     QStringLiteral("update preferences set key = ? where key = ? and pipeline "
                                    "<> 0"),
                     newKey, oldKey);
        ok = rename.ok();
    }
    // The id map follows, or the renamed variable could not be written.
    manager->buildIdMaps();
    return ok;
}

// Changes the type in the definition alone; the text of the stored values is not converted. The
// key must be defined and the type known before the administrator rule is even asked.
bool PreferenceManager::setTypeForPreference(const PreferencePtr& record) {
    if (!enabled()) {
        return false;
    }
    const std::shared_ptr<PreferenceManager> manager = me();
    if (!manager->preferenceExists(record)) {
        return false;
    }
    const int typeId = manager->typeIdFromName(record->type());
    if (typeId < 0) {
        VN_LOG_ERROR(QStringLiteral("The type of '%1' is not changed: the store has no type '%2'")
                         .arg(record->key(), record->type()));
        return false;
    }
    if (!manager->mayWriteForAllUsers(constants::preferencesAllUserString, record->key())) {
        return false;
    }
    VN_SQL_QUERY(update, QStringLiteral("update preferences set type = ? where id = ?"), typeId,
                 manager->preferenceIdFromKey(record->key()));
    return update.ok();
}

// ---- pipeline variables -------------------------------------------------------

QList<PreferenceManager::PreferencePtr> PreferenceManager::pipelinePreferences(
    const QString& username) {
    if (!enabled()) {
        return {};
    }
    // Read from the store at each call, past the cache. No failure flag is asked for, so a failed
    // query looks like a user without variables. The list is in key order, as it comes from a
    // QMap.
    return me()->readUserValues(username, true, nullptr).values();
}

PreferenceManager::PreferenceMap PreferenceManager::pipelineVariables() {
    if (!enabled()) {
        return {};
    }
    // There is no condition on the user, so the rows of all users meet in one map with a single
    // record per key.
    VN_SQL_QUERY(query, valueColumns + QStringLiteral("where pipeline <> 0 order by level_order"));
    return resolveRows(query);
}

// Creates a text variable at the studio level, for all users, with an empty value. Null means that
// central preferences are off, the name is empty or taken, the user may not do it, or a write
// failed.
PreferenceManager::PreferencePtr PreferenceManager::addPipelineVariable(const QString& name) {
    if (!enabled() || name.isEmpty() || preferenceExists(name)) {
        return nullptr;
    }
    const std::shared_ptr<PreferenceManager> manager = me();
    // Asked before the definition is created, so that a refused user leaves no definition behind.
    if (!manager->mayWriteForAllUsers(constants::preferencesAllUserString, name)) {
        return nullptr;
    }
    // The last argument, 1, is the pipeline flag, by which the pipeline queries and the rename
    // find the variable.
    auto record = std::make_shared<preference::Preference>(
        name, ::util::stringTypeText, constants::preferencesStudioLevelName, QString(),
        constants::preferencesAllUserString, 0, false, 1);
    // The definition goes first, because the value row needs the id that createPreference() brings
    // into the key map.
    if (!createPreference(record) || !setValueForUserPreference(record)) {
        return nullptr;
    }
    return record;
}

// Asking with an empty list as default means that a defined key without a value gets that empty
// list recorded on first reading.
QStringList PreferenceManager::pipelineDevelopers() {
    const PreferencePtr record = preferenceForCurrentUser(pipelineDevelopersKey, QStringList());
    return record ? record->value().toStringList() : QStringList();
}

// Writes at the level of the record that is in effect for the current user. If that is a level for
// all users, the administrator rule applies, and a refusal gives false.
bool PreferenceManager::setPipelineDevelopers(const QStringList& developers) {
    const PreferencePtr record = preferenceForCurrentUser(pipelineDevelopersKey, QStringList());
    if (!record) {
        return false;
    }
    const QVariant previous = record->value();
    record->setValue(developers);
    if (!setValueForUserPreference(record)) {
        record->setValue(previous);  // the cached record keeps what the store holds
        return false;
    }
    return true;
}
