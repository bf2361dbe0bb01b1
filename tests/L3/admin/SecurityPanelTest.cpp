// The access-rights panel over a copy of the access-rights database the
// build makes from its SQL text: the seven models, the role and member
// choices, and the panel with access-rights support off.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QTemporaryDir>

#include "BuildPaths.h"
#include "L5/lib/SecurityManager.h"
#include "QtPrinters.h"
#include "ui/widget/panels/SecurityWidget.h"

namespace {

using ui::widget::SecurityWidget;

// Gives each test its own writable copy of the database and points the static SecurityManager at
// it. That manager outlives a single test, so it is reset both before and after; a panel must be
// made only once SetUp has run.
class SecurityPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("securityLib.sqlite"));
        ASSERT_TRUE(QFile::copy(vntest::qBuiltPath(VN_SECURITY_DATABASE), path));
        // QFile::copy carries the source's permissions over, so a read-only built file would give
        // a read-only copy and the inserts made by member() would fail.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        SecurityManager::resetForTesting();
        SecurityManager::setDatabasePath(path);
        SecurityManager::setChecksOn([] { return true; });
    }
    void TearDown() override {
        // Null brings back the program's own support check. The manager is reset here, before the
        // fixture's temporary folder, and the database in it, is deleted with the fixture object.
        SecurityWidget::setSupportCheckForTesting(nullptr);
        SecurityManager::resetForTesting();
        SecurityManager::setChecksOn(nullptr);
        SecurityManager::setDatabasePath(QString());
    }
    void sql(const QString& statement) {
        {
            // The inner block ends the lives of the query and the database handle before
            // removeDatabase runs; Qt requires that no handle to a connection is still open then.
            // The separate connection name keeps these statements off the manager's connection and
            // can be used again on the next call.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("panel-test"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("panel-test"));
    }
    // A user holding a role in a team (made when missing).
    void member(const QString& user, const QString& team, const QString& role) {
        // The "where not exists" makes repeated calls harmless: three calls for "ana" leave one
        // user row. Both places marked %1 are filled by the single arg call.
        sql(QStringLiteral("insert into users (username) select '%1' where not exists (select 1 "
                           "from users where username = '%1')")
                .arg(user));
        // A new team takes the highest id plus one, while an existing team is left as it is, so
        // members can be added to it by name.
        sql(QStringLiteral("insert into teams (id, name, type, power) select (select max(id) + 1 "
                           "from teams), '%1', 0, 1 where not exists (select 1 from teams where "
                           "name = '%1')")
                .arg(team));
        // The three names are turned into ids by the select. The role is not created here: if a
        // name has no match, the select yields no row and nothing is inserted, without an SQL
        // error, so the role must be one the seed database has.
        sql(QStringLiteral("insert into user_to_team_to_role (user, team, role) select u.id, t.id, "
                           "r.id from users u, teams t, roles r where u.username = '%1' and "
                           "t.name = '%2' and r.name = '%3'")
                .arg(user, team, role));
    }
    // Reads the texts through the view's own model column, in row order, so the result is what the
    // list displays. A view without a model gives an empty list, just like one whose model has no
    // rows.
    static QStringList shown(QListView* view) {
        QStringList texts;
        if (view->model() == nullptr) {
            return texts;
        }
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            texts << view->model()->index(row, view->modelColumn()).data().toString();
        }
        return texts;
    }
    template <typename T>
    static T* child(SecurityWidget& panel, const char* name) {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(SecurityPanelTest, WithSupportOffThePanelIsAnEmptyFormAndMakesNoManager) {
    SecurityWidget::setSupportCheckForTesting([] { return false; });
    // Opening a database through Qt adds a connection name, so comparing the list before and after
    // shows whether the panel opened one.
    const QStringList connections = QSqlDatabase::connectionNames();
    SecurityWidget panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("SecurityWidget"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Form"));
    for (const char* name : {"assignedPrivilegesList", "membershipUserList", "membershipTeamList",
                             "privilegesList", "usersList", "teamsList"}) {
        auto* view = child<QListView>(panel, name);
        ASSERT_NE(view, nullptr) << name;
        // Either form of empty is accepted: no model at all, or a model without rows.
        EXPECT_EQ(view->model() == nullptr || view->model()->rowCount() == 0, true) << name;
        EXPECT_EQ(view->frameShape(), QFrame::NoFrame) << name;
    }
    EXPECT_EQ(child<QComboBox>(panel, "roleCombo")->count(), 0);
    EXPECT_EQ(QSqlDatabase::connectionNames(), connections) << "no database was opened";
    // The program's own answer is off as well.
    SecurityWidget::setSupportCheckForTesting(nullptr);
    SecurityWidget programs;
    EXPECT_EQ(child<QComboBox>(programs, "roleCombo")->count(), 0);
    EXPECT_EQ(QSqlDatabase::connectionNames(), connections);
}

TEST_F(SecurityPanelTest, TheFormsDragAndDropRoles) {
    // The settings checked here belong to the form itself, so the panel is made without support
    // and needs no models.
    SecurityWidget::setSupportCheckForTesting([] { return false; });
    SecurityWidget panel;
    for (const char* name : {"privilegesList", "usersList", "teamsList"}) {
        // The three full lists are drag sources only; the lists of the chosen role, checked next,
        // are drop targets only. Nothing can be dropped back on a source.
        EXPECT_EQ(child<QListView>(panel, name)->dragDropMode(), QAbstractItemView::DragOnly)
            << name;
    }
    auto* assigned = child<QListView>(panel, "assignedPrivilegesList");
    EXPECT_EQ(assigned->dragDropMode(), QAbstractItemView::DropOnly);
    EXPECT_EQ(assigned->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const char* name : {"membershipUserList", "membershipTeamList"}) {
        auto* view = child<QListView>(panel, name);
        EXPECT_EQ(view->dragDropMode(), QAbstractItemView::DropOnly) << name;
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection) << name;
        EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows) << name;
        EXPECT_TRUE(view->acceptDrops()) << name;
    }
    for (const char* name : {"rolesGroup", "assignedPrivilegesGroup", "membershipGroup",
                             "privilegesGroup", "usersGroup", "teamsGroup"}) {
        EXPECT_NE(child<QWidget>(panel, name), nullptr) << name;
    }
}

TEST_F(SecurityPanelTest, TheSevenModelsOverTheSeedDatabase) {
    SecurityWidget::setSupportCheckForTesting([] { return true; });
    // The rows go in before the panel is made. "ana" is an artist in two teams and a wrangler in a
    // third, and "bo" is an artist in that third team, so filtering by role and filtering by user
    // give different answers.
    member(QStringLiteral("ana"), QStringLiteral("lighting"), QStringLiteral("artist"));
    member(QStringLiteral("ana"), QStringLiteral("global"), QStringLiteral("artist"));
    member(QStringLiteral("ana"), QStringLiteral("comp"), QStringLiteral("wrangler"));
    member(QStringLiteral("bo"), QStringLiteral("comp"), QStringLiteral("artist"));
    SecurityWidget panel;
    // The testers stay attached while the role and the user change below, so the models are
    // checked during those updates too. In fatal mode the first inconsistency stops the run.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{
             SecurityManager::roleModel().get(), SecurityManager::teamModel().get(),
             SecurityManager::userModel().get(), SecurityManager::privilegeModel().get(),
             SecurityManager::rolePrivilegesModel().get(), SecurityManager::userRolesModel().get(),
             SecurityManager::userTeamsModel().get()}) {
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    auto* roles = child<QComboBox>(panel, "roleCombo");
    QStringList roleNames;
    for (int i = 0; i < roles->count(); ++i) {
        roleNames << roles->itemText(i);
    }
    // The names come in alphabetical order, which makes "admin" the first entry and the role the
    // panel starts with.
    EXPECT_EQ(roleNames, QStringList({"admin", "artist", "user", "wrangler"}));
    EXPECT_EQ(roles->currentText(), QStringLiteral("admin"));
    EXPECT_EQ(SecurityManager::currentRole(), QStringLiteral("admin"));
    // This is the number of privileges in the seed database, so adding or removing one there
    // changes it.
    EXPECT_EQ(shown(child<QListView>(panel, "privilegesList")).size(), 26);
    EXPECT_EQ(shown(child<QListView>(panel, "usersList")), QStringList({"ana", "bo"}));
    EXPECT_EQ(shown(child<QListView>(panel, "teamsList")),
              QStringList({"comp", "global", "lighting"}));
    // The starting role has privileges but no members, because the rows added above use just
    // artist and wrangler.
    EXPECT_FALSE(shown(child<QListView>(panel, "assignedPrivilegesList")).isEmpty());
    EXPECT_TRUE(shown(child<QListView>(panel, "membershipUserList")).isEmpty());
    EXPECT_TRUE(shown(child<QListView>(panel, "membershipTeamList")).isEmpty());

    // The lists are read straight after this call without running the event loop, so the panel has
    // to update them while the combo box changes.
    roles->setCurrentText(QStringLiteral("artist"));
    // Sorted before the comparison, so the test checks which privileges are listed and not their
    // order.
    QStringList keys = shown(child<QListView>(panel, "assignedPrivilegesList"));
    keys.sort();
    EXPECT_EQ(keys, QStringList({"VORNUI_VIEW_JOB_LIST", "VORN_SUBMIT_JOB"}));
    auto* users = child<QListView>(panel, "membershipUserList");
    QStringList holders = shown(users);
    holders.sort();
    // "ana" holds the artist role in two teams yet must be listed once.
    EXPECT_EQ(holders, QStringList({"ana", "bo"}));
    auto* teams = child<QListView>(panel, "membershipTeamList");
    EXPECT_TRUE(shown(teams).isEmpty());

    // The row is looked up by name because the order of the holders is not something this test
    // relies on.
    const int ana = shown(users).indexOf(QStringLiteral("ana"));
    users->selectionModel()->setCurrentIndex(users->model()->index(ana, 0),
                                             QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(SecurityManager::currentUser(), QStringLiteral("ana"));
    QStringList anasTeams = shown(teams);
    anasTeams.sort();
    // "comp" is absent although ana belongs to it, since she is a wrangler there and the chosen
    // role is artist.
    EXPECT_EQ(anasTeams, QStringList({"global", "lighting"})) << "ana's teams within artist";

    roles->setCurrentText(QStringLiteral("wrangler"));
    // "ana" holds this role as well, but her earlier selection does not carry over.
    EXPECT_TRUE(shown(teams).isEmpty()) << "another role empties the teams until a user is chosen";
    // "bo" drops out: he shares the team "comp" with ana but is an artist in it.
    EXPECT_EQ(shown(users), QStringList({"ana"}));
}

}  // namespace
