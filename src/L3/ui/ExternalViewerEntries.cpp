/*
 * Turns stored viewer settings into menu entries and, when one is chosen, starts that viewer on
 * the current frames. rebuildEntries() parses the settings, replaces the plug-in set in the
 * registry and refills the job menu. A chosen entry runs openFrames(), which fetches the frame
 * paths at that moment, maps and sorts them, cuts them into folders and launches the viewer with
 * arguments filled per folder. One argument map serves the whole run, so a folder can still see
 * values left by the one before it.
 */
#include "ui/ExternalViewerEntries.h"

#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "logging/LogManager.h"
#include "platform/Process.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuFunctionPlugin.h"
#include "type/ExternalViewer.h"
#include "util/StringUtil.h"

namespace ui {
namespace viewers {

namespace {

// Stands between the three parts of a stored entry: the enabled flag, the executable and the
// argument template.
const QString separator = QStringLiteral("%SEPARATOR%");

// A span of characters in a path. It is measured in one path and then used to cut the same place
// out of others.
struct DigitRun {
    int position;
    int length;
};

// The directories are searched as well as the file name: "/s01/f0010.exr" gives the runs (2, 2)
// and (6, 4), as position and length.
QList<DigitRun> digitRuns(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    QList<DigitRun> runs;
    auto it = digits.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        runs.append({match.capturedStart(1), match.capturedLength(1)});
    }
    return runs;
}

}  // namespace

QString pluginSetName() {
    return QStringLiteral("External Viewers");
}

// The records keep their text in the packed form; openFrames() unpacks the executable and the
// arguments before use.
QList<type::ExternalViewer> parseViewers(const QVariantMap& stored, bool* complete) {
    QList<type::ExternalViewer> viewers;
    bool whole = true;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QString packed = ::util::packForDB(it.value().toString());
        // Empty parts are kept so that a viewer with an empty argument template still has three
        // parts. A separator inside one of the texts makes a fourth, and the entry is skipped.
        const QStringList parts = packed.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() != 3) {
            // Not a viewer: skipped, the others still count. One damaged
            // entry would otherwise take every "Open in" entry away.
            whole = false;
            continue;
        }
        // A flag without "true" in it gives a disabled viewer, not a skipped one.
        const bool enabled = parts.at(0).contains(QLatin1String("true"), Qt::CaseInsensitive);
        viewers.append(type::ExternalViewer(it.key(), parts.at(1), parts.at(2), enabled));
    }
    if (complete) {
        *complete = whole;
    }
    return viewers;
}

// Each path is compared with the one before it only, so a directory can come up twice even in
// sorted input: "/a/1.exr", "/a/b/1.exr", "/a/c.exr" give three folders, the first and last both
// "/a".
QList<QStringList> cutIntoFolders(const QStringList& sortedPaths) {
    QList<QStringList> folders;
    QString current;
    for (const QString& path : sortedPaths) {
        const QString directory = QFileInfo(path).path();
        // The first path opens a folder whatever its directory is; last() below needs a non-empty
        // list.
        if (folders.isEmpty() || directory != current) {
            folders.append(QStringList());
            current = directory;
        }
        folders.last().append(path);
    }
    return folders;
}

void fillFolderArguments(const QStringList& folder, QMap<QString, QString>& map) {
    if (folder.isEmpty()) {
        return;
    }
    const QFileInfo first(folder.first());
    const QString fileName = first.fileName();
    map.insert(QStringLiteral("FRAME_PATH"), first.absolutePath());
    map.insert(QStringLiteral("FRAME_FILEPATH"), first.absoluteFilePath());
    map.insert(QStringLiteral("FRAME_FILENAME"), fileName);
    // The base name ends at the first dot and the extension starts after the last: "shot.0010.exr"
    // gives "shot" and "exr". A name without a dot is all base name, with an empty extension.
    map.insert(QStringLiteral("FRAME_BASENAME"), fileName.section(QLatin1Char('.'), 0, 0));
    const int lastDot = fileName.lastIndexOf(QLatin1Char('.'));
    map.insert(QStringLiteral("FRAME_EXTENSION"),
               lastDot < 0 ? QString() : fileName.mid(lastDot + 1));
    // With one path there is nothing to compare, so start and end are both 1, whatever number the
    // file name holds.
    if (folder.size() == 1) {
        map.insert(QStringLiteral("FRAME_START"), QStringLiteral("1"));
        map.insert(QStringLiteral("FRAME_END"), QStringLiteral("1"));
        return;
    }
    // Sorted as text here, so the caller's order has no say in which two paths are compared.
    QStringList paths = folder;
    std::sort(paths.begin(), paths.end());
    const QString& a = paths.at(0);
    const QString& b = paths.at(1);
    // The frame number is the last run of digits of the first path whose
    // text differs at the same place in the second.
    const DigitRun* field = nullptr;
    const QList<DigitRun> runs = digitRuns(a);
    // The loop runs on after a match so that the last differing run wins. For "/v1/f.0009.exr" and
    // "/v1/f.0010.exr" the "1" is equal and "0009" differs, so the field is at position 6 with
    // length 4.
    for (const DigitRun& run : runs) {
        if (a.mid(run.position, run.length) != b.mid(run.position, run.length)) {
            field = &run;
        }
    }
    // No run of digits differs, as with "a.exr" and "b.exr". The hashed paths are emptied, so
    // those of an earlier folder do not carry over.
    if (!field) {
        map.insert(QStringLiteral("FRAME_HASHED_FILEPATH"), QString());
        map.insert(QStringLiteral("FRAME_PADDED_HASH_FILEPATH"), QString());
        map.insert(QStringLiteral("FRAME_START"), QStringLiteral("0"));
        map.insert(QStringLiteral("FRAME_END"), QStringLiteral("0"));
        return;
    }
    // For "/v1/f.0009.exr" the hashed path is "/v1/f.#.exr" and the padded one "/v1/f.####.exr",
    // one mark per digit.
    QString hashed = a;
    hashed.replace(field->position, field->length, QStringLiteral("#"));
    QString padded = a;
    padded.replace(field->position, field->length, QString(field->length, QLatin1Char('#')));
    map.insert(QStringLiteral("FRAME_HASHED_FILEPATH"), hashed);
    map.insert(QStringLiteral("FRAME_PADDED_HASH_FILEPATH"), padded);
    QList<qlonglong> numbers;
    for (const QString& path : paths) {
        bool ok = false;
        const qlonglong n = path.mid(field->position, field->length).toLongLong(&ok, 10);
        if (ok) {  // a path too short or with no number there has none
            numbers.append(n);
        }
    }
    // Sorted as numbers, and written without padding: "0009" and "0010" give the start 9 and the
    // end 10.
    std::sort(numbers.begin(), numbers.end());
    map.insert(QStringLiteral("FRAME_START"),
               numbers.isEmpty() ? QStringLiteral("0") : QString::number(numbers.first()));
    map.insert(QStringLiteral("FRAME_END"),
               numbers.isEmpty() ? QStringLiteral("0") : QString::number(numbers.last()));
}

// The result counts launches asked for; what the launcher returns is not looked at. Without frames
// or selected jobs nothing starts.
int openFrames(const type::ExternalViewer& viewer, const Sources& sources) {
    const QStringList framePaths = sources.framePaths ? sources.framePaths() : QStringList();
    if (framePaths.isEmpty()) {
        return 0;
    }
    QStringList mapped;
    mapped.reserve(framePaths.size());
    for (const QString& path : framePaths) {
        mapped.append(::util::mapPath(path));
    }
    // Sorting comes after the mapping because cutIntoFolders() compares the mapped directories,
    // whose order may differ from that of the original paths.
    std::sort(mapped.begin(), mapped.end());
    const int jobs = sources.selectedJobCount ? sources.selectedJobCount() : 0;
    // The executable was stored with its quote characters replaced, like
    // the rest of the entry: it is decoded too, so a program path with
    // quotes in it names that program.
    const QString program = ::util::unpackFromDB(viewer.executable());
    const type::ExternalViewer decoded(viewer.name(), program,
                                       ::util::unpackFromDB(viewer.commandLineArguments()),
                                       viewer.enabled());
    const Launcher launch =
        sources.launch ? sources.launch : [](const QString& name, const QStringList& argv) {
            return platform::startProcess(name, argv);
        };
    int starts = 0;
    // Declared outside the loop on purpose: a folder of one frame does not write the hashed paths
    // and keeps those of the folder before.
    QMap<QString, QString> arguments;
    for (const QStringList& folder : cutIntoFolders(mapped)) {
        fillFolderArguments(folder, arguments);
        // The template is split into arguments first and each is filled:
        // a field's value is never split or read by a shell.
        const QStringList argv = decoded.commandLineArgumentList(arguments);
        // Two folders and three selected jobs make six starts, three with each folder's arguments.
        for (int job = 0; job < jobs; ++job) {
            launch(program, argv);
            ++starts;
        }
    }
    return starts;
}

// A setting that does not exist counts as an empty map, so the entries made earlier are still
// taken out.
bool rebuildEntries(QMenu* jobMenu, const Sources& sources) {
    QVariantMap stored;
    if (config::ConfigManager::contains(config::constants::configUIExternalViewers)) {
        stored = config::ConfigManager::config(config::constants::configUIExternalViewers)
                     ->value()
                     .toMap();
    }
    return rebuildEntries(jobMenu, stored, sources);
}

// The order matters: the old set is cleared before new entries go in, or viewers no longer stored
// would stay, and the menu is filled last, when the registry holds the new set. Without a menu
// only the registry is brought up to date.
bool rebuildEntries(QMenu* jobMenu, const QVariantMap& stored, const Sources& sources) {
    auto manager = plugin::PluginManager::me();
    const QString set = pluginSetName();
    manager->clearInternalPluginContext(set);
    bool complete = false;
    const QList<type::ExternalViewer> viewers = parseViewers(stored, &complete);
    if (!complete) {
        VN_LOG_WARNING(
            QStringLiteral("An external viewer of UI_EXTERNAL_VIEWERS could not be "
                           "read and is not offered"));
    }
    for (const type::ExternalViewer& viewer : viewers) {
        // The callback holds copies of the viewer and the sources, since both may be gone by the
        // time the entry is chosen.
        auto entry = std::make_shared<plugin::pack::MenuFunctionPlugin>(
            [viewer, sources](const QVariant&) { openFrames(viewer, sources); },
            QStringLiteral("Open in %1").arg(viewer.name()),
            config::constants::pluginTypeJobContextMenu, QString(), nullptr);
        // The flag is fixed when the entry is made; a change to the setting shows only after
        // another rebuild. A disabled viewer still gets its entry.
        const bool enabled = viewer.enabled();
        entry->setUpdateEnabled([enabled](bool) { return enabled; });
        entry->setFolderStructure({QStringLiteral("Open In")});
        entry->updateEnabled(QStringList(), QStringList());
        manager->addInternalPlugin(set, entry);
    }
    if (jobMenu) {
        jobMenu->clear();
    }
    manager->initInternalPlugins(set);
    if (jobMenu) {
        manager->setupMenu(config::constants::pluginTypeJobContextMenu, jobMenu);
    }
    return complete;
}

}  // namespace viewers
}  // namespace ui
