#pragma once

// A private HOME (with XDG folders) for a whole test binary, set before
// anything runs: Qt fixes the user's folders at their first use. Include it
// in one source of the binary and call vntest::privateHomePath() where the
// path is needed.

#include <QByteArray>
#include <QString>
#include <cstdlib>

#include "TempFolder.h"

namespace vntest {

struct PrivateHome {
    PrivateHome() {
        path = QString::fromStdString(home.path());
        const QByteArray dir = path.toLocal8Bit();
        setenv("HOME", dir.constData(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (dir + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", (dir + "/cache").constData(), 1);
        runtime = QString::fromStdString(runtimeFolder.path());
        setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    TempFolder home{"vornui-home-"};
    // Beside the home, so that what programs leave there is not counted as
    // a file below the home.
    TempFolder runtimeFolder{"vornui-runtime-"};
    QString path;
    QString runtime;
};

inline PrivateHome& privateHome() {
    static PrivateHome home;
    return home;
}

inline QString privateHomePath() {
    return privateHome().path;
}

// Made during static initialisation of every binary that includes this.
inline const bool privateHomeReady = (privateHome(), true);

}  // namespace vntest
