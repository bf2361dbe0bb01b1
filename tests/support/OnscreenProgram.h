#pragma once
// What the real-window tests share: a fresh screenshot path in the build's
// screenshot folder, and the environment of a program they show on their
// own X server with the binary's private home (never the user's).
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include "PrivateHome.h"
#include "XvfbServer.h"

namespace vntest {

/// `<folder>/<name>`, the folder made and an old screenshot of that name
/// removed (so a test never looks at a picture of an earlier run).
inline QString freshScreenshot(const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    const QString png = folder + QLatin1Char('/') + name;
    QFile::remove(png);
    return png;
}

/// The system environment with the display of `server`, the xcb platform
/// and the private home's folders.
inline QProcessEnvironment onscreenEnvironment(const XvfbServer& server) {
    const QString home = privateHomePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), privateHome().runtime);
    env.insert(QStringLiteral("XAUTHORITY"), home + QStringLiteral("/.Xauthority"));
    return env;
}

}  // namespace vntest
