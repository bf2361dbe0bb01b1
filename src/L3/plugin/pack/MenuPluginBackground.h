#pragma once
// Menu plug-ins that run on a pool thread (`run_in_background = True`):
// the selection's records are read and run() is called there, so a run
// that waits on the farm never freezes the window; the GUI thread shows
// the busy cursor meanwhile, asks the plug-in's question between the two
// steps, and tells the outcome when the run ends (a failure as any
// plug-in's, success on the status bar). Each step on the pool thread is
// watched (BackgroundPluginWatch): the "still running" notice, not modal,
// and its Stop; a step that ignores Stop is given up with a word in the
// window, what it returns is dropped, and no other plug-in runs until its
// Python has ended (each one chosen meanwhile is told so).
//
// The selection lives in names of the shared main interpreter context
// (plugin, jobs, uiJobs, job, ...), which plug-ins read: while such a run
// is under way, a Python menu plug-in chosen meanwhile waits in a queue and
// runs after it, in the order chosen. GUI thread only.
#include <QVariant>

namespace plugin {
namespace pack {

class MenuPlugin;

/// Runs `plugin` with `userData` once no run on a pool thread is under way
/// (at once when none is); a plug-in deleted meanwhile is skipped.
void queueAfterBackgroundRun(MenuPlugin* plugin, const QVariant& userData);

}  // namespace pack
}  // namespace plugin
