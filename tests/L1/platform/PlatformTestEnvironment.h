#pragma once

// Shared by the platform tests: a private home and XDG folders for the
// whole binary.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vntest {

/// Points HOME and the XDG folders at a temporary folder, so that nothing
/// here (nor Xlib, xdotool or Qt) reads or writes the user's own files.
class PrivateHome {
public:
    PrivateHome() {
        const QString root = home_.path();
        qputenv("HOME", root.toLocal8Bit());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = root + QLatin1Char('/') + QString::fromLatin1(name).toLower();
            QDir().mkpath(dir);
            QFile::setPermissions(
                dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(name, dir.toLocal8Bit());
        }
        qputenv("XAUTHORITY", (root + QStringLiteral("/.Xauthority")).toLocal8Bit());
    }
    QString path() const { return home_.path(); }

private:
    QTemporaryDir home_;
};

/// The process's private home, made before the first test touches paths.
inline PrivateHome& privateHome() {
    static PrivateHome home;
    return home;
}

}  // namespace vntest
