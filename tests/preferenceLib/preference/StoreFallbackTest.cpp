// What happens when the central store is missing or goes away: the settings
// fall back to the local settings file (also when the store is lost later,
// which is announced), the password stays secret, and the
// store's row policies give per-user logins their own rows only.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "L2/database/ScopedSqlQuery.h"
#include "L4/preference/StoreSettings.h"
#include "L5/lib/CentralPreferenceStore.h"
#include "L5/lib/PreferenceManager.h"
#include "PrivateHome.h"
#include "StoreTestSupport.h"
#include "config/CentralizedConfig.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IPreferenceStore.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "util/SystemUtil.h"

namespace {

namespace constants = config::constants;
using database::ScopedSqlQuery;

// Drives the settings through the central store on a real server and checks both sides: what the
// program's managers answer, and what the rows hold when the server is asked directly. A test
// points the program at a server with useServer(), builds the catalogue, and reads a setting's
// type to learn whether it is kept centrally or locally. The managers, their cache and the driver
// name are shared by the whole process, so the tests reset or restore them between steps. The
// later tests log in as single users to see what the schema's row policies allow.
class StoreFallbackTest : public vntest::StoreTest {
protected:
    // The settings catalogue over the central store, as start-up builds it.
    void buildSettings() {
        // The store is handed over before init(), so that it is in place when the catalogue's
        // settings are made.
        config::setPreferenceStore(std::make_shared<preference::CentralPreferenceStore>());
        config::ConfigManager::init();
    }
    QString settingKind(const type::ConfigDetail& detail) {
        return config::ConfigManager::config(detail)->type();
    }
    // Every file below the private home, read whole.
    QString everythingBelowHome() {
        QString text;
        // Without QDir::Hidden, dot files and dot directories would be passed over, and a password
        // written there would go unnoticed.
        QDirIterator it(vntest::privateHomePath(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                text += QString::fromUtf8(file.readAll());
            }
        }
        return text;
    }
};

// A setting's record is the one the store's cache of the user's values
// holds: a default the store refuses (a user who is no administrator) must
// leave it, and the stored row, as they were.
TEST_F(StoreFallbackTest, ARefusedDefaultChangesNeitherTheSettingNorTheStoresCachedRecord) {
    const QString key = QStringLiteral("REFUSED_DEFAULT");
    defineBehind(key, QStringLiteral("integer"));
    // Level 0 for "!all" is the factory default shared by everyone; the cached record below names
    // it "Factory Defaults".
    valueBehind(key, 0, QStringLiteral("!all"), QStringLiteral("5"));
    config::setPreferenceStore(std::make_shared<preference::CentralPreferenceStore>());
    // The rows were written past the program, so what it has cached cannot know them yet.
    PreferenceManager::clearCache();
    // Set before the setting is made, so that its making as well as the save below happen without
    // administrator rights.
    admin = false;
    config::pack::CentralizedConfig setting(
        type::ConfigDetail(QStringLiteral("Test"), QStringLiteral("Group"), key,
                           QStringLiteral("Refused"), QStringLiteral("For tests"), 5, 0, true));
    ASSERT_TRUE(config::preferenceStore());
    ASSERT_TRUE(setting.valid());
    const auto cached = PreferenceManager::preferenceForCurrentUser(key, QVariant());
    ASSERT_TRUE(cached);
    // Packs level, mandate and comment into one string. In SQL a null makes the whole
    // concatenation null, hence the coalesce: level 0, not mandated and no comment reads "0:0:".
    const QString row = QStringLiteral(
        "select v.level || ':' || v.mandate || ':' || coalesce(v.comment, '') from "
        "prefs.preference_values v join prefs.preferences p on p.id = v.preference where p.key = "
        "'REFUSED_DEFAULT'");
    ASSERT_EQ(server().scalar(row), QStringLiteral("0:0:"));

    setting.saveDefault(QStringLiteral("Studio Defaults"), true);
    EXPECT_TRUE(setting.comment().isEmpty()) << setting.comment().toStdString();
    // The record fetched before the save is looked at again, so a change made in place before the
    // refusal would show here.
    EXPECT_EQ(cached->level(), QStringLiteral("Factory Defaults"));
    EXPECT_FALSE(cached->mandated());
    EXPECT_TRUE(cached->comment().isEmpty()) << cached->comment().toStdString();
    EXPECT_EQ(server().scalar(row), QStringLiteral("0:0:"));

    // An administrator's default is taken, and is then the setting's.
    admin = true;
    setting.saveDefault(QStringLiteral("Studio Defaults"), true);
    EXPECT_EQ(setting.comment(), QStringLiteral("Mandated in Studio Defaults"));
    // The same row has moved from level 0 to level 1 with its mandate set, so "0:0:" has become
    // "1:1:" followed by the comment.
    EXPECT_EQ(server().scalar(row), QStringLiteral("1:1:Mandated in Studio Defaults"));
}

TEST_F(StoreFallbackTest, WithTheStoreTheSettingsAreKeptCentrallyPerUser) {
    buildSettings();
    EXPECT_EQ(settingKind(constants::configUIFontSize), constants::configCentralizedConfigTypeName);
    // The default was recorded for all users; a change is the user's own.
    EXPECT_EQ(rowCount(QStringLiteral("p.key = 'UI_FONT_SIZE' and v.\"user\" = '!all'")), 1);
    // The write goes to level 3, the user's own, which is why the query below picks its row by
    // that level.
    config::ConfigManager::config(constants::configUIFontSize)->setValue(12);
    EXPECT_EQ(server().scalar(QStringLiteral(
                  "select value from prefs.preference_values v join prefs.preferences p on p.id = "
                  "v.preference where p.key = 'UI_FONT_SIZE' and v.level = 3")),
              QStringLiteral("12"));
}

TEST_F(StoreFallbackTest, EverySettingOfTheCatalogueComesBackFromTheStoreWithItsType) {
    buildSettings();
    QMap<QString, QVariant> first;
    QMap<QString, QString> kinds;
    for (const auto& area : config::ConfigManager::catalog()) {
        for (const auto& setting : area) {
            // Settings kept only locally are left out, since they cannot come back from the store.
            if (setting->type() == constants::configCentralizedConfigTypeName) {
                first.insert(setting->details().key, setting->value());
                kinds.insert(setting->details().key, setting->dataTypeName());
            }
        }
    }
    // Guards the comparison below, which would pass without checking anything if the first run had
    // found no central settings.
    ASSERT_GT(first.size(), 20);
    EXPECT_TRUE(errors->messages().isEmpty()) << errors->messages().join('\n').toStdString();
    // A second start of the program: a new manager, a new catalogue.
    useServer(server());
    buildSettings();
    int compared = 0;
    for (const auto& area : config::ConfigManager::catalog()) {
        for (const auto& setting : area) {
            const QString key = setting->details().key;
            if (!first.contains(key)) {
                continue;
            }
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(setting->type(), constants::configCentralizedConfigTypeName);
            // The type is compared apart from the value, as a value could come back looking equal
            // but kept as another kind of data.
            EXPECT_EQ(setting->dataTypeName(), kinds.value(key));
            ++compared;
            const QVariant& again = setting->value();
            const QVariant& before = first.value(key);
            // A string map comes back in its own type (its pairs ordered by
            // key: the store keeps them as a map).
            if (QLatin1String(before.typeName()) == QLatin1String("StringMap")) {
                EXPECT_STREQ(again.typeName(), "StringMap");
            }
            EXPECT_TRUE(config::sameValue(again, before))
                << again.typeName() << " / " << before.typeName();
        }
    }
    // Each setting found again adds one, so a setting that is missing from the second catalogue
    // makes the count fall short.
    EXPECT_EQ(compared, first.size());
    EXPECT_TRUE(errors->messages().isEmpty()) << errors->messages().join('\n').toStdString();
}

TEST_F(StoreFallbackTest, AViewerPathRemappingComesBackAsPairsAfterARestart) {
    buildSettings();
    // Deliberately not in key order: "/show" is given first, but "/assets" comes first after the
    // restart.
    const StringMap pairs{{"/show", "/mnt/show"}, {"/assets", "/mnt/assets"}};
    config::ConfigManager::config(constants::configUIViewerPathRemapping)
        ->setValue(QVariant::fromValue(pairs));
    // Starts the managers afresh, so that the value has to be read from the store and cannot be
    // the one just set in memory.
    useServer(server());
    buildSettings();
    const QVariant again =
        config::ConfigManager::config(constants::configUIViewerPathRemapping)->value();
    // Fatal on purpose: value<StringMap>() on a type that cannot be converted gives an empty map,
    // which would hide the real cause.
    ASSERT_STREQ(again.typeName(), "StringMap");
    // The store keeps the pairs as a map: they come back ordered by key.
    EXPECT_EQ(again.value<StringMap>(),
              (StringMap{{"/assets", "/mnt/assets"}, {"/show", "/mnt/show"}}));
}

TEST_F(StoreFallbackTest, TheStoresPortAndLoginAreReadFromTheSettingsFile) {
    // As a site writes them before the program starts: only in the file.
    PreferenceManager::resetForTesting();
    // Both managers forget what the fixture had set up, so the port and login can only come from
    // the file written next.
    config::ConfigManager::resetForTesting();
    {
        auto file = config::InternalConfigManager::settings();
        file->setValue(QStringLiteral("PREFS_STORE_PORT"), server().port());
        file->setValue(QStringLiteral("PREFS_STORE_LOGIN"), QStringLiteral("prefs"));
        // Writes the pending values out before the manager is reset and has to read them.
        file->sync();
    }
    config::ConfigManager::resetForTesting();
    // Asking for the instance makes the manager, and with it the attempt to connect using the
    // values from the file.
    PreferenceManager::me();
    EXPECT_TRUE(config::InternalConfigManager::supportsCentralizedPreferences())
        << warnings->messages().join('\n').toStdString();
    EXPECT_EQ(preference::settings::port(), server().port());
}

TEST_F(StoreFallbackTest, AMissingDriverOrServerLeavesTheSettingsInTheLocalFile) {
    struct Case {
        const char* name;
        bool missingDriver;
        QString expectedWarning;
    };
    const Case cases[] = {
        {"driver missing", true, QStringLiteral("PSQL driver not available")},
        {"server missing", false, QStringLiteral("Database returned error '")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from a working configuration, so the driver name or port spoilt by one
        // does not decide the other.
        useServer(server());
        warnings->clear();
        if (c.missingDriver) {
            PreferenceManager::setDriverName(QStringLiteral("QPSQL_NOT_INSTALLED"));
        } else {
            // A port where nothing listens.
            config::ConfigManager::config(preference::settings::storePort)->setValue(1);
        }
        // As at start-up: the first central setting makes the manager.
        buildSettings();
        EXPECT_FALSE(config::InternalConfigManager::supportsCentralizedPreferences());
        EXPECT_TRUE(warnings->messages().join('\n').contains(c.expectedWarning))
            << warnings->messages().join('\n').toStdString();
        EXPECT_EQ(settingKind(constants::configUIFontSize), constants::configLocalConfigTypeName);
        config::ConfigManager::config(constants::configUIFontSize)->setValue(15);
        EXPECT_EQ(config::ConfigManager::config(constants::configUIFontSize)->value().toInt(), 15);
        // Without a store the lookup answers with an empty pointer, not with a record made from
        // the 9 passed along.
        EXPECT_FALSE(
            PreferenceManager::preferenceForCurrentUser(QStringLiteral("UI_FONT_SIZE"), 9));
        // The driver name would otherwise stay spoilt for whatever connects next.
        PreferenceManager::setDriverName(QStringLiteral("QPSQL"));
    }
    // The server itself was running all the time, so no rows means that neither the defaults nor
    // the 15 went to it by another way.
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(StoreFallbackTest, AStoreThatGoesAwaySwitchesToTheLocalSettingsAndSaysSo) {
    // A server of the test's own, because it is paused below and the fixture's server must stay
    // usable.
    vntest::PostgresServer own;
    ASSERT_TRUE(own.start()) << own.error().toStdString();
    ASSERT_TRUE(loadSchema(own)) << own.error().toStdString();
    useServer(own);
    buildSettings();
    // Fetched while the store is up and used for the write that discovers the loss. After the
    // switch the setting is asked for again by its detail, because the manager then answers with a
    // local one.
    auto fontSize = config::ConfigManager::config(constants::configUIFontSize);
    fontSize->setValue(13);
    // No key is needed here: the font size is the only setting this test changes, so it has the
    // only row at level 3.
    const QString stored =
        QStringLiteral("select value from prefs.preference_values where level = 3");
    ASSERT_EQ(own.scalar(stored), QStringLiteral("13"));
    // The spy must be listening before the server is paused, or the single signal would be missed.
    QSignalSpy switchedOff(config::InternalConfigManager::self(),
                           &config::InternalConfigManager::centralizedPreferencesSwitchedOff);

    ASSERT_TRUE(own.pause());
    warnings->clear();
    errors->clear();
    // The next write finds no store to open.
    fontSize->setValue(14);
    EXPECT_FALSE(config::InternalConfigManager::supportsCentralizedPreferences());
    EXPECT_EQ(switchedOff.count(), 1);
    EXPECT_TRUE(warnings->messages().join('\n').contains(QStringLiteral("Database returned error")))
        << warnings->messages().join('\n').toStdString();
    // Losing the store is a warning; the write that ran into it must not be reported as a failed
    // statement as well.
    EXPECT_TRUE(errors->messages().isEmpty()) << errors->messages().join('\n').toStdString();
    // From now on the settings are the local file's: writes hold, and no
    // statement waits for the store again.
    EXPECT_EQ(settingKind(constants::configUIFontSize), constants::configLocalConfigTypeName);
    // Remembered so that the write and the lookup that follow can be shown to make no new attempt
    // to open a connection.
    const int opens = ScopedSqlQuery::openCount();
    config::ConfigManager::config(constants::configUIFontSize)->setValue(15);
    EXPECT_EQ(config::ConfigManager::config(constants::configUIFontSize)->value().toInt(), 15);
    EXPECT_FALSE(PreferenceManager::preferenceForCurrentUser(QStringLiteral("UI_FONT_SIZE"), 9));
    EXPECT_EQ(ScopedSqlQuery::openCount(), opens);
    EXPECT_TRUE(everythingBelowHome().contains(QStringLiteral("UI_FONT_SIZE")));
    EXPECT_EQ(switchedOff.count(), 1);

    ASSERT_TRUE(own.resume()) << own.error().toStdString();
    // Still 13: the 14 met a paused server and the 15 went to the local file, and neither is
    // carried over when the server returns.
    EXPECT_EQ(own.scalar(stored), QStringLiteral("13"));
    // The test's own server ends with this function, so the manager must let go of it first.
    PreferenceManager::resetForTesting();
}

TEST_F(StoreFallbackTest, ThePasswordNeverReachesALogOrTheLocalSettingsFile) {
    // An unusual text, so that finding it in a log or file can only mean that the password got
    // there.
    const QString wrong = QStringLiteral("Wrong-Secret-4711");
    useServer(server(), QStringLiteral("prefs"), wrong);
    PreferenceManager::me();
    EXPECT_FALSE(config::InternalConfigManager::supportsCentralizedPreferences());
    buildSettings();
    config::ConfigManager::config(constants::configUIFontSize)->setValue(10);
    QStringList logged = warnings->messages() + errors->messages();
    // The refusal has to be in the log first; in an empty log the missing password would prove
    // nothing.
    EXPECT_TRUE(logged.join('\n').contains(QStringLiteral("password authentication failed")))
        << logged.join('\n').toStdString();
    EXPECT_FALSE(logged.join('\n').contains(wrong));
    const QString files = everythingBelowHome();
    // Shows that the search reaches the file the settings are written to, which gives the two
    // checks after it their meaning.
    EXPECT_TRUE(files.contains(QStringLiteral("UI_FONT_SIZE")));
    EXPECT_FALSE(files.contains(wrong));
    // Not even the entry's name may appear, which would betray a password stored in another form.
    EXPECT_FALSE(files.contains(QStringLiteral("PREFS_STORE_PASSWORD")));

    // With the right password the store is used, and still nothing is written.
    useServer(server());
    PreferenceManager::me();
    EXPECT_TRUE(config::InternalConfigManager::supportsCentralizedPreferences());
    EXPECT_FALSE(everythingBelowHome().contains(vntest::storePassword));
}

// The row policies of the schema, seen through the logins themselves.
TEST_F(StoreFallbackTest, PerUserLoginsSeeTheirOwnRowsAndTheSharedLoginSeesAll) {
    // Roles belong to the whole PostgreSQL server and not to one database, so they may exist
    // already; create role would then fail, hence the test for each name.
    ASSERT_TRUE(server().sql(QStringLiteral(
        "do $$ begin if not exists (select from pg_roles where rolname = 'alice') then create "
        "role alice login password 'alice-pw' in role prefs_users; end if; if not exists (select "
        "from pg_roles where rolname = 'bob') then create role bob login password 'bob-pw' in "
        "role prefs_users; end if; end $$;")))
        << server().error().toStdString();
    defineBehind(QStringLiteral("K"), QStringLiteral("text"));
    valueBehind(QStringLiteral("K"), 0, QStringLiteral("!all"), QStringLiteral("shared"));
    valueBehind(QStringLiteral("K"), 3, QStringLiteral("alice"), QStringLiteral("alice's"));
    valueBehind(QStringLiteral("K"), 3, QStringLiteral("bob"), QStringLiteral("bob's"));

    // Opens a plain Qt connection named after the login, past the program's own managers, so that
    // only the database decides what is allowed.
    auto connect = [this](const QString& login, const QString& password) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), login);
        db.setHostName(server().host());
        db.setPort(server().port());
        db.setDatabaseName(QStringLiteral("zav"));
        db.setUserName(login);
        db.setPassword(password);
        EXPECT_TRUE(db.open()) << login.toStdString();
        return db;
    };
    // Lists the owners of the visible rows in sorted order, one entry for each row, so an owner
    // with two rows appears twice.
    auto values = [](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.exec(
            QStringLiteral("select string_agg(\"user\", ',' order by \"user\") from "
                           "prefs.v_all_preferences"));
        return query.next() ? query.value(0).toString() : QString();
    };
    // Tries to add a level 3 value for the given user and returns whether the server took it. The
    // schema is spelled out because no search path is set on these connections.
    auto insertFor = [](QSqlDatabase& db, const QString& user) {
        QSqlQuery query(db);
        query.prepare(
            QStringLiteral("insert into prefs.preference_values (preference, level, "
                           "\"user\", value) select id, 3, ?, 'x' from prefs.preferences "
                           "where key = 'K'"));
        query.addBindValue(user);
        return query.exec();
    };
    {
        // The handles live in this block so that they are gone when the connections are removed by
        // name below.
        QSqlDatabase alice = connect(QStringLiteral("alice"), QStringLiteral("alice-pw"));
        // Three rows exist, but bob's is hidden from alice.
        EXPECT_EQ(values(alice), QStringLiteral("!all,alice"));
        EXPECT_TRUE(insertFor(alice, QStringLiteral("alice")));
        EXPECT_FALSE(insertFor(alice, QStringLiteral("!all")));
        EXPECT_FALSE(insertFor(alice, QStringLiteral("bob")));
        QSqlQuery update(alice);
        // Has no where clause and still succeeds: for an update the policies pass over rows that
        // the login may not change, whereas a forbidden insert is an error.
        EXPECT_TRUE(update.exec(QStringLiteral("update prefs.preference_values set value = 'y'")));
        EXPECT_EQ(update.numRowsAffected(), 2);  // alice's two rows, nobody else's
        QSqlDatabase shared = connect(QStringLiteral("prefs"), vntest::storePassword);
        // The shared login sees all four rows; alice counts twice because of her insert above.
        EXPECT_EQ(values(shared), QStringLiteral("!all,alice,alice,bob"));
        EXPECT_TRUE(insertFor(shared, QStringLiteral("!all")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("alice"));
    QSqlDatabase::removeDatabase(QStringLiteral("prefs"));
    // Checked past the policies: alice's update to 'y' did not touch bob's row.
    EXPECT_EQ(server().scalar(QStringLiteral(
                  "select value from prefs.preference_values where \"user\" = 'bob'")),
              QStringLiteral("bob's"));
}

// The program itself on a login of the user's own (as a site with per-user
// logins runs it): it sees its own and the shared rows only, and the store
// refuses values for all users even when the program would allow them.
TEST_F(StoreFallbackTest, WithAPerUserLoginTheStoreKeepsTheProgramToItsOwnRows) {
    // The role is named after the user running the program, so that the login and the owner of the
    // program's rows are the same.
    const QString me = util::username();
    ASSERT_TRUE(server().sql(
        QStringLiteral(
            "do $$ begin if not exists (select from pg_roles where rolname = '%1') then create "
            "role \"%1\" login password 'own-pw' in role prefs_users; end if; end $$;")
            .arg(me)))
        << server().error().toStdString();
    defineBehind(QStringLiteral("K"), QStringLiteral("text"));
    valueBehind(QStringLiteral("K"), 1, QStringLiteral("!all"), QStringLiteral("studio"));
    valueBehind(QStringLiteral("K"), 3, QStringLiteral("bob"), QStringLiteral("bobs"));
    useServer(server(), me, QStringLiteral("own-pw"));
    admin = true;  // the program would allow it; the store does not
    PreferenceManager::clearCache();
    ASSERT_TRUE(config::InternalConfigManager::supportsCentralizedPreferences());
    // Bob's row exists, but the policies hide it, so the answer must not be a record of his.
    EXPECT_FALSE(
        PreferenceManager::preferenceForUser(QStringLiteral("K"), QStringLiteral("bob"), QVariant())
            ->username() == QStringLiteral("bob"));
    auto mine = PreferenceManager::preferenceForCurrentUser(QStringLiteral("K"), QVariant());
    ASSERT_TRUE(mine);
    // The user has no row yet, so the shared value from level 1 applies.
    EXPECT_EQ(mine->value().toString(), QStringLiteral("studio"));
    // Turns the record of the shared value into one of the user's own before saving, so the save
    // adds a row and leaves "studio" as it was.
    mine->setLevel(QStringLiteral("User Defaults"));
    mine->setUsername(me);
    mine->setValue(QStringLiteral("own"));
    EXPECT_TRUE(PreferenceManager::setValueForUserPreference(mine));
    // Changing the shared row: the policies hide it from this login.
    EXPECT_FALSE(PreferenceManager::setValueForUserPreference(
        record(QStringLiteral("K"), QStringLiteral("forced"), QStringLiteral("Studio Defaults"))));
    // A new shared row: refused by the store, reported.
    defineBehind(QStringLiteral("K2"), QStringLiteral("text"));
    PreferenceManager::clearCache();
    errors->clear();
    EXPECT_FALSE(PreferenceManager::setValueForUserPreference(
        record(QStringLiteral("K2"), QStringLiteral("forced"), QStringLiteral("Studio Defaults"))));
    EXPECT_TRUE(errors->messages().join('\n').contains(QStringLiteral("row-level security")))
        << errors->messages().join('\n').toStdString();
    // Three rows remain: the shared one is not "forced", bob's is unchanged, the user's own is
    // added, and nothing was stored for K2.
    EXPECT_EQ(server().scalar(QStringLiteral(
                  "select string_agg(\"user\" || '=' || value, ',' order by \"user\") from "
                  "prefs.preference_values")),
              QStringLiteral("!all=studio,bob=bobs,%1=own").arg(me));
}

}  // namespace
