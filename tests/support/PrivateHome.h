#pragma once

// A private HOME (with XDG folders) for a whole test binary, set before
// anything runs: Qt fixes the user's folders at their first use. Include it
// in one source of the binary and call vntest::privateHomePath() where the
// path is needed.

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdlib>
#include <string>

namespace vntest {

struct PrivateHome {
    PrivateHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vornui-home-XXXXXX";
        if (char* made = mkdtemp(&pattern[0])) {
            path = QString::fromLocal8Bit(made);
        }
        const QByteArray home = path.toLocal8Bit();
        setenv("HOME", home.constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
        // Beside the home, so that what programs leave there is not counted
        // as a file below the home.
        runtime = path + QStringLiteral("-runtime");
        mkdir(runtime.toLocal8Bit().constData(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    }
    ~PrivateHome() {
        if (!path.isEmpty()) {
            QDir(path).removeRecursively();
            QDir(runtime).removeRecursively();
        }
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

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
