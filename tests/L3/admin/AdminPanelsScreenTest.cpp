// The administration panels once in real windows on an X
// server of their own; the screenshot stays in the build folder.

#include <gtest/gtest.h>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "ScreenshotFolder.h"

namespace {

TEST(AdminPanelsOnScreen, AdministrationPanelsInRealWindows) {
    vntest::XvfbServer server(1600, 1000);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString png =
        vntest::freshScreenshot(vntest::screenshotFolder(), QStringLiteral("admin-panels.png"));
    vntest::runFramedOnscreenProgram(server, vntest::qBuiltPath(VN_ADMIN_PANELS_PROGRAM), png,
                                     120000, 5);
}

}  // namespace
