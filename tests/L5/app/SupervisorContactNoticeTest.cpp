#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include "app/SupervisorContactNotice.h"
#include "config/InternalConfigManager.h"

namespace {

bool noticeVisible() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

// The settings layer announces a slow supervisor; the notice is up exactly
// until the end is announced, with the program's texts.
TEST(SupervisorContactNotice, ShowsWhileTheSupervisorIsSlow) {
    config::InternalConfigManager* manager = config::InternalConfigManager::self();
    app::SupervisorContactNotice notice;
    EXPECT_EQ(notice.box(), nullptr);
    emit manager->slowSupervisorContactStarted();
    ASSERT_NE(notice.box(), nullptr);
    EXPECT_TRUE(notice.box()->isVisible());
    EXPECT_EQ(notice.box()->windowTitle(), "Trying to connect to supervisor...");
    EXPECT_EQ(notice.box()->text(),
              "It appears to be taking a long time to connect to the supervisor. Please wait...");
    emit manager->slowSupervisorContactEnded();
    EXPECT_EQ(notice.box(), nullptr);
    EXPECT_FALSE(noticeVisible());
    // An end without a start, and a notice gone before the end, are harmless.
    emit manager->slowSupervisorContactEnded();
    {
        app::SupervisorContactNotice gone;
        emit manager->slowSupervisorContactStarted();
    }
    emit manager->slowSupervisorContactEnded();
    EXPECT_FALSE(noticeVisible());
}

}  // namespace
