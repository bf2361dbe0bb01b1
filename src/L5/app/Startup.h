#pragma once
// The program's start-up, step by step: the supervisor contact and its
// verdict, the not-found and incompatible dialogs, and the whole sequence
// from the application object to the end of the event loop.

#include <QString>
#include <QVariantMap>
#include <optional>

class QApplication;
class QSplashScreen;

namespace app {

/// A supervisor release as its two numbers: "7.10-1" is (7, 10), so a
/// 7.10 supervisor is newer than 7.5, not taken for 7.1 and refused.
struct SupervisorVersion {
    int major = 0;
    int minor = 0;
    bool operator<(const SupervisorVersion& other) const {
        return major != other.major ? major < other.major : minor < other.minor;
    }
};

/// The oldest supervisor the program works with: 7.5.
SupervisorVersion minimumSupervisorVersion();

/// The version of a text "<major>.<minor>-<anything>"; nothing for any
/// other form (or numbers too large to be a release).
std::optional<SupervisorVersion> parseSupervisorVersion(const QString& text);

enum class SupervisorVerdict { Accepted, NotFound, Incompatible };

/// What the supervisor information ("version" entry) says about going on.
SupervisorVerdict judgeSupervisor(const QVariantMap& information);

/// The status the program ends with at once, or nothing to go on.
using ExitStatus = std::optional<int>;

/// Contacts the supervisor (the override entry, or the configured one) on
/// the pool while the splash stays alive, with the slow notice after
/// `slowNoticeMs`.
void contactSupervisor(QSplashScreen& splash, int slowNoticeMs = 3000);

/// Shows the not-found dialog (and, when confirmed, stores the entered
/// supervisor as the override); the program then ends with status 1.
int supervisorNotFound(QSplashScreen* splash);

/// Shows that the supervisor is too old; the program then ends with status 1.
int supervisorIncompatible(QSplashScreen* splash);

/// The current user against the access-rights database: an unknown user is
/// added, or (SEC_AUTOMATICALLY_ADD_UNKNOWN_USERS off) told so and refused
/// with status 3.
ExitStatus checkUser();

/// Whether the farm's Python module `vn` imports in the main context; when
/// it does not, the search paths are logged and a non-fatal error is shown
/// (the program goes on).
void checkFarmPythonModule();

/// One file logger per level on the log path, each kept as small as
/// UI_LOGFILE_COUNT and UI_MAX_LOGFILE_SIZE say (a count below 1 writes no
/// file at all).
void registerFileLoggers();

/// Everything after the application object exists; the exit status.
int run(QApplication& application);

/// Ends the process-wide services that hold database connections (the
/// central preference store, the access rights) while the application object
/// still exists; main calls it after run(), whatever run() returned.
void releaseServices();

}  // namespace app

namespace util {
/// The supervisor steps of start-up: contact, verdict and, when the program
/// cannot go on, its dialog. Nothing to go on, else the exit status.
app::ExitStatus configureSupervisor(const QApplication& application, QSplashScreen& splash);
}  // namespace util
