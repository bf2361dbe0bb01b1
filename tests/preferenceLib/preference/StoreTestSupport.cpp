/*
 * Gives each test an emptied store, freshly reset managers and a second way into the tables. SetUp
 * empties the tables, attaches the log recorders and the administrator check, and ends in
 * useServer, which resets the managers before it writes host, port, login and password.
 * defineBehind, valueBehind and rowCount send SQL straight to the server, so a test can plant or
 * count rows without the preference manager. TearDown resets the process-wide state again.
 */
#include "StoreTestSupport.h"

#include "BuildPaths.h"
#include "L2/database/ScopedSqlQuery.h"
#include "L4/preference/StoreSettings.h"
#include "L5/lib/PreferenceManager.h"
#include "PostgresEnvironment.h"
#include "PrivateHome.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IPreferenceStore.h"
#include "config/InternalConfigManager.h"

namespace vntest {

bool StoreTest::loadSchema(PostgresServer& pg) {
    return pg.sqlFile(vntest::qBuiltPath(VN_SQL_DIR "/prefs.sql")) &&
           pg.sql(QStringLiteral("alter role prefs password '%1'").arg(storePassword));
}

void StoreTest::SetUp() {
    ASSERT_TRUE(privateHomeReady);
    ASSERT_TRUE(server().running()) << server().error().toStdString();
    // The static is initialised once per process, so later tests reuse the loaded schema; a failed
    // load is remembered too and stops each later test at the next assertion.
    static const bool schemaLoaded = loadSchema(server());
    ASSERT_TRUE(schemaLoaded) << server().error().toStdString();
    ASSERT_TRUE(server().sql(QStringLiteral(
        "truncate prefs.preference_values, prefs.preferences, prefs.layouts, "
        "prefs.tree_model_level_functions, prefs.tree_model_presets restart identity cascade")))
        << server().error().toStdString();
    warnings = recorderFor(logging::logLevelWarning);
    errors = recorderFor(logging::logLevelError);
    warnings->clear();
    errors->clear();
    // The lambda reads admin at each call, so a test can change the answer midway. It holds this,
    // so TearDown has to remove it before the fixture object goes away.
    PreferenceManager::setAdministratorCheck([this] { return admin; });
    PreferenceManager::setDriverName(QStringLiteral("QPSQL"));
    useServer(server());
}

void StoreTest::useServer(PostgresServer& pg, const QString& login, const QString& password) {
    PreferenceManager::resetForTesting();
    config::setPreferenceStore(nullptr);
    config::InternalConfigManager::resetForTesting();
    config::ConfigManager::resetForTesting();
    config::InternalConfigManager::setSupervisorAddress(pg.host());
    config::ConfigManager::config(preference::settings::storePort)->setValue(pg.port());
    config::ConfigManager::config(preference::settings::storeLogin)->setValue(login);
    preference::settings::setPassword(password);
    database::ScopedSqlQuery::resetCounters();
}

void StoreTest::TearDown() {
    PreferenceManager::resetForTesting();
    config::setPreferenceStore(nullptr);
    config::ConfigManager::resetForTesting();
    config::InternalConfigManager::resetForTesting();
    PreferenceManager::setAdministratorCheck(nullptr);
}

// The type id is looked up by name: a name absent from prefs.types selects no row, and the
// statement succeeds without inserting anything.
void StoreTest::defineBehind(const QString& key, const QString& type) {
    ASSERT_TRUE(server().sql(
        QStringLiteral("insert into prefs.preferences (key, description, type) select '%1', '', id "
                       "from prefs.types where name = '%2'")
            .arg(key, type)))
        << server().error().toStdString();
}

// The key must be defined first, or the select finds no row to insert for. Quotes are doubled on
// copies, so o'brien is sent as o''brien. arg fills the lowest marker left, which is why key comes
// first although %1 stands last.
void StoreTest::valueBehind(const QString& key, int level, const QString& user, const QString& text,
                            bool mandated) {
    ASSERT_TRUE(server().sql(
        QStringLiteral("insert into prefs.preference_values (preference, level, \"user\", value, "
                       "mandate) select id, %2, '%3', '%4', %5 from prefs.preferences where key = "
                       "'%1'")
            .arg(key)
            .arg(level)
            .arg(QString(user).replace('\'', QStringLiteral("''")),
                 QString(text).replace('\'', QStringLiteral("''")))
            .arg(mandated ? 1 : 0)))
        << server().error().toStdString();
}

// The condition is given without the word "where" and may use the aliases v and p; an empty one
// counts all joined rows.
int StoreTest::rowCount(const QString& where) {
    return server()
        .scalar(QStringLiteral("select count(*) from prefs.preference_values v join "
                               "prefs.preferences p on p.id = v.preference %1")
                    .arg(where.isEmpty() ? QString() : QStringLiteral("where ") + where))
        .toInt();
}

std::shared_ptr<preference::Preference> StoreTest::record(const QString& key, const QVariant& value,
                                                          const QString& level, const QString& user,
                                                          bool mandated, const QString& type) {
    return std::make_shared<preference::Preference>(key, type, level, value, user, 0, mandated, 0);
}

}  // namespace vntest
