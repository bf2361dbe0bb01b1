// The preference manager against a real PostgreSQL: values at their levels
// with mandates, writes that keep levels apart, the administrator rule for
// values of all users, the 60 s cache, definitions and pipeline variables.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtConcurrent>

#include "L2/database/ScopedSqlQuery.h"
#include "L5/lib/PreferenceManager.h"
#include "StoreTestSupport.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "util/SystemUtil.h"

namespace {

namespace constants = config::constants;
using database::ScopedSqlQuery;

// The four level names, in the order of their ids: factory 0, studio 1, project 2, user 3. They
// must match the manager's own spelling, since a name it does not know is taken for id 3.
const QString factory = QStringLiteral("Factory Defaults");
const QString studio = QStringLiteral("Studio Defaults");
const QString project = QStringLiteral("Project Defaults");
const QString userLevel = QStringLiteral("User Defaults");
// The user name under which a value for all users is stored.
const QString all = QStringLiteral("!all");

// Adds nothing to StoreTest, which brings the store, the record and row helpers, the administrator
// switch and the recorded warnings used below.
class PreferenceManagerTest : public vntest::StoreTest {};

// Without a mandate the value at the highest level id wins; a mandated value wins over the levels
// above it. All rows are written first and then read in one map, so the keys must also not disturb
// each other.
TEST_F(PreferenceManagerTest, AUsersValueIsResolvedOverTheLevelsWithMandates) {
    struct Row {
        const char* name;
        QVector<int> levels;  // level ids holding a value "v<level>"
        int mandatedLevel;    // -1: none
        QString expectedValue;
        QString expectedLevel;
        QString expectedUser;
    };
    // With values at 0, 1 and 3 the user's v3 would win, but the mandate at level 1 makes the
    // answer v1. In the last row the mandate at 2 beats the user's value at 3 in the same way.
    const Row rows[] = {
        {"factory only", {0}, -1, "v0", factory, all},
        {"studio over factory", {0, 1}, -1, "v1", studio, all},
        {"user over all", {0, 1, 2, 3}, -1, "v3", userLevel, QStringLiteral("alice")},
        {"mandated studio beats user", {0, 1, 3}, 1, "v1", studio, all},
        {"mandated factory beats all", {0, 1, 2, 3}, 0, "v0", factory, all},
        {"mandate at project, user later", {1, 2, 3}, 2, "v2", project, all},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Keys are numbered in the order of the rows. The second loop counts again from 0 and must
        // go through the rows in the same order.
        const QString key = QStringLiteral("KEY_%1").arg(n++);
        defineBehind(key, QStringLiteral("text"));
        for (int level : row.levels) {
            // Values at level 3 belong to alice, those below it to all users.
            valueBehind(key, level, level == 3 ? QStringLiteral("alice") : all,
                        QStringLiteral("v%1").arg(level), level == row.mandatedLevel);
        }
        // Another user's value never counts.
        valueBehind(key, 3, QStringLiteral("bob"), QStringLiteral("bobs"));
    }
    // The rows were written past the manager, which cannot know about them, so what it holds is
    // dropped before the read.
    PreferenceManager::clearCache();
    // The name is given as "Alice" while the rows say "alice": the owner is matched in any letter
    // case.
    const auto map = PreferenceManager::me()->getPreferencesForUserFromDB(QStringLiteral("Alice"));
    n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto found = map.value(QStringLiteral("KEY_%1").arg(n++));
        // A key that is not in the map gives a null pointer, so this check has to come before the
        // values are looked at.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->value().toString(), row.expectedValue);
        EXPECT_EQ(found->level(), row.expectedLevel);
        EXPECT_EQ(found->username(), row.expectedUser);
        EXPECT_EQ(found->mandated(), row.mandatedLevel >= 0);
    }
}

// The store keeps one "!all" row per preference, whatever its level: a write
// at another level moves that row; each user has a row of their own.
TEST_F(PreferenceManagerTest, OneRowForAllUsersPerPreferenceAndOnePerUser) {
    PreferenceManager::createPreference(QStringLiteral("UI_SIZE"), QStringLiteral("Size"),
                                        QStringLiteral("integer"), 1, 0);
    // An empty user at a level other than the user's own means all users, so the row is stored
    // under "!all".
    ASSERT_TRUE(PreferenceManager::setValueForUserPreference(record(
        QStringLiteral("UI_SIZE"), 9, factory, QString(), false, QStringLiteral("integer"))));
    ASSERT_TRUE(PreferenceManager::setValueForUserPreference(record(
        QStringLiteral("UI_SIZE"), 11, studio, QString(), false, QStringLiteral("integer"))));
    ASSERT_TRUE(PreferenceManager::setValueForUserPreference(
        record(QStringLiteral("UI_SIZE"), 14, userLevel, QStringLiteral("alice"), false,
               QStringLiteral("integer"))));
    // Three writes leave two rows: the studio value 11 took the place of the factory value 9, and
    // alice has her own.
    EXPECT_EQ(rowCount(), 2);
    // Each row becomes level:user:value, ordered by level, so one text comparison covers both rows
    // completely.
    EXPECT_EQ(server().scalar(QStringLiteral(
                  "select string_agg(level || ':' || \"user\" || ':' || value, ',' order by "
                  "level) from prefs.preference_values")),
              QStringLiteral("1:!all:11,3:alice:14"));
    // Once more at the project level: the one row for all users moves there.
    ASSERT_TRUE(PreferenceManager::setValueForUserPreference(record(
        QStringLiteral("UI_SIZE"), 12, project, QString(), false, QStringLiteral("integer"))));
    // The shared row went from level 1 to level 2 with its new value, and alice's row is as
    // before.
    EXPECT_EQ(server().scalar(QStringLiteral(
                  "select string_agg(level || ':' || \"user\" || ':' || value, ',' order by "
                  "level) from prefs.preference_values")),
              QStringLiteral("2:!all:12,3:alice:14"));
    // Whether a value exists asks for the key and the storing user, at any level.
    EXPECT_TRUE(
        PreferenceManager::preferenceExistsForUser(QStringLiteral("UI_SIZE"), studio, QString()));

    // The last argument is the default. It plays no part here because a value exists.
    auto alice =
        PreferenceManager::preferenceForUser(QStringLiteral("UI_SIZE"), QStringLiteral("alice"), 1);
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->value().toInt(), 14);
    EXPECT_EQ(alice->type(), QStringLiteral("integer"));

    // Removing alice's value removes that value only.
    ASSERT_TRUE(PreferenceManager::removeValueForUserPreference(alice));
    EXPECT_EQ(rowCount(), 1);
    // A removal does not drop values that are already cached, so the next read would still give 14
    // without this call.
    PreferenceManager::clearCache();
    alice =
        PreferenceManager::preferenceForUser(QStringLiteral("UI_SIZE"), QStringLiteral("alice"), 1);
    ASSERT_TRUE(alice);
    // With her own value gone, alice gets the one for all users: 12 from the project level.
    EXPECT_EQ(alice->value().toInt(), 12);
    EXPECT_EQ(alice->level(), project);
    // Removing the value for all users takes its row, whatever level it has.
    ASSERT_TRUE(PreferenceManager::removeValueForUserPreference(record(
        QStringLiteral("UI_SIZE"), 0, factory, QString(), false, QStringLiteral("integer"))));
    EXPECT_EQ(rowCount(), 0);
}

// A level name the manager does not know gets the user level's id, but it does not make the value
// a personal one.
TEST_F(PreferenceManagerTest, AnUnknownLevelIsTheUserLevelAndValuesKeepQuotesAndTypes) {
    defineBehind(QStringLiteral("LIST"), QStringLiteral("stringlist"));
    PreferenceManager::clearCache();
    const QStringList value{QStringLiteral("it's"), QStringLiteral("say \"hi\"")};
    // The record names alice, yet the level's name is not the user level's, so her name is not
    // used for the row.
    ASSERT_TRUE(PreferenceManager::setValueForUserPreference(
        record(QStringLiteral("LIST"), value, QStringLiteral("Shot Defaults"),
               QStringLiteral("alice"), false, QStringLiteral("stringlist"))));
    // Not the user level by name, so stored for all users, at level id 3.
    EXPECT_EQ(server().scalar(
                  QStringLiteral("select level || ':' || \"user\" from prefs.preference_values")),
              QStringLiteral("3:!all"));
    // The apostrophe is stored as a mark of its own and turned back on reading; the comparison
    // below needs that step, as the list has to come back with its quotes.
    EXPECT_TRUE(server()
                    .scalar(QStringLiteral("select value from prefs.preference_values"))
                    .contains(QStringLiteral("||INVERTED_COMMA||")));
    // Asked for bob, the value is found too, since it was stored for all users.
    const auto found = PreferenceManager::preferenceForUser(QStringLiteral("LIST"),
                                                            QStringLiteral("bob"), QVariant());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value().toStringList(), value);
}

// A write that meets a row of another version must fail as a whole: it may not change that row,
// nor add a second one beside it.
TEST_F(PreferenceManagerTest, ARowOfAnotherVersionIsNeitherUpdatedNorDoubled) {
    defineBehind(QStringLiteral("VERSIONED"), QStringLiteral("text"));
    valueBehind(QStringLiteral("VERSIONED"), 3, QStringLiteral("alice"), QStringLiteral("v7"));
    // The row is given version 7 directly in the store, past the manager.
    ASSERT_TRUE(server().sql(QStringLiteral("update prefs.preference_values set version = 7")));
    PreferenceManager::clearCache();
    EXPECT_FALSE(PreferenceManager::setValueForUserPreference(record(
        QStringLiteral("VERSIONED"), QStringLiteral("mine"), userLevel, QStringLiteral("alice"))));
    // The failure is also told as a warning, so it does not rest on the return value alone.
    EXPECT_TRUE(warnings->messages().join('\n').contains(QStringLiteral("was not changed")));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(server().scalar(QStringLiteral("select value from prefs.preference_values")),
              QStringLiteral("v7"));
}

// Quote characters are taken out of a key both when it is defined and when it is looked up:
// PLUGIN_it's_"x" becomes PLUGIN_its_x, and either spelling finds the same preference.
TEST_F(PreferenceManagerTest, AKeyIsLookedUpWithoutItsQuoteCharacters) {
    const QString key = QStringLiteral("PLUGIN_it's_\"x\"");
    const QString bare = QStringLiteral("PLUGIN_its_x");
    ASSERT_TRUE(PreferenceManager::createPreference(key, QString(), QStringLiteral("text"), 1, 0));
    EXPECT_TRUE(PreferenceManager::preferenceExists(key));
    EXPECT_TRUE(PreferenceManager::preferenceExists(bare));
    // An id of 0 or more means that the key was found.
    EXPECT_GE(PreferenceManager::me()->preferenceIdFromKey(key), 0);
    EXPECT_EQ(PreferenceManager::me()->preferenceType(key), QStringLiteral("text"));
    // Only the key loses its quotes; the value o'k has to come back as it was written.
    ASSERT_TRUE(PreferenceManager::setValueForUserPreference(
        record(key, QStringLiteral("o'k"), userLevel, QStringLiteral("alice"))));
    EXPECT_TRUE(
        PreferenceManager::preferenceExistsForUser(key, userLevel, QStringLiteral("alice")));
    for (const QString& asked : {key, bare}) {
        const auto found =
            PreferenceManager::preferenceForUser(asked, QStringLiteral("alice"), QVariant());
        ASSERT_TRUE(found) << asked.toStdString();
        // Whichever spelling was asked for, the record carries the key without quotes.
        EXPECT_EQ(found->key(), bare);
        EXPECT_EQ(found->value().toString(), QStringLiteral("o'k"));
    }
}

// Reading can write: when a defined key has no value, the default passed in is stored as the
// factory value for all users. An unknown key gets nothing stored, even with a default.
TEST_F(PreferenceManagerTest, ADefaultIsRecordedOnceForAKnownKeyAndNeverForAnUnknownOne) {
    admin = false;  // recording the program's own default needs no administrator
    // The answer is null although a default of 5 is given, because the key is not defined.
    EXPECT_FALSE(PreferenceManager::preferenceForUser(QStringLiteral("NO_SUCH_KEY"),
                                                      QStringLiteral("alice"), 5));
    EXPECT_EQ(rowCount(), 0);

    PreferenceManager::createPreference(QStringLiteral("KNOWN"), QString(),
                                        QStringLiteral("integer"), 1, 0);
    const auto made =
        PreferenceManager::preferenceForUser(QStringLiteral("KNOWN"), QStringLiteral("alice"), 5);
    ASSERT_TRUE(made);
    // The record returned names the user who asked, while the row behind it belongs to all users,
    // as the count below shows.
    EXPECT_EQ(made->username(), QStringLiteral("alice"));
    EXPECT_EQ(made->level(), factory);
    EXPECT_EQ(rowCount(QStringLiteral("v.\"user\" = '!all' and v.level = 0")), 1);
    // A null default records nothing.
    PreferenceManager::createPreference(QStringLiteral("KNOWN2"), QString(), QStringLiteral("text"),
                                        1, 0);
    // With a null default and no stored value there is nothing to return either.
    EXPECT_FALSE(PreferenceManager::preferenceForUser(QStringLiteral("KNOWN2"),
                                                      QStringLiteral("alice"), QVariant()));
    EXPECT_EQ(rowCount(), 1);
}

// The rule covers shared values, mandates, removing a definition and adding a pipeline variable. A
// refused call answers false or null and leaves the store as it was.
TEST_F(PreferenceManagerTest, ValuesForAllUsersAndMandatesAreWrittenByAdministratorsOnly) {
    PreferenceManager::createPreference(QStringLiteral("LOCKED"), QString(), QStringLiteral("text"),
                                        1, 0);
    admin = false;
    EXPECT_FALSE(PreferenceManager::setValueForUserPreference(
        record(QStringLiteral("LOCKED"), QStringLiteral("x"), studio, QString(), true)));
    EXPECT_FALSE(PreferenceManager::removePreference(QStringLiteral("LOCKED")));
    EXPECT_FALSE(PreferenceManager::addPipelineVariable(QStringLiteral("SHOW")));
    // No value was written by the refused calls.
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(warnings->messages().join('\n').contains(
        QStringLiteral("Only administrators may change 'LOCKED' for all users")));
    // Their own value needs no administrator.
    EXPECT_TRUE(PreferenceManager::setValueForUserPreference(record(
        QStringLiteral("LOCKED"), QStringLiteral("mine"), userLevel, QStringLiteral("alice"))));
    admin = true;
    // The call refused above is repeated with the same arguments; the switch is the one thing that
    // changed.
    EXPECT_TRUE(PreferenceManager::setValueForUserPreference(
        record(QStringLiteral("LOCKED"), QStringLiteral("x"), studio, QString(), true)));
    const auto found = PreferenceManager::preferenceForUser(QStringLiteral("LOCKED"),
                                                            QStringLiteral("alice"), QVariant());
    ASSERT_TRUE(found);
    // Alice has stored "mine" at the user level, but the mandated studio value comes before it.
    EXPECT_EQ(found->value().toString(), QStringLiteral("x"));
    EXPECT_TRUE(found->mandated());
}

// Each user's values are read once as a map and then answered from memory. The test changes the
// store directly to tell the two sources apart: "first" can come from the held map, "second" just
// from a new read.
TEST_F(PreferenceManagerTest, TheUserMapIsCachedUntilAWriteOrClearCache) {
    defineBehind(QStringLiteral("CACHED"), QStringLiteral("text"));
    valueBehind(QStringLiteral("CACHED"), 0, all, QStringLiteral("first"));
    const auto manager = PreferenceManager::me();
    PreferenceManager::clearCache();
    // This first lookup reads the store and fills the map for "u".
    EXPECT_EQ(PreferenceManager::preferenceForUser(QStringLiteral("CACHED"), QStringLiteral("u"),
                                                   QVariant())
                  ->value()
                  .toString(),
              QStringLiteral("first"));
    // A change behind the program's back is not seen while the map is held,
    // and lookups cost no statement.
    ASSERT_TRUE(
        server().sql(QStringLiteral("update prefs.preference_values set value = 'second'")));
    // The counter is reset after the map was filled, so it counts the lookups of the loop alone.
    ScopedSqlQuery::resetCounters();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(PreferenceManager::preferenceForUser(QStringLiteral("CACHED"),
                                                       QStringLiteral("u"), QVariant())
                      ->value()
                      .toString(),
                  QStringLiteral("first"));
    }
    // Fifty lookups ran without a single statement.
    EXPECT_EQ(ScopedSqlQuery::statementCount(), 0);
    // The map lives 60 s from its read, the level names an hour (Qt's coarse
    // timers may fire up to 5 % late).
    EXPECT_GT(manager->userCacheRemainingLife(QStringLiteral("u")), 50000);
    // The upper bounds allow for the timer's 5 %: 60000 ms become 63000, and an hour of 3600000 ms
    // becomes 3780000. The lower bounds leave room for the time the test itself has taken.
    EXPECT_LE(manager->userCacheRemainingLife(QStringLiteral("u")), 63000);
    EXPECT_GT(manager->levelCacheRemainingLife(), 3400000);
    EXPECT_LE(manager->levelCacheRemainingLife(), 3780000);
    // Another spelling of the user is another cache, over the same rows.
    EXPECT_EQ(PreferenceManager::preferenceForUser(QStringLiteral("CACHED"), QStringLiteral("U"),
                                                   QVariant())
                  ->value()
                  .toString(),
              QStringLiteral("second"));
    // The one statement is the read for "U"; the level names were still held and needed none.
    EXPECT_EQ(ScopedSqlQuery::statementCount(), 1);
    // A removal leaves the cached value; clearCache drops it.
    auto held = PreferenceManager::preferenceForUser(QStringLiteral("CACHED"), QStringLiteral("u"),
                                                     QVariant());
    // The removal goes to the store, but the map for "u" stays, so the next lookup still finds the
    // value.
    ASSERT_TRUE(PreferenceManager::removeValueForUserPreference(held));
    EXPECT_TRUE(PreferenceManager::preferenceForUser(QStringLiteral("CACHED"), QStringLiteral("u"),
                                                     QVariant()));
    PreferenceManager::clearCache();
    // After clearCache the map is read again; the row is gone and the default is null, so nothing
    // is found.
    EXPECT_FALSE(PreferenceManager::preferenceForUser(QStringLiteral("CACHED"), QStringLiteral("u"),
                                                      QVariant()));
}

// A type has to be known before it is written, both for a new preference and for a change.
// Renaming is meant for pipeline variables and leaves other preferences under their old key.
TEST_F(PreferenceManagerTest, TypeChangesNeverWriteAnUnknownTypeAndRenamesTouchPipelineOnly) {
    PreferenceManager::createPreference(QStringLiteral("TYPED"), QString(), QStringLiteral("text"),
                                        1, 0);
    EXPECT_FALSE(PreferenceManager::createPreference(QStringLiteral("BAD"), QString(),
                                                     QStringLiteral("no_type"), 1, 0));
    // The key exists, so it is the type name that makes this call fail.
    EXPECT_FALSE(PreferenceManager::setTypeForPreference(record(
        QStringLiteral("TYPED"), 1, userLevel, QString(), false, QStringLiteral("no_type"))));
    EXPECT_TRUE(PreferenceManager::setTypeForPreference(record(
        QStringLiteral("TYPED"), 1, userLevel, QString(), false, QStringLiteral("integer"))));
    EXPECT_EQ(PreferenceManager::me()->preferenceType(QStringLiteral("TYPED")),
              QStringLiteral("integer"));
    // Types are stored as ids; a refused name must not have left a negative one in the table.
    EXPECT_EQ(
        server().scalar(QStringLiteral("select count(*) from prefs.preferences where type < 0")),
        QStringLiteral("0"));
    EXPECT_FALSE(PreferenceManager::preferenceExists(QStringLiteral("BAD")));

    // A renamed pipeline variable can be written under its new key at once.
    auto variable = PreferenceManager::addPipelineVariable(QStringLiteral("SHOW"));
    ASSERT_TRUE(variable);
    // Adding a key that exists gives null instead of a second definition.
    EXPECT_FALSE(PreferenceManager::addPipelineVariable(QStringLiteral("SHOW")));
    EXPECT_TRUE(
        PreferenceManager::renamePreference(QStringLiteral("SHOW"), QStringLiteral("SHOT")));
    // The answer is true, yet TYPED is still there afterwards: for a preference that is no
    // pipeline variable, true does not mean that it was renamed.
    EXPECT_TRUE(PreferenceManager::renamePreference(QStringLiteral("TYPED"), QStringLiteral("T2")));
    EXPECT_TRUE(PreferenceManager::preferenceExists(QStringLiteral("TYPED")));
    EXPECT_TRUE(PreferenceManager::preferenceExists(QStringLiteral("SHOT")));
    auto shot = record(QStringLiteral("SHOT"), QStringLiteral("sh010"), studio);
    // The write comes straight after the rename, without clearing the cache, and must already find
    // the new key.
    EXPECT_TRUE(PreferenceManager::setValueForUserPreference(shot));
    const auto variables = PreferenceManager::pipelineVariables();
    ASSERT_EQ(variables.size(), 1);
    EXPECT_EQ(variables.first()->value().toString(), QStringLiteral("sh010"));
    EXPECT_EQ(variables.first()->pipeline(), 1);
    // For a single user the pipeline variables come from that user's values; alice sees the studio
    // value of SHOT and none of the other preferences.
    const auto mine = PreferenceManager::pipelinePreferences(QStringLiteral("alice"));
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.first()->key(), QStringLiteral("SHOT"));
}

TEST_F(PreferenceManagerTest, PipelineDevelopersAreAListRecordedAtFactoryLevel) {
    // The definition comes first, because a default is recorded for a defined key and not for an
    // unknown one.
    PreferenceManager::createPreference(QStringLiteral("VORN_PIPELINE_DEVELOPERS"), QString(),
                                        QStringLiteral("stringlist"), 1, 0);
    // The list is empty, and asking for it has recorded that empty default as a row at level 0,
    // which the next line counts.
    EXPECT_TRUE(PreferenceManager::pipelineDevelopers().isEmpty());
    EXPECT_EQ(rowCount(QStringLiteral("v.level = 0")), 1);
    ASSERT_TRUE(PreferenceManager::setPipelineDevelopers(
        {QStringLiteral("ann"), QStringLiteral("o'neil")}));
    PreferenceManager::clearCache();
    // Read again from the store, both names are back, the one with an apostrophe included.
    EXPECT_EQ(PreferenceManager::pipelineDevelopers(),
              QStringList({QStringLiteral("ann"), QStringLiteral("o'neil")}));
    // Setting the list changed the row that the first read had made, so there is still one.
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(PreferenceManager::levels().value(studio), 1);
    // A level name that is not in the list gets 3, the id of the user level.
    EXPECT_EQ(PreferenceManager::me()->levelId(QStringLiteral("nonsense")), 3);
}

// Reads made at the same time from two threads, each over its own connection, must both see every
// value. The manager reads on this thread, a plain Qt connection on the other.
TEST_F(PreferenceManagerTest, TwoConnectionsReadTheSameValuesAtOnce) {
    PreferenceManager::createPreference(QStringLiteral("SHARED"), QString(),
                                        QStringLiteral("integer"), 1, 0);
    // Twenty keys get a value each. SHARED itself is defined but has no value, so the expected
    // count is 20 and not 21.
    for (int i = 0; i < 20; ++i) {
        const QString key = QStringLiteral("SHARED_%1").arg(i);
        PreferenceManager::createPreference(key, QString(), QStringLiteral("integer"), 1, 0);
        PreferenceManager::setValueForUserPreference(
            record(key, i, userLevel, QStringLiteral("alice"), false, QStringLiteral("integer")));
    }
    // The port is copied before the thread starts, so the lambda does not touch the fixture.
    const int port = server().port();
    // A second connection on another thread reads while the manager reads.
    QFuture<int> other = QtConcurrent::run([port] {
        // It stays at -1 if the connection does not open or no query succeeds, and the comparison
        // at the end then fails.
        int rows = -1;
        {
            // Qt ties a connection to the thread that made it, hence one with its own name, opened
            // here. The inner block ends the database and query objects before removeDatabase,
            // which must not be called while they are alive.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("SecondReader"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(port);
            db.setDatabaseName(QStringLiteral("zav"));
            db.setUserName(QStringLiteral("prefs"));
            db.setPassword(vntest::storePassword);
            if (db.open()) {
                for (int round = 0; round < 20; ++round) {
                    QSqlQuery query(db);
                    query.prepare(QStringLiteral(
                        "select count(*) from prefs.v_all_preferences where lower(\"user\") = "
                        "lower(?) or \"user\" = '!all'"));
                    // Given in capitals, the name matches alice through lower() on both sides.
                    query.addBindValue(QStringLiteral("ALICE"));
                    if (query.exec() && query.next()) {
                        rows = query.value(0).toInt();
                    }
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("SecondReader"));
        return rows;
    });
    int mine = 0;
    for (int round = 0; round < 20; ++round) {
        // Clearing in each round keeps the manager from answering out of memory while the other
        // thread reads.
        PreferenceManager::clearCache();
        mine = PreferenceManager::me()->getPreferencesForUserFromDB(QStringLiteral("alice")).size();
    }
    // The other thread must be done before the test ends and the fixture takes the store down.
    other.waitForFinished();
    EXPECT_EQ(mine, 20);
    EXPECT_EQ(other.result(), 20);
}

// With central preferences off, calls that return something still give a usable answer, but none
// of them may send a statement.
TEST_F(PreferenceManagerTest, CentralPreferencesOffAnswersEmptyWithoutAStore) {
    PreferenceManager::me();
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    // The counter is reset after the manager was fetched, so statements from that step are not
    // counted.
    ScopedSqlQuery::resetCounters();
    EXPECT_FALSE(PreferenceManager::preferenceForCurrentUser(QStringLiteral("X"), 1));
    EXPECT_FALSE(PreferenceManager::createPreference(QStringLiteral("X"), QString(),
                                                     QStringLiteral("text"), 1, 0));
    EXPECT_TRUE(PreferenceManager::levels().isEmpty());
    // The list of levels is empty, so even the studio level, id 1 otherwise, falls back to 3.
    EXPECT_EQ(PreferenceManager::me()->levelId(studio), 3);
    // The type of a key that cannot be looked up is given as text.
    EXPECT_EQ(PreferenceManager::me()->preferenceType(QStringLiteral("X")), QStringLiteral("text"));
    EXPECT_TRUE(PreferenceManager::layoutsForUser(QStringLiteral("alice")).isEmpty());
    EXPECT_EQ(ScopedSqlQuery::statementCount(), 0);
    // The current user's name comes from the system and not from the store, so it is still there.
    EXPECT_EQ(PreferenceManager::me()->currentUser(), util::username());
}

}  // namespace
