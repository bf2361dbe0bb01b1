#pragma once
// The instance views' own context-menu entries: "Select worker" (context
// "instance", set "Instance"; the plug-in manager copies it into the
// running-instances menu) selects the worker of the one chosen instance;
// "Filter job" and "Filter worker" (context "runningInstance", set
// "Running Instance") filter the job or worker list to the first selected
// running instance's job or host. They read the window's selection, not
// their user data. GUI thread only.

namespace plugin {
namespace internal {

/// Makes "Select worker" with its single-host rule.
void addInstanceListInternalPlugins();
/// Makes "Filter job" and then "Filter worker".
void addRunningInstanceListInternalPlugins();

namespace util {

/// Whether "Select worker" can find a worker: with the keyboard focus in
/// the running-instances tree, exactly one running instance is selected
/// there and has a host; otherwise exactly one row of the instances tree
/// is selected and its Host cell is not empty. False when `enabled` is.
bool singleHostSelected(bool enabled);

}  // namespace util

}  // namespace internal
}  // namespace plugin
