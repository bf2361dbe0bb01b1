// The ping, partial-lock and password dialogs once in real windows on an X
// server of their own; the screenshot stays in the build folder.

#include <gtest/gtest.h>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "ScreenshotFolder.h"

namespace {

TEST(AdminDialogsOnScreen, PingLockAndPasswordDialogsInRealWindows) {
    vntest::XvfbServer server(1024, 768);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString png =
        vntest::freshScreenshot(vntest::screenshotFolder(), QStringLiteral("admin-dialogs.png"));
    vntest::runFramedOnscreenProgram(server, vntest::qBuiltPath(VN_ADMIN_DIALOGS_PROGRAM), png,
                                     60000, 5);
}

}  // namespace
