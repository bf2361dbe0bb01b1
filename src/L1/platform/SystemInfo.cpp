#include "platform/SystemInfo.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "config/Constants.h"
#include "config/VnDefaults.h"
#include "core/VnString.h"
#include "farm/VnQt.h"

namespace platform {

namespace {
// Parameter id of the supervisor's default log file in the farm's table.
constexpr int kDefaultSupervisorLogPathId = 13;
}  // namespace

const QString& SystemInfo::os() {
    return config::constants::stringPlatformLinux;
}

bool SystemInfo::isUnix() {
    return os() != config::constants::stringPlatformWindows;
}

QString SystemInfo::executablesFilter() {
    return QString();
}

QString SystemInfo::applicationsPath() {
    // A function-local static is initialised once, even when several
    // threads ask first at the same time.
    static const QStringList homes =
        QStandardPaths::standardLocations(QStandardPaths::HomeLocation);
    return homes.isEmpty() ? QString() : homes.first();
}

QString SystemInfo::defaultVornLogPath() {
    const VnString path = vn_default_string(kDefaultSupervisorLogPathId);
    return QFileInfo(farm::toQString(path)).path();
}

}  // namespace platform
