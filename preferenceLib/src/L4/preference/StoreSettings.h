#pragma once

// How the program reaches the central preference store. The login and the
// port live in the local settings; the password lives in memory only (set
// through setPassword by whoever knows it, such as a site's start-up
// script) and is never written to a file or a log.
// With an empty password the PostgreSQL client's own password file
// (~/.pgpass) is used.

#include <QString>
#include <memory>

#include "config/IConfig.h"
#include "config/SettingsCatalogue.h"
#include "type/ConfigDetail.h"

namespace preference {
namespace settings {

inline const QString storeDatabaseName = QStringLiteral("zav");

inline const type::ConfigDetail storeLogin{
    config::constants::configSecurityArea,
    QStringLiteral("Preferences"),
    QStringLiteral("PREFS_STORE_LOGIN"),
    QStringLiteral("Preference store login"),
    QStringLiteral("The login of the central preference store"),
    QStringLiteral("prefs"),
    1,
    false};
inline const type::ConfigDetail storePort{
    config::constants::configSecurityArea,
    QStringLiteral("Preferences"),
    QStringLiteral("PREFS_STORE_PORT"),
    QStringLiteral("Preference store port"),
    QStringLiteral("The port of the central preference store on the supervisor host"),
    50055,
    2,
    false};
inline const type::ConfigDetail storePassword{
    config::constants::configSecurityArea,
    QStringLiteral("Preferences"),
    QStringLiteral("PREFS_STORE_PASSWORD"),
    QStringLiteral("Preference store password"),
    QStringLiteral("The password of the preference store login (kept in memory only)"),
    QString(QLatin1String("")),
    3,
    false};

/// The memory-only setting of the declaration (for secrets): registered in
/// the catalogue as a memory setting whenever it is missing, never read from
/// the environment, never written to a file; one object per key for the run.
std::shared_ptr<config::IConfig> memoryOnlySetting(const type::ConfigDetail& detail);

/// The local (settings file) setting of the declaration, registered when
/// missing so that the file's value is read, not replaced by the default.
std::shared_ptr<config::IConfig> localSetting(const type::ConfigDetail& detail);

/// The login and port from their settings; the password from its
/// memory-only setting (registered as such on first use). The password is
/// never taken from the environment, which child processes inherit.
QString login();
int port();
QString password();
/// Sets the memory-only password (nothing is written anywhere).
void setPassword(const QString& password);

}  // namespace settings
}  // namespace preference
