#pragma once

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "L4/preference/Layout.h"
#include "L4/preference/TreeModelLevelFunction.h"
#include "L4/preference/TreeModelPreset.h"
#include "cache/LoneCache.h"
#include "config/Preference.h"

namespace database {
class ScopedSqlQuery;
}

/// The process-wide keeper of preferences in the central preference store
/// (PostgreSQL on the supervisor host, schema "prefs"): values at levels
/// ("Factory Defaults", "Studio Defaults", "Project Defaults", "User
/// Defaults"), a user's effective values read in one query and cached for
/// 60 s, definitions, pipeline variables and developers, and the per-user
/// layouts, tree-level functions and presets.
///
/// While central preferences are off every operation but clearCache answers
/// empty, null or false and touches no store. A statement that fails is
/// logged and answered the same way; a store lost in mid-session leaves the
/// cached values in use (see database::ScopedSqlQuery).
///
/// The store has one shared login and cannot tell users apart, so the
/// manager keeps the rules itself: values for all users ("!all": every level
/// but "User Defaults", and mandates) are written only when the
/// administrator check answers true; level functions (Python code) are read
/// only for the current user.
///
/// GUI thread only; nothing is locked.
class PreferenceManager {
public:
    using PreferencePtr = std::shared_ptr<preference::Preference>;
    using PreferenceMap = QMap<QString, PreferencePtr>;

    ~PreferenceManager();
    PreferenceManager(const PreferenceManager&) = delete;
    PreferenceManager& operator=(const PreferenceManager&) = delete;

    static std::shared_ptr<PreferenceManager> me();

    // ---- values ----
    static PreferencePtr preferenceForUser(const QString& key, const QString& username,
                                           const QVariant& defaultValue);
    static PreferencePtr preferenceForCurrentUser(const QString& key, const QVariant& defaultValue);
    PreferenceMap getPreferencesForUserFromDB(const QString& username);
    /// Stores the record's value at its level; false when refused or failed.
    static bool setValueForUserPreference(const PreferencePtr& record);
    /// Deletes the value the record's level and user name imply.
    static bool removeValueForUserPreference(const PreferencePtr& record);
    static bool preferenceExists(const QString& key);
    bool preferenceExists(const PreferencePtr& record);
    static bool preferenceExistsForUser(const QString& key, const QString& level,
                                        const QString& username);
    static bool preferenceExistsForUser(const PreferencePtr& record);

    // ---- definitions ----
    static bool createPreference(const QString& key, const QString& description,
                                 const QString& typeName, int availableInPreferences, int pipeline);
    static bool createPreference(const PreferencePtr& record);
    void createPreferenceIfDoesntExist(const PreferencePtr& record);
    static bool removePreference(const QString& key);
    static bool renamePreference(const QString& oldKey, const QString& newKey);
    static bool setTypeForPreference(const PreferencePtr& record);
    QString preferenceType(const QString& key);
    int preferenceIdFromKey(const QString& key) const;
    int typeIdFromName(const QString& name) const;
    int levelId(const QString& levelName);
    static QMap<QString, int> levels();
    static void clearCache();

    // ---- pipeline variables ----
    static QList<PreferencePtr> pipelinePreferences(const QString& username);
    static PreferenceMap pipelineVariables();
    static PreferencePtr addPipelineVariable(const QString& name);
    static QStringList pipelineDevelopers();
    static bool setPipelineDevelopers(const QStringList& developers);

    // ---- layouts, tree-level functions, presets ----
    /// The longest stored text (in bytes) a layout, level function or preset
    /// is read with. A row whose text is longer is left out by the query
    /// itself and told once in the run: read whole, a row of hundreds of MB
    /// cost its size in memory and the time to fetch and parse it at every
    /// start. A preset of all 24 job levels is 259 bytes, a window's layout
    /// a few KB.
    static constexpr int storedTextLimit = 1024 * 1024;
    static QList<Layout> layoutsForUser(const QString& username);
    /// Saving under a name the user already has replaces that layout.
    static bool addLayoutForUser(const QString& username, const Layout& layout);
    static bool removeLayout(const QString& username, const QString& name);
    /// The functions stored under the user's name, in any letter case. The
    /// list docks ask for the current user's own, whose code they run.
    static QList<TreeModelLevelFunction> treeModelLevelFunctionsForUser(const QString& username,
                                                                        const QString& type);
    static bool addTreeModelLevelFunctionForUser(const QString& username,
                                                 const TreeModelLevelFunction& function);
    static bool removeTreeModelLevelFunction(const QString& username, const QString& type,
                                             const QString& name);
    /// Replaces the user's functions of the types the vector holds; the
    /// functions of other list types stay.
    static bool replaceTreeModelLevelFunctionForUser(
        const QString& username, const QVector<TreeModelLevelFunction>& functions);
    /// Replaces the user's functions of one list type by `functions` (which
    /// may be empty: the list then has none); other types stay.
    static bool replaceTreeModelLevelFunctionForUser(
        const QString& username, const QString& type,
        const QVector<TreeModelLevelFunction>& functions);
    static QList<TreeModelPreset> treeModelPresetsForUser(const QString& username,
                                                          const QString& type);
    static bool addTreeModelPresetForUser(const QString& username, const TreeModelPreset& preset);
    static bool removeTreeModelPreset(const QString& username, const QString& type,
                                      const QString& name);

    // ---- site rules and tests ----
    /// Who may write values for all users; by default the farm's answer
    /// whether the current user is an administrator (VORN_IS_ADMIN).
    static void setAdministratorCheck(std::function<bool()> check);
    /// Whether the current user may write values for all users (the
    /// administrator check above).
    static bool mayChangeForAllUsers();
    /// Told, with the reason, each time a write for all users is refused;
    /// the window shows it.
    static void setRefusalNotice(std::function<void(const QString&)> notice);
    /// The SQL driver the store is reached through ("QPSQL"); tests name a
    /// missing one. Read when the manager is made.
    static void setDriverName(const QString& name);
    const QString& currentUser() const { return currentUser_; }
    /// Milliseconds until the user's cached map (as spelt) or the level map
    /// is freed; -1 when none is held. For tests.
    int userCacheRemainingLife(const QString& username) const;
    int levelCacheRemainingLife() const;
    /// Ends the manager (its connection removed); the next me() makes a new
    /// one for the current settings. For tests and for a changed store.
    /// Ends the manager and removes its connection while the application
    /// object still exists (the program's last step; the next me() makes a
    /// new one).
    static void release();
    static void resetForTesting();

private:
    PreferenceManager();

    static bool enabled();
    bool mayWriteForAllUsers(const QString& storingUser, const QString& what) const;
    bool storeValue(const PreferencePtr& record, bool recordingDefault);
    static bool replaceLevelFunctions(const QString& username, const QStringList& types,
                                      bool allWhenNoType,
                                      const QVector<TreeModelLevelFunction>& functions);
    void keepInLastGoodMaps(const PreferencePtr& record, const QString& storingUser);
    void buildIdMaps();
    std::shared_ptr<cache::LoneCache<PreferenceMap>> buildPreferenceValuesCacheForUser(
        const QString& username);
    PreferenceMap readUserValues(const QString& username, bool pipelineOnly, bool* ok);
    static PreferenceMap resolveRows(database::ScopedSqlQuery& query);
    QMap<QString, int> readLevels();

    QString currentUser_;
    QString connectionName_;
    bool connectionAdded_ = false;
    QMap<QString, std::shared_ptr<cache::LoneCache<PreferenceMap>>> userCaches_;
    // The last map read successfully per user: what a user's cache answers
    // while the store cannot be reached.
    QMap<QString, PreferenceMap> lastGoodMaps_;
    std::shared_ptr<cache::LoneCache<QMap<QString, int>>> levelCache_;
    QMap<QString, int> lastGoodLevels_;
    QMap<QString, int> keyIds_;
    QMap<QString, int> typeIds_;
    bool userCachesStale_ = false;
    bool levelsStale_ = false;
};
