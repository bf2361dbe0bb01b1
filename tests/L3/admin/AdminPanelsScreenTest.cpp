// The administration panels once in real windows on an X
// server of their own; the screenshot stays in the build folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include "OnscreenProgram.h"

namespace {

TEST(AdminPanelsOnScreen, AdministrationPanelsInRealWindows) {
    vntest::XvfbServer server(1600, 1000);
    if (!server.ok()) {
        GTEST_SKIP() << server.reason().toStdString();
    }
    const QString png =
        vntest::freshScreenshot(QStringLiteral(VN_SCREENSHOT_DIR), QStringLiteral("admin-panels.png"));
    const QProcessEnvironment env = vntest::onscreenEnvironment(server);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VN_ADMIN_PANELS_PROGRAM), {png});
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not finish";
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString();

    QMap<QString, QRect> frames;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith(QLatin1String("CHECK FAIL"))) {
            ADD_FAILURE() << line.toStdString();
        }
        if (line.startsWith(QLatin1String("FRAME "))) {
            const QStringList p = line.mid(6).simplified().split(QLatin1Char(' '));
            if (p.size() == 5) {
                frames[p[0]] = QRect(p[1].toInt(), p[2].toInt(), p[3].toInt(), p[4].toInt());
            }
        }
    }
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(frames.size(), 5);
    for (auto it = frames.begin(); it != frames.end(); ++it) {
        const QRect onScreen = it.value().intersected(image.rect());
        ASSERT_GT(onScreen.width(), 100) << it.key().toStdString() << " is not on the screen";
        QSet<QRgb> colours;
        for (int y = onScreen.top(); y <= onScreen.bottom(); ++y) {
            for (int x = onScreen.left(); x <= onScreen.right(); ++x) {
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
            }
        }
        EXPECT_GE(colours.size(), 8) << it.key().toStdString() << " looks blank";
    }
}

}  // namespace
