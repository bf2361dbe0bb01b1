#pragma once
// The worker list's own context-menu entries: "Ping" and "Partially lock"
// for everyone (built-in set "Host"), and for farm administrators "Reboot
// host", "Shut down host" and "Ban host" (set "Admin"). Each is a menu
// plug-in of the "host" context whose user data is the selected worker
// names.
//
// Reboot, shut-down and ban end a machine's work: they are made only for
// administrators and always asked, whatever answer a question stored
// before. Every order goes out on a pool thread; workers it did not reach
// and the farm's reasons are shown to the user. GUI thread only.
#include <QString>
#include <QStringList>

class VnOrder;

namespace plugin {
namespace internal {

/// Reads VORN_IS_ADMIN once and makes the entries the user may have.
/// Called once at start-up, after the job-list set.
void addWorkerListInternalPlugins();

namespace util {

/// A worker order with one filter "name" = the hosts, in the order given.
/// The list must not be empty.
VnOrder buildVnOrderFromHosts(const QStringList& hosts);
/// True when the order names at least one host: it has filters, every
/// filter has values, and a filter "name" has a non-empty value.
bool orderIsSafe(const VnOrder& order);

}  // namespace util

}  // namespace internal
}  // namespace plugin
