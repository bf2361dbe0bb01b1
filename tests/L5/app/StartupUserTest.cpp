// The check of the current user against the access rights at start-up.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "L5/lib/SecurityManager.h"
#include "ModalAnswers.h"
#include "PrivateHome.h"
#include "app/Startup.h"
#include "config/ConfigManager.h"
#include "config/SettingsCatalogue.h"

namespace {

// Runs app::checkUser() without access rights, then for an unknown user with automatic adding off
// and on. An empty result lets start-up go on; a value is the exit status. ModalAnswers has to
// exist before the check so that it records the dialogs shown. The rights set-up is static state
// in SecurityManager, so TearDown resets it to keep one test's database out of the next.
class StartupUserTest : public ::testing::Test {
protected:
    void TearDown() override {
        SecurityManager::setChecksOn(nullptr);
        SecurityManager::resetForTesting();
    }
    // Checks on over a database that knows nobody.
    void useEmptyRights() {
        ASSERT_TRUE(dir_.isValid());
        const QString path = dir_.path() + "/rights.sqlite";
        // Opening for writing creates a file of zero bytes, which SQLite takes for an empty
        // database; the temporary QFile closes it at the end of the statement.
        QFile(path).open(QIODevice::WriteOnly);
        SecurityManager::setDatabasePath(path);
        SecurityManager::setChecksOn([] { return true; });
    }
    void autoAdd(bool on) {
        config::ConfigManager::config(config::constants::configSecAutomaticallyAddUnknownUsers)
            ->setValue(on);
    }
    QTemporaryDir dir_;
};

TEST_F(StartupUserTest, WithoutAccessRightsEveryUserPasses) {
    vntest::ModalAnswers answers;
    autoAdd(false);
    EXPECT_FALSE(app::checkUser().has_value());
    EXPECT_TRUE(answers.seen().isEmpty());
}

TEST_F(StartupUserTest, AnUnknownUserIsRefusedWithStatusThreeWhenNotAddedAutomatically) {
    useEmptyRights();
    autoAdd(false);
    vntest::ModalAnswers answers;
    const app::ExitStatus status = app::checkUser();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 3);
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen().at(0).toStdString(), "Unknown user|Unknown user");
}

TEST_F(StartupUserTest, AnUnknownUserGoesOnWhenAddedAutomatically) {
    useEmptyRights();
    autoAdd(true);
    vntest::ModalAnswers answers;
    EXPECT_FALSE(app::checkUser().has_value());
    EXPECT_TRUE(answers.seen().isEmpty());
}

}  // namespace
