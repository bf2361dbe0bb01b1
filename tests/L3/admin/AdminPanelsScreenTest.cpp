// The administration panels once in real windows on an X
// server of their own; the screenshot stays in the build folder.

#include <gtest/gtest.h>

#include "OnscreenProgram.h"

namespace {

TEST(AdminPanelsOnScreen, AdministrationPanelsInRealWindows) {
    vntest::XvfbServer server(1600, 1000);
    if (!server.ok()) {
        GTEST_SKIP() << server.reason().toStdString();
    }
    const QString png = vntest::freshScreenshot(QStringLiteral(VN_SCREENSHOT_DIR),
                                                QStringLiteral("admin-panels.png"));
    vntest::runFramedOnscreenProgram(server, QStringLiteral(VN_ADMIN_PANELS_PROGRAM), png, 120000,
                                     5);
}

}  // namespace
