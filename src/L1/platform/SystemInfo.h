#pragma once

#include <QString>

namespace platform {

/// Facts about the running system.
class SystemInfo {
public:
    SystemInfo() = delete;

    /// The platform name, one of the platform-name constants ("Linux").
    static const QString& os();
    /// True unless the platform is "Windows".
    static bool isUnix();
    /// The name filter for choosing programs in file dialogs; empty where
    /// any file may be a program.
    static QString executablesFilter();
    /// Start folder for choosing a program: the user's home folder, looked
    /// up on the first call and kept for the program's life.
    static QString applicationsPath();
    /// The folder of the farm's built-in default supervisor log file.
    static QString defaultVornLogPath();
};

}  // namespace platform
