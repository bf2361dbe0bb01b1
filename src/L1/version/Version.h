#pragma once

// The program's own release and build, named together with the supervisor
// it talks to (window title, about box, error reports).

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace version {

inline const QString releaseString = QStringLiteral("7.5-2");
inline const QString buildNumber = QStringLiteral("23286");

/// Where the supervisor information ("VORN_SUPERVISOR_INFORMATION": address,
/// version, macaddress, build, os) lives. The settings layer provides the
/// real store; until one is installed an in-memory map is used.
class ISupervisorInformation {
public:
    virtual ~ISupervisorInformation() = default;
    virtual QVariantMap value() const = 0;
    /// Stores the map without a change signal.
    virtual void setValueSilently(const QVariantMap& info) = 0;
};

/// The program's own version, "7.5-2-23286" (release and build): what the
/// title and the about box show.
QString programVersion();

/// The most characters of the supervisor's version, address or host name
/// that versionString() and versionInformation() give whole; a longer one
/// is cut in its middle and says its length (util::cutLine).
constexpr int kShownSupervisorChars = 64;

/// "7.5-2-23286 [Supervisor <version>: <host>]", built anew on every call.
QString versionString();

/// ("Supervisor", address) and ("Supervisor Version", version), each only
/// when the supervisor information holds it.
QList<QPair<QString, QString>> versionInformation();

namespace util {

/// Turns an address into a host name (empty when the look-up fails).
/// Blocking; it runs off the GUI thread.
using HostLookup = std::function<QString(const QString& address)>;

QString buildVersionString();

/// Replaces the store of the supervisor information (null restores the
/// in-memory one).
void setSupervisorInformation(std::shared_ptr<ISupervisorInformation> store);
std::shared_ptr<ISupervisorInformation> supervisorInformation();

/// Replaces the host look-up (empty restores the reverse look-up through
/// QHostInfo); tests use this so that no name server is asked.
void setHostLookup(HostLookup lookup);

}  // namespace util
}  // namespace version
