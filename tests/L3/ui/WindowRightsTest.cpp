// What the access rights let a user see of the main window: the list toggles
// of Panels, the list docks, the "Add custom view" entries, the saved custom
// lists and the Administration menu, on a copy of the rights database the
// build makes, with the checks on.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "BuildPaths.h"
#include "L5/lib/SecurityManager.h"
#include "QtPrinters.h"
#include "WindowTestSupport.h"
#include "ui/ListDocks.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "util/SystemUtil.h"

namespace {

// Separators are skipped and the texts trimmed, so callers can look for an exact entry name. An
// ampersand mnemonic would stay in the text and break such a match.
QStringList panelTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) {
            texts << a->text().trimmed();
        }
    }
    return texts;
}

bool hasAdministrationMenu(QMainWindow& w) {
    for (QAction* a : w.menuBar()->actions()) {
        if (a->text() == QStringLiteral("Administration")) {
            return true;
        }
    }
    return false;
}

class WindowRightsTest : public WindowFarmTest {
protected:
    // No window is made here: window() builds it on first use, so a test can still change the
    // rights or the settings file before the window reads them.
    void SetUp() override {
        WindowFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(rights_.isValid());
        path_ = rights_.filePath(QStringLiteral("securityLib.sqlite"));
        ASSERT_TRUE(QFile::copy(vntest::qBuiltPath(VN_SECURITY_DATABASE), path_));
        // A copy takes over the permissions of its source, and the inserts made by sql() need a
        // writable file.
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        SecurityManager::release();
        SecurityManager::setDatabasePath(path_);
        SecurityManager::setChecksOn([] { return true; });
    }
    // The manager's settings are static and would reach later tests in the same process, so the
    // defaults go back in. The window goes first, while the rights it was made with are still in
    // place.
    void TearDown() override {
        window_.reset();
        SecurityManager::release();
        SecurityManager::setChecksOn(nullptr);
        SecurityManager::setDatabasePath(QString());
        WindowFarmTest::TearDown();
    }
    // The current user in the team "global" with the role.
    void beMemberAs(const QString& role) {
        const QString user = ::util::username();
        sql(QStringLiteral("insert into users (username) values ('%1')").arg(user));
        // The select pairs the user's row with the role's row. A role name missing from the table
        // inserts nothing and still succeeds, so the names must match the database exactly.
        sql(QStringLiteral("insert into user_to_team_to_role (user, team, role) select u.id, 0, "
                           "r.id from users u, roles r where u.username = '%1' and r.name = '%2'")
                .arg(user, role));
    }
    // The inner block ends the query and the connection object before removeDatabase(), which
    // needs the connection to be unused. The name "rights" can then be added again by the next
    // call.
    void sql(const QString& statement) {
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rights"));
            db.setDatabaseName(path_);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rights"));
    }

    QTemporaryDir rights_;
    QString path_;
};

TEST_F(WindowRightsTest, EachRoleSeesTheListsItsPrivilegesGrant) {
    struct Row {
        const char* role;  // nullptr: a user the rights database does not know
        bool jobs;
        bool workers;
        bool administrator;
    };
    // Each role grants one thing only: the administrator row expects neither list, so
    // administering does not imply viewing jobs or workers.
    const Row rows[] = {
        {"artist", true, false, false},
        {"wrangler", false, true, false},
        {"admin", false, false, true},
        {nullptr, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role ? row.role : "unknown user");
        // Each row starts from a new copy; otherwise the wrangler would still hold the artist's
        // membership. The old file has to be removed first because QFile::copy() does not
        // overwrite.
        SecurityManager::release();
        ASSERT_TRUE(QFile::remove(path_));
        ASSERT_TRUE(QFile::copy(vntest::qBuiltPath(VN_SECURITY_DATABASE), path_));
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        if (row.role) {
            beMemberAs(QString::fromLatin1(row.role));
        }
        // A new window is needed for each row, since the menus and docks checked next come from
        // its construction under the current rights.
        dropWindow();
        auto& w = window();
        const QStringList panels = panelTexts(w.form()->menuPanels);
        // The list toggles are compared as action objects, so their wording does not matter.
        const QList<QAction*> toggles = w.form()->menuPanels->actions();
        EXPECT_EQ(toggles.contains(w.mainJobDock()->toggleViewAction()), row.jobs);
        EXPECT_EQ(toggles.contains(w.mainWorkerDock()->toggleViewAction()), row.workers);
        EXPECT_TRUE(panels.contains("Frames"));
        EXPECT_EQ(w.isAdministrator(), row.administrator);
        EXPECT_EQ(hasAdministrationMenu(w), row.administrator);
        EXPECT_EQ(dock("administrationDock") != nullptr, row.administrator);
        EXPECT_EQ(panels.contains("Administration"), row.administrator);

        // A dock counts as visible only inside a shown window. Both lists are shown on purpose, so
        // a missing right has to make applySecurityToPanels() hide one.
        w.show();
        w.mainJobDock()->show();
        w.mainWorkerDock()->show();
        w.applySecurityToPanels();
        EXPECT_EQ(w.mainJobDock()->isVisible(), row.jobs);
        EXPECT_EQ(w.mainWorkerDock()->isVisible(), row.workers);
        EXPECT_EQ(w.form()->addCustomJobView->isEnabled(), row.jobs);
        EXPECT_EQ(w.form()->addCustomWorkerView->isEnabled(), row.workers);
    }
}

TEST_F(WindowRightsTest, ASavedCustomListComesBackOnlyWhenItsKindMayBeViewed) {
    beMemberAs(QStringLiteral("artist"));
    {
        // One list of each kind is saved before the window exists. The artist may view jobs only,
        // so "Renders" should return and "Farm" should not.
        QSettings store(settingsFile_, config::InternalConfigManager::jsonFormat());
        QVariantMap docks;
        docks.insert(QStringLiteral("Renders"),
                     QVariantMap{{QStringLiteral("Type"), QStringLiteral("job")}});
        docks.insert(QStringLiteral("Farm"),
                     QVariantMap{{QStringLiteral("Type"), QStringLiteral("worker")}});
        store.setValue(QStringLiteral("CUSTOM_DOCK_GEOMETRIES"), docks);
        store.sync();
    }
    auto& w = window();
    w.init();
    const auto custom = w.listDocks()->customDocks();
    EXPECT_TRUE(custom.contains(QStringLiteral("Renders")));
    EXPECT_FALSE(custom.contains(QStringLiteral("Farm")));
    EXPECT_FALSE(w.mainWorkerDock()->isVisible());
    // The list that was not made again is dropped at the next save.
    w.saveUIState();
    // A second store reads back what saveUIState() wrote.
    QSettings store(settingsFile_, config::InternalConfigManager::jsonFormat());
    EXPECT_EQ(store.value(QStringLiteral("CUSTOM_DOCK_GEOMETRIES")).toMap().keys(),
              QStringList{QStringLiteral("Renders")});
}

}  // namespace
