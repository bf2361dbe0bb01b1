#pragma once
// The job list's own context-menu entries: "Modify Job", "Prioritize",
// "Filter by PGRP", "Copy IDs to clipboard", "Open log directory", "Zip log
// directory", "Remove", "Shove" and "Interrupt". Each is a menu plug-in of
// the "job" context in the built-in set "Admin", offered and run like a
// Python menu plug-in (enable list, permission, the selected job ids as
// user data).
//
// The farm commands are confirmed first (the question can be switched off
// per command), sent on a pool thread, and what the farm could not do is
// shown with its reasons. GUI thread only.
#include <QString>
#include <functional>

namespace plugin {
namespace internal {

/// Makes the nine entries and adds them to the built-in set "Admin".
/// Called once at start-up, before the main window exists; the log root
/// is read from the client library on the first call and kept.
void addJobListInternalPlugins();

namespace util {

/// A job's log directory below the log root: "<root>/job/<id rounded
/// down to a multiple of 1000>/<id>".
QString jobLogDirectory(const QString& logRoot, int jobId);
/// The log root read by the first addJobListInternalPlugins() (empty before).
QString jobLogRoot();
/// Replaces the log root (tests).
void setJobLogRoot(const QString& root);
/// Replaces the test of whether a job's log directory is there, with which
/// "Open log directory" and "Zip log directory" are offered (tests; an empty
/// function puts the disk test back).
void setLogDirectoryProbe(const std::function<bool(const QString&)>& probe);

}  // namespace util

}  // namespace internal
}  // namespace plugin
