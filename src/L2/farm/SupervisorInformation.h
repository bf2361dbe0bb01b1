#pragma once

// What the program knows of its supervisor (from its ping reply), switching
// to another supervisor, and the user's global limits of the job lists.

#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>

class QObject;

class VnQuery;

namespace util {

/// Pings the current supervisor (3000 ms for this call alone) and keeps the
/// reply's address, MAC address, version, build and operating system in the
/// in-memory setting VORN_SUPERVISOR_INFORMATION, announcing the address as
/// the supervisor address. True when the supervisor answered, also when its
/// reply was too short to say anything (nothing is stored then).
bool updateSupervisorInformation();
/// Makes `address` the supervisor of every later farm request, then
/// updateSupervisorInformation().
bool setSupervisor(const QString& address);
/// The same for the GUI thread: the switch happens at once, the ping on a
/// worker thread, and what it answered is stored back on `context`'s thread
/// (then `done` with whether it answered). A newer switch supersedes an
/// older one whose ping is still out: only the last one's answer is kept.
void setSupervisorInBackground(const QString& address, QObject* context,
                               std::function<void(bool answered)> done = {});

/// A supervisor's ping reply and the supervisor it came from.
struct SupervisorPing {
    QString supervisorName;
    QString reply;
};
/// The farm half of updateSupervisorInformation (any thread).
bool pingSupervisor(SupervisorPing& ping);
/// The storing half: the information of the reply, when it holds any.
void storeSupervisorInformation(const SupervisorPing& ping);
/// The information keys ("address", "macaddress", "version", "build", "os")
/// from a ping reply: the first five of its blank-separated fields when it
/// has more than ten, none otherwise; for an empty reply the supervisor name
/// as the address and the other four empty.
QMap<QString, QVariant> pingStringToMap(const QString& supervisorName, const QString& reply);
/// Adds the limits UI_JOB_LIMIT_N_JOBS and UI_JOB_LIMIT_N_DAYS (by id and
/// submission time, or by last update with UI_JOB_LIMIT_LAST_UPDATE) to the
/// query. The day limit's filters carry the current farm time.
void applyGlobalJobFilters(VnQuery& query);
/// The same at a given farm time (seconds since the farm epoch).
void applyGlobalJobFilters(VnQuery& query, int farmNow);

}  // namespace util
