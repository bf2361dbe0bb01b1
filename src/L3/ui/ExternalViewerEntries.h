#pragma once
// The "Open in <viewer>" entries of the job list's context menu, one per
// outside image viewer the user named in Preferences ("UI_EXTERNAL_VIEWERS"),
// in the sub-menu "Open In". Choosing one starts the viewer on the output
// frames of the job whose frames the window shows: once per folder of
// frames (and once per selected job), with the fields of the viewer's
// argument template filled from the folder's first frame.
//
// The viewer is started detached with an argument vector, never through a
// shell: a frame path with blanks, quotes or shell characters reaches the
// viewer as (part of) one argument and runs nothing else.
//
// GUI thread only.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QMenu;

namespace type {
class ExternalViewer;
}

namespace ui {
namespace viewers {

/// The built-in plug-in set that holds the entries.
QString pluginSetName();

/// Starts a viewer: program and arguments, one element each.
using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

/// What an entry needs of the window at the time it is chosen.
struct Sources {
    /// The frame paths of the job shown (the frame model's framePaths()).
    std::function<QStringList()> framePaths;
    /// How many non-null jobs are selected (the viewer starts once each).
    std::function<int()> selectedJobCount;
    /// Where the viewers start (default: detached, platform::startProcess).
    Launcher launch;
};

/// The stored viewers as records, in the map's key order. An entry that
/// does not split into exactly three parts is not a viewer and is skipped;
/// `complete` tells whether every entry was one.
QList<type::ExternalViewer> parseViewers(const QVariantMap& stored, bool* complete);

/// Mapped, sorted paths cut into folders: runs of consecutive paths with
/// the same directory.
QList<QStringList> cutIntoFolders(const QStringList& sortedPaths);

/// Fills the argument map from one folder. The hashed paths of a folder of
/// one path keep what `map` held (an earlier folder of the run).
void fillFolderArguments(const QStringList& folder, QMap<QString, QString>& map);

/// The run function of one viewer's entry: maps and sorts the frame
/// paths, cuts them into folders and starts the viewer per folder and per
/// selected job. Returns how many starts were asked for.
int openFrames(const type::ExternalViewer& viewer, const Sources& sources);

/// Rebuilds the entries from "UI_EXTERNAL_VIEWERS": takes the old ones out
/// of the plug-in registry, makes one per viewer, enters them and refills
/// `jobMenu` from the registry's "job" plug-ins. An entry that is not a
/// viewer is skipped (and logged): the others are still offered. Returns
/// whether every stored entry was a viewer.
bool rebuildEntries(QMenu* jobMenu, const Sources& sources);
bool rebuildEntries(QMenu* jobMenu, const QVariantMap& stored, const Sources& sources);

}  // namespace viewers
}  // namespace ui
