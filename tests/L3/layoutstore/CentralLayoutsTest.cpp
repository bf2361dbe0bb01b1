// The user's layouts in the central preference store (a real PostgreSQL
// server of this binary): saved from the main window, listed again from the
// store, removed through "Remove Layout(s)" after the question, and a save
// the store cannot take is reported and not listed.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <memory>

#include "L4/preference/StoreSettings.h"
#include "L5/lib/PreferenceManager.h"
#include "ModalAnswers.h"
#include "PrivateHome.h"
#include "StoreTestSupport.h"
#include "config/ConfigManager.h"
#include "config/InternalConfigManager.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/LayoutManager.h"
#include "ui/VornUIMainWindow.h"
#include "ui_VornUIMainWindow.h"
#include "util/SystemUtil.h"

// The resource bundle's initialiser is declared at global scope.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

using ui::LayoutManager;

class CentralLayoutsTest : public vntest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        initResources();
        ASSERT_TRUE(app_.isValid());
        config::InternalConfigManager::setArguments(
            {QStringLiteral("vornui"), QStringLiteral("--config"),
             vntest::privateHomePath() + QStringLiteral("/vornui.json")});
        // The settings file named on the command line keeps the settings
        // from now on: it gets the central store's address.
        config::ConfigManager::config(preference::settings::storePort)->setValue(server().port());
        config::ConfigManager::config(preference::settings::storeLogin)
            ->setValue(QStringLiteral("prefs"));
        ::util::setPythonApplicationDirectory(app_.path());
        PythonQt::init();
        ASSERT_TRUE(config::InternalConfigManager::supportsCentralizedPreferences());
        window_ = std::make_unique<ui::VornUIMainWindow>(nullptr);
    }
    void TearDown() override {
        window_.reset();
        StoreTest::TearDown();
    }

    int storedRows(const QString& name = QString()) {
        QString where = QStringLiteral("username = '%1'").arg(::util::username());
        if (!name.isEmpty()) {
            where += QStringLiteral(" and name = '%1'").arg(name);
        }
        return server()
            .scalar(QStringLiteral("select count(*) from prefs.layouts where ") + where)
            .toInt();
    }
    // The entries of the Layout menu's user section.
    QStringList userEntries() {
        QStringList entries;
        bool inUser = false;
        for (QAction* a : window_->form()->menuLayout->actions()) {
            if (a->isSeparator()) {
                inUser = a->text() == QStringLiteral("User Layouts");
            } else if (inUser) {
                entries << a->text();
            }
        }
        return entries;
    }
    QAction* menuEntry(const QString& objectName) {
        for (QAction* a : window_->form()->menuLayout->actions()) {
            if (a->objectName() == objectName) {
                return a;
            }
        }
        return nullptr;
    }

    QTemporaryDir app_;
    std::unique_ptr<ui::VornUIMainWindow> window_;
};

TEST_F(CentralLayoutsTest, ASavedLayoutIsStoredCentrallyAndReadBackFromTheStore) {
    window_->resize(900, 700);
    EXPECT_EQ(LayoutManager::saveCurrentLayout(window_.get(), QStringLiteral("Mine")), QString());
    EXPECT_EQ(storedRows(QStringLiteral("Mine")), 1);
    // Nothing on the desktop while the store keeps the layouts.
    EXPECT_FALSE(QDir(LayoutManager::userLayoutFolder()).exists());
    EXPECT_EQ(server().scalar(QStringLiteral("select geometry from prefs.layouts where name = "
                                             "'Mine'")),
              QString::fromLatin1(window_->saveGeometry().toBase64()));

    // Saved again under the same name: still one row, with the new blobs.
    window_->resize(1000, 700);
    EXPECT_EQ(LayoutManager::saveCurrentLayout(window_.get(), QStringLiteral("Mine")), QString());
    EXPECT_EQ(storedRows(), 1);

    // Read again from the store (as at the next start).
    LayoutManager::addLayout(QStringLiteral("User"), QStringLiteral("only in memory"), "g", "s");
    LayoutManager::updateUserLayouts();
    EXPECT_EQ(LayoutManager::layoutNames(QStringLiteral("User")), QStringList{"Mine"});
    const QList<QByteArray> data =
        LayoutManager::layoutData(QStringLiteral("User"), QStringLiteral("Mine"));
    ASSERT_EQ(data.size(), 2);
    EXPECT_EQ(data.at(0), window_->saveGeometry());
    EXPECT_EQ(data.at(1), window_->saveLayout());

    // Through the menu: the name asked for, then listed at once.
    vntest::ModalAnswers answers;
    answers.plan({true, QStringLiteral("Night shift")});
    QAction* save = menuEntry(QStringLiteral("saveLayoutAction"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen().at(0),
              QStringLiteral("Layout Name|Please enter a name for the layout|value="));
    EXPECT_EQ(storedRows(QStringLiteral("Night shift")), 1);
    EXPECT_EQ(userEntries(), (QStringList{"Mine", "Night shift"}));

    // A window made later lists what the store holds then: "Mine", removed
    // meanwhile by another program of the user's, is gone from its menu.
    ASSERT_TRUE(server().sql(QStringLiteral("delete from prefs.layouts where name = 'Mine'")));
    window_.reset();
    window_ = std::make_unique<ui::VornUIMainWindow>(nullptr);
    EXPECT_EQ(userEntries(), QStringList{"Night shift"});
    EXPECT_EQ(LayoutManager::layoutNames(QStringLiteral("User")), QStringList{"Night shift"});
}

TEST_F(CentralLayoutsTest, RemoveLayoutsAsksAndRemovesOnlyWhatWasChosenAndConfirmed) {
    struct Row {
        QStringList chosen;
        QMessageBox::StandardButton answer;
        QString question;  // "<title>|<text>"
        QStringList left;
    };
    const Row rows[] = {
        {{"One", "Two"},
         QMessageBox::No,
         "Remove layouts?|Removing layouts One, Two",
         {"One", "Three", "Two"}},
        {{"Two"}, QMessageBox::Yes, "Remove layout?|Removing layout Two", {"One", "Three"}},
        {{"One", "Three"}, QMessageBox::Yes, "Remove layouts?|Removing layouts One, Three", {}},
    };
    for (const QString& name : {"One", "Two", "Three"}) {
        ASSERT_EQ(LayoutManager::saveCurrentLayout(window_.get(), name), QString());
    }
    window_->configureLayouts();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.question.toStdString());
        vntest::ModalAnswers answers;
        vntest::ModalAnswers::Answer pick;
        pick.accept = true;
        pick.prepare = [&row](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("layoutList"));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i) {
                list->item(i)->setSelected(row.chosen.contains(list->item(i)->text()));
            }
        };
        answers.plan(pick);
        vntest::ModalAnswers::Answer confirm;
        confirm.button = row.answer;
        answers.plan(confirm);
        QAction* remove = menuEntry(QStringLiteral("removeLayoutsAction"));
        ASSERT_NE(remove, nullptr);
        ASSERT_TRUE(remove->isEnabled());
        remove->trigger();
        ASSERT_EQ(answers.seen().size(), 2) << answers.seen().join("\n").toStdString();
        EXPECT_EQ(answers.seen().at(0), QStringLiteral("Remove Layouts|"));
        EXPECT_EQ(answers.seen().at(1), row.question);
        EXPECT_EQ(storedRows(), row.left.size());
        EXPECT_EQ(LayoutManager::layoutNames(QStringLiteral("User")), row.left);
        EXPECT_EQ(userEntries(), row.left);
    }
}

TEST_F(CentralLayoutsTest, ASaveTheStoreCannotTakeIsReportedAndNotListed) {
    ASSERT_EQ(LayoutManager::saveCurrentLayout(window_.get(), QStringLiteral("Kept")), QString());
    ASSERT_TRUE(server().pause());
    vntest::ModalAnswers answers;
    answers.plan({true, QStringLiteral("Lost")});
    QAction* save = menuEntry(QStringLiteral("saveLayoutAction"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_EQ(window_->errorBarMessage(), QStringLiteral("The layout 'Lost' was not saved"));
    EXPECT_FALSE(LayoutManager::layoutNames(QStringLiteral("User")).contains("Lost"));
    EXPECT_EQ(userEntries(), QStringList{"Kept"});
    ASSERT_TRUE(server().resume());
    EXPECT_EQ(storedRows(), 1);
}

}  // namespace
