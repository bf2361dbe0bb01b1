// The scoped statement objects on a real PostgreSQL: the shared connection's
// life, bound values, failures that are reported and survived.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include "L2/database/DatabaseUtil.h"
#include "L2/database/ScopedSqlQuery.h"
#include "StoreTestSupport.h"

using database::ScopedSqlQuery;

namespace {

// Runs the scoped statement objects against the PostgreSQL server that the base fixture supplies.
// Set-up registers one named connection with ScopedSqlQuery and zeroes its static counters; the
// tests then open and end objects in nested blocks, because the end of an object is what lowers
// the reference count and can close the connection. The notice for failed statements is shared by
// the whole process, so a test that installs one takes it out again. The DatabaseUtil tests at the
// end do without the fixture: one works on an in-memory SQLite database, the others on plain
// strings.
class ScopedSqlQueryTest : public vntest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before the server is used.
        if (HasFatalFailure()) {
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server().host());
        db.setPort(server().port());
        db.setDatabaseName(QStringLiteral("zav"));
        db.setUserName(QStringLiteral("prefs"));
        db.setPassword(vntest::storePassword);
        ScopedSqlQuery::registerDatabase(db);
        // The counters are static and outlive a test; the exact counts expected below hold only
        // when each test starts from zero.
        ScopedSqlQuery::resetCounters();
    }
    void TearDown() override {
        // The order mirrors the set-up backwards: Qt warns when a connection is removed while
        // handles to it are still in use, so the registration goes first and the server's fixture
        // last.
        ScopedSqlQuery::unregisterDatabase();
        QSqlDatabase::removeDatabase(name);
        StoreTest::TearDown();
    }
    // The false matters: by default QSqlDatabase::database() opens a closed connection, and the
    // question would change its own answer.
    bool connectionOpen() const { return QSqlDatabase::database(name, false).isOpen(); }

    const QString name = QStringLiteral("ScopedSqlQueryTest");
};

TEST_F(ScopedSqlQueryTest, NestedObjectsOpenTheConnectionOnceAndTheLastOneClosesIt) {
    {
        VN_SQL_QUERY(outer, QStringLiteral("select name from types where id = ?"), 0);
        ASSERT_TRUE(outer.ok());
        EXPECT_TRUE(connectionOpen());
        EXPECT_EQ(ScopedSqlQuery::referenceCount(), 1);
        {
            // A second object while the first is alive raises the count from 1 to 2 and shares the
            // open connection.
            VN_SQL_QUERY(inner, QStringLiteral("select name from levels order by level_order"));
            ASSERT_TRUE(inner.next());
            EXPECT_EQ(inner.value(QStringLiteral("name")).toString(),
                      QStringLiteral("Factory Defaults"));
            EXPECT_EQ(ScopedSqlQuery::referenceCount(), 2);
        }
        // The inner object's end takes the count from 2 back to 1. The connection must stay open,
        // since the outer object has not fetched its row yet.
        EXPECT_TRUE(connectionOpen());
        ASSERT_TRUE(outer.next());
        EXPECT_EQ(outer.value(0).toString(), QStringLiteral("text"));
    }
    EXPECT_FALSE(connectionOpen());
    EXPECT_EQ(ScopedSqlQuery::referenceCount(), 0);
    // Two objects made one opening, and the search path was set once with it.
    EXPECT_EQ(ScopedSqlQuery::openCount(), 1);
    EXPECT_EQ(ScopedSqlQuery::searchPathCount(), 1);
}

TEST_F(ScopedSqlQueryTest, AHolderKeepsOneSessionAcrossStatementsAndANewFirstObjectOpensAgain) {
    {
        // The holder takes a reference without running a statement. Without it the count would
        // fall to 0 after each pass of the loop, and every query would open a session of its own.
        VN_SQL_HOLDER(holder);
        EXPECT_TRUE(holder.ok());
        for (int i = 0; i < 3; ++i) {
            VN_SQL_QUERY(query, QStringLiteral("select count(*) from types"));
            ASSERT_TRUE(query.next());
            EXPECT_EQ(query.value(0).toInt(), 9);
        }
        EXPECT_EQ(ScopedSqlQuery::searchPathCount(), 1);
    }
    { VN_SQL_QUERY(again, QStringLiteral("select 1")); }
    // One opening belongs to the holder, the other to the object made after the holder's end had
    // brought the count to 0. Each new session needs its search path set again, hence 2 there as
    // well.
    EXPECT_EQ(ScopedSqlQuery::openCount(), 2);
    EXPECT_EQ(ScopedSqlQuery::searchPathCount(), 2);
    // Three statements in the loop and one after it: neither the holder nor the setting of the
    // search path counts as a statement.
    EXPECT_EQ(ScopedSqlQuery::statementCount(), 4);
}

TEST_F(ScopedSqlQueryTest, QuotesAndStatementTextInValuesAreStoredAsGiven) {
    // Pasted into the statement text, the single quote would end the literal and the rest would
    // run as SQL. As a bound value it is only data.
    const QString key = QStringLiteral("it's \"quoted\"'); drop table preferences; --");
    {
        VN_SQL_QUERY(insert,
                     QStringLiteral("insert into preferences (key, description, type) values (?, "
                                    "?, 0)"),
                     key, QStringLiteral("back\\slash"));
        ASSERT_TRUE(insert.ok());
        EXPECT_EQ(insert.numRowsAffected(), 1);
    }
    VN_SQL_QUERY(read, QStringLiteral("select key, description from preferences where key = ?"),
                 key);
    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.value(0).toString(), key);
    EXPECT_EQ(read.value(1).toString(), QStringLiteral("back\\slash"));
    // Asked through the server helper with the schema spelled out, while the statements above find
    // the table by the search path. An answer of 1 also shows that the table still exists.
    EXPECT_EQ(server().scalar(QStringLiteral("select count(*) from prefs.preferences")),
              QStringLiteral("1"));
}

TEST_F(ScopedSqlQueryTest, AFailedStatementIsLoggedWithItsPlaceAndTheProgramGoesOn) {
    errors->clear();
    QStringList told;
    // The notice keeps a reference to the local list, so it has to be removed before the test
    // returns.
    util::setStatementFailureNotice([&](const QString& text) { told << text; });
    // Starts as true, so that the false expected later can only come from the failed statement.
    bool ok = true;
    EXPECT_NO_THROW({
        VN_SQL_QUERY(bad, QStringLiteral("select no_such_column from types where id = ?"), 1);
        ok = bad.ok();
        EXPECT_FALSE(bad.next());
    });
    EXPECT_FALSE(ok);
    // One record only, although next() was called on the failed object too: asking for a row does
    // not report the failure again.
    ASSERT_EQ(errors->records().size(), 1);
    const QString message = errors->records().first().message;
    EXPECT_TRUE(message.contains(QStringLiteral("ScopedSqlQueryTest.cpp (")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\tDatabase error: "))) << message.toStdString();
    // The logged text still has its question mark; the placeholder is not replaced by the bound 1.
    EXPECT_TRUE(message.contains(QStringLiteral("select no_such_column from types where id = ?")));
    // The window is told, in a sentence with the store's own reason.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(
        QStringLiteral("The central preference store did not carry out a statement: ")));
    EXPECT_TRUE(told.first().contains(QStringLiteral("no_such_column")))
        << told.first().toStdString();
    // The connection is still good for the next statement.
    VN_SQL_QUERY(good, QStringLiteral("select count(*) from levels"));
    ASSERT_TRUE(good.next());
    EXPECT_EQ(good.value(0).toInt(), 4);
    EXPECT_EQ(told.size(), 1);
    util::setStatementFailureNotice(nullptr);
}

TEST_F(ScopedSqlQueryTest, AConnectionLostUnderAStatementIsReportedAndTheNextStatementOpensAgain) {
    { VN_SQL_QUERY(first, QStringLiteral("select 1")); }  // the session is established
    warnings->clear();
    errors->clear();
    // A lost connection is said once, as a warning, not as a failed statement.
    QStringList told;
    util::setStatementFailureNotice([&](const QString& text) { told << text; });
    {
        // The reference held here keeps the count above 0 while the session dies, so the new
        // session has to be opened under a living holder and not by a fresh first object.
        VN_SQL_HOLDER(holder);
        ASSERT_TRUE(holder.ok());
        // The server ends this program's session under it.
        ASSERT_TRUE(server().sql(QStringLiteral(
            "select pg_terminate_backend(pid) from pg_stat_activity where usename = 'prefs'")));
        {
            VN_SQL_QUERY(lost, QStringLiteral("select count(*) from types"));
            // The statement that meets the dead session fails and is not repeated on a new one.
            EXPECT_FALSE(lost.ok());
        }
        // The next statement opens a new session (the server is still there).
        for (int i = 0; i < 3; ++i) {
            VN_SQL_QUERY(next, QStringLiteral("select count(*) from types"));
            EXPECT_TRUE(next.ok());
        }
    }
    EXPECT_EQ(warnings->messages().filter(QStringLiteral("cannot be reached")).size(), 1)
        << warnings->messages().join('\n').toStdString();
    // Losing and reopening the session in between must not leave a reference behind once the
    // holder has ended.
    EXPECT_EQ(ScopedSqlQuery::referenceCount(), 0);
    EXPECT_TRUE(errors->messages().isEmpty()) << errors->messages().join('\n').toStdString();
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
    util::setStatementFailureNotice(nullptr);
    VN_SQL_QUERY(again, QStringLiteral("select count(*) from types"));
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.value(0).toInt(), 9);
    EXPECT_EQ(ScopedSqlQuery::referenceCount(), 1);
}

TEST_F(ScopedSqlQueryTest, WithoutARegisteredConnectionNothingOpensOrCounts) {
    // Undoes the registration made in the set-up. The tear-down unregisters once more, so a second
    // call has to be harmless.
    ScopedSqlQuery::unregisterDatabase();
    VN_SQL_HOLDER(holder);
    EXPECT_FALSE(holder.ok());
    // Read while the holder is still alive: an object that got no connection takes no reference.
    EXPECT_EQ(ScopedSqlQuery::referenceCount(), 0);
    EXPECT_EQ(ScopedSqlQuery::openCount(), 0);
}

// A failed query of the access-rights database answers false and is told;
// one that ran is not.
TEST(DatabaseUtil, CheckQueryTellsAFailedStatement) {
    const QString name = QStringLiteral("CheckQueryTest");
    {
        // The connection and both queries live in this block so that they are gone before
        // removeDatabase() is called with the name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QStringList told;
        util::setStatementFailureNotice([&](const QString& text) { told << text; });
        QSqlQuery good(db);
        good.exec(QStringLiteral("select 1"));
        // checkQuery() judges a query that has already run; the text passed along is the statement
        // it belongs to.
        EXPECT_TRUE(util::checkQuery(good, QStringLiteral("select 1")));
        EXPECT_TRUE(told.isEmpty());
        QSqlQuery bad(db);
        bad.exec(QStringLiteral("select * from no_such_table"));
        EXPECT_FALSE(util::checkQuery(bad, QStringLiteral("select * from no_such_table")));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().startsWith(
            QStringLiteral("The access-rights database did not carry out a statement: ")));
        EXPECT_TRUE(told.first().contains(QStringLiteral("no_such_table")));
        util::setStatementFailureNotice(nullptr);
    }
    QSqlDatabase::removeDatabase(name);
}

TEST(DatabaseUtil, SanitiseRemovesBothQuoteCharactersOnly) {
    // The quotes are dropped, not doubled, and the space stays.
    EXPECT_EQ(util::sanitiseStringForDB(QStringLiteral("a'b\"c d")), QStringLiteral("abc d"));
    EXPECT_EQ(util::sanitiseStringForDB(QStringLiteral("VORN_KEY")), QStringLiteral("VORN_KEY"));
}

TEST(DatabaseUtil, ComputeCorrectUsernameStoresEveryLevelButTheUserLevelForAllUsers) {
    struct Row {
        const char* user;
        const char* level;
        const char* expected;
    };
    // The user's name is kept only at exactly "User Defaults", where an empty name gives the
    // fallback. The comparison minds case, so "user defaults" yields "!all", and at other levels
    // an empty name yields "!all" too.
    const Row rows[] = {
        {"", "User Defaults", "fallback"},  {"alice", "User Defaults", "alice"},
        {"alice", "user defaults", "!all"}, {"alice", "Studio Defaults", "!all"},
        {"", "Factory Defaults", "!all"},   {"alice", "", "!all"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(
            util::computeCorrectUsername(QString::fromUtf8(row.user), QString::fromUtf8(row.level),
                                         QStringLiteral("fallback")),
            QString::fromUtf8(row.expected))
            << row.user << " / " << row.level;
    }
}

}  // namespace
