// The access-rights manager on a copy of the SQLite database the build made
// from its SQL text.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "BuildPaths.h"
#include "L5/lib/SecurityManager.h"
#include "PrivateHome.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "config/Constants.h"
#include "exception/AssertionFailureError.h"

namespace {

// Runs each test on its own copy of the built database in a temporary folder, so rows added or
// views dropped by one test reach neither the next test nor the built file. The manager's state is
// static, so SetUp and TearDown both reset it.
class SecurityManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("securityLib.sqlite"));
        ASSERT_TRUE(QFile::copy(vntest::qBuiltPath(VN_SECURITY_DATABASE), path));
        // QFile::copy carries the permissions of the source over, so a read-only source would give
        // a copy that the inserts below could not write to.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        SecurityManager::resetForTesting();
        SecurityManager::setDatabasePath(path);
        // Without this the program's own answer applies, which is off, and each access question
        // would be granted whatever the rows say.
        SecurityManager::setChecksOn([] { return true; });
        errors = vntest::recorderFor(logging::logLevelError);
        errors->clear();
    }
    void TearDown() override {
        SecurityManager::resetForTesting();
        SecurityManager::setChecksOn(nullptr);
        SecurityManager::setDatabasePath(QString());
    }
    // Plain SQL on the file, beside the manager.
    void sql(const QString& statement) {
        {
            // The inner block destroys the query and the database handle before removeDatabase
            // runs, as Qt requires for a connection that is to be removed. The connection has its
            // own name, so it does not replace the default one.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test"));
    }
    // A user in the team "global" with the named role.
    void member(const QString& user, const QString& role) {
        // The user row must exist before the second insert, which finds both ids by name. A role
        // name that is not in the table selects nothing, so the user would be left without a role
        // and no error would show.
        sql(QStringLiteral("insert into users (username) values ('%1')").arg(user));
        sql(QStringLiteral("insert into user_to_team_to_role (user, team, role) select u.id, 0, "
                           "r.id from users u, roles r where u.username = '%1' and r.name = '%2'")
                .arg(user, role));
    }

    QTemporaryDir folder;
    QString path;
    std::shared_ptr<vntest::RecordingLogger> errors;
};

TEST_F(SecurityManagerTest, TheShippedDatabaseHoldsTheSeedRows) {
    EXPECT_EQ(SecurityManager::getOrderedLevelNames(),
              QStringList(
                  {QStringLiteral("Admin"), QStringLiteral("Advanced"), QStringLiteral("Basic")}));
    EXPECT_EQ(SecurityManager::privilegeModel()->rowCount(), 26);
    EXPECT_EQ(SecurityManager::roleModel()->rowCount(), 4);  // "no_user" is not shown
    EXPECT_EQ(SecurityManager::userModel()->rowCount(), 0);
    EXPECT_EQ(SecurityManager::teamModel()->rowCount(), 1);
    SecurityManager::setCurrentRole(QStringLiteral("artist"));
    // This pointer is kept across the second setCurrentRole below, so the last check also shows
    // that the same model follows a change of role.
    auto rolePrivileges = SecurityManager::rolePrivilegesModel();
    ASSERT_EQ(rolePrivileges->rowCount(), 2);
    QStringList keys;
    for (int row = 0; row < 2; ++row) {
        keys.append(rolePrivileges->index(row, 1).data().toString());
        EXPECT_EQ(rolePrivileges->index(row, 3).data().toString(), QStringLiteral("Admin"));
    }
    // Sorting makes the check independent of row order. VORNUI_ comes before VORN_ because 'U'
    // (0x55) is less than '_' (0x5F).
    keys.sort();
    EXPECT_EQ(keys, QStringList({QStringLiteral("VORNUI_VIEW_JOB_LIST"),
                                 QStringLiteral("VORN_SUBMIT_JOB")}));
    // A role name with a quote cannot change the filter.
    SecurityManager::setCurrentRole(QStringLiteral("x' or '1'='1"));
    // Pasted in unescaped, the name would turn the condition into one that ends in or '1'='1' and
    // matches every row; zero rows show that it was compared as a plain name.
    EXPECT_EQ(rolePrivileges->rowCount(), 0);
}

TEST_F(SecurityManagerTest, UserHasAccessAnswersByHeldLevelAndStrongerOnes) {
    member(QStringLiteral("ada"), QStringLiteral("admin"));
    member(QStringLiteral("art"), QStringLiteral("artist"));
    member(QStringLiteral("wren"), QStringLiteral("wrangler"));
    sql(QStringLiteral("insert into roles (name) values ('viewer')"));
    // Gives viewer a single privilege at level 1. The rows for vic below expect that to grant
    // Basic and to refuse Advanced and Admin.
    sql(
        QStringLiteral("insert into role_privileges (role, trackable, privilege, privilege_level) "
                       "select id, 1, 27, 1 from roles where name = 'viewer'"));
    member(QStringLiteral("vic"), QStringLiteral("viewer"));
    struct Row {
        const char* privilege;
        const char* level;
        const char* user;
        bool granted;
    };
    // A held level also answers for the weaker ones: art holds VORN_SUBMIT_JOB at Admin, so
    // Advanced is granted, while vic holds only Basic and is refused Advanced. Privilege and level
    // names must match in letter case; an unknown level, privilege or user is refused, not
    // reported as an error.
    const Row rows[] = {
        {"VORN_ADMIN", "Admin", "ada", true},
        {"VORN_ADMIN", "Basic", "ada", true},
        {"VORN_ADMIN", "Admin", "art", false},
        {"VORN_SUBMIT_JOB", "Advanced", "art", true},
        {"VORNUI_VIEW_JOB_LIST", "Basic", "art", true},
        {"VORNUI_VIEW_JOB_LIST", "Basic", "ART", true},  // letter case of the name is free
        {"VORNUI_VIEW_WORKER_LIST", "Basic", "art", false},
        {"VORNUI_VIEW_WORKER_LIST", "Basic", "wren", true},
        {"VORNUI_VIEW_JOB_LIST", "Basic", "vic", true},
        {"VORNUI_VIEW_JOB_LIST", "Advanced", "vic", false},
        {"VORNUI_VIEW_JOB_LIST", "Admin", "vic", false},
        {"VORNUI_VIEW_JOB_LIST", "basic", "vic", false},  // not a level name
        {"VORNUI_VIEW_JOB_LIST", "Ultimate", "art", false},
        {"VORN_ADMIN", "Admin", "nobody", false},
        {"vorn_admin", "Admin", "ada", false},
    };
    for (const Row& row : rows) {
        // All rows fail at this same place, so the three names are added to the message to tell
        // which one it was.
        EXPECT_EQ(SecurityManager::userHasAccess(QString::fromUtf8(row.privilege),
                                                 QString::fromUtf8(row.level),
                                                 QString::fromUtf8(row.user)),
                  row.granted)
            << row.privilege << " " << row.level << " " << row.user;
    }
    EXPECT_EQ(
        SecurityManager::privilegeForUser(QStringLiteral("art")).keys(),
        QStringList({QStringLiteral("VORNUI_VIEW_JOB_LIST"), QStringLiteral("VORN_SUBMIT_JOB")}));
    EXPECT_EQ(SecurityManager::allPolicies().size(), 4);
}

TEST_F(SecurityManagerTest, CreatedUsersExistWithTheirExactNameAndTheUserRole) {
    EXPECT_FALSE(SecurityManager::userExists(QStringLiteral("Neo")));
    ASSERT_TRUE(SecurityManager::createUser(QStringLiteral("Neo")));
    EXPECT_TRUE(SecurityManager::userExists(QStringLiteral("Neo")));
    // userExists and privilegeForUser compare the name exactly, unlike userHasAccess, which
    // accepts ART for art in the test above.
    EXPECT_FALSE(SecurityManager::userExists(QStringLiteral("neo")));
    EXPECT_TRUE(SecurityManager::privilegeForUser(QStringLiteral("neo")).isEmpty());
    EXPECT_EQ(SecurityManager::userModel()->rowCount(), 1);
    ASSERT_TRUE(SecurityManager::createUser(QStringLiteral("o'brien")));
    EXPECT_TRUE(SecurityManager::userExists(QStringLiteral("o'brien")));

    // The testers listen to the signals of the models and abort on an inconsistent change, so they
    // must be attached before setCurrentRole and setCurrentUser alter the rows.
    QAbstractItemModelTester rolesTester(SecurityManager::userRolesModel().get(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester teamsTester(SecurityManager::userTeamsModel().get(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester privilegesTester(
        SecurityManager::rolePrivilegesModel().get(),
        QAbstractItemModelTester::FailureReportingMode::Fatal);
    SecurityManager::setCurrentRole(QStringLiteral("user"));
    // Two rows, because createUser gave both Neo and o'brien the role "user".
    ASSERT_EQ(SecurityManager::userRolesModel()->rowCount(), 2);
    // Until a user is chosen the manager answers with this placeholder name, which has no teams;
    // choosing Neo then brings up the one team that createUser assigned.
    EXPECT_EQ(SecurityManager::currentUser(), QStringLiteral("no_such_user"));
    EXPECT_EQ(SecurityManager::userTeamsModel()->rowCount(), 0);
    SecurityManager::setCurrentUser(QStringLiteral("Neo"));
    ASSERT_EQ(SecurityManager::userTeamsModel()->rowCount(), 1);
    EXPECT_EQ(SecurityManager::userTeamsModel()->index(0, 0).data().toString(),
              QStringLiteral("global"));
}

TEST_F(SecurityManagerTest, WithTheChecksOffEverythingIsGrantedWithoutADatabase) {
    SecurityManager::setChecksOn(nullptr);  // the program's own answer: off
    // The path leads to no file, so the two grants below can only come from an answer given before
    // the database is opened.
    SecurityManager::setDatabasePath(folder.filePath(QStringLiteral("missing.sqlite")));
    EXPECT_TRUE(SecurityManager::userHasAccess(QStringLiteral("VORN_ADMIN"),
                                               QStringLiteral("Admin"), QStringLiteral("anyone")));
    EXPECT_TRUE(SecurityManager::userExists(QStringLiteral("anyone")));
    // With the checks on, a missing file is a failed check when the manager is made.
    SecurityManager::setChecksOn([] { return true; });
    EXPECT_THROW(SecurityManager::userExists(QStringLiteral("anyone")),
                 exception::AssertionFailureError);
}

TEST_F(SecurityManagerTest, AFailingQueryIsReportedAndDenies) {
    member(QStringLiteral("ada"), QStringLiteral("admin"));
    // The manager's access query depends on this view, so dropping it makes the query fail while
    // the file itself still opens.
    sql(QStringLiteral("drop view v_all_privileges"));
    // Starts as true so that the later check proves the call returned false; a value left
    // unassigned would fail it.
    bool granted = true;
    EXPECT_NO_THROW(granted = SecurityManager::userHasAccess(QStringLiteral("VORN_ADMIN"),
                                                             QStringLiteral("Admin"),
                                                             QStringLiteral("ada")));
    EXPECT_FALSE(granted);
    // An ASSERT, since first() may not be called on an empty list.
    ASSERT_FALSE(errors->messages().isEmpty());
    EXPECT_TRUE(errors->messages().first().startsWith(QStringLiteral("Security database error: ")));
}

TEST(VornPermissionSet, NamesEveryMaskThatSharesABit) {
    // The number itself comes first, then each mask with at least one bit in common. 3 is 0x1 |
    // 0x2, so the two single permissions are named and the combined masks as well, for which one
    // shared bit is enough.
    EXPECT_EQ(util::vornPermissionNames(3),
              QStringList({QStringLiteral("3"), QStringLiteral("VN_SECURITY_SUBMIT_JOB"),
                           QStringLiteral("VN_SECURITY_SUBMIT_CALLBACK"),
                           QStringLiteral("VN_SECURITY_ALL"), QStringLiteral("VN_SECURITY_DEFAULT"),
                           QStringLiteral("VN_SECURITY_FULL_ACCESS")}));
    // Zero shares a bit with no mask, so just the number remains.
    EXPECT_EQ(util::vornPermissionNames(0), QStringList{QStringLiteral("0")});
    // 0x80000000 is one more than the largest qint32, so the cast wraps to the smallest value,
    // -2147483648. It checks that the number is printed signed and that the top bit still finds
    // its mask.
    const QStringList negative = util::vornPermissionNames(static_cast<qint32>(0x80000000));
    EXPECT_EQ(negative.first(), QStringLiteral("-2147483648"));
    EXPECT_TRUE(negative.contains(QStringLiteral("VN_SECURITY_UNDEFINED")));
}

}  // namespace
