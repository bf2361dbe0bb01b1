#include "plugin/internal/JobListInternalPlugins.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "api/VnApi.h"
#include "api/VnApiCommands.h"
#include "api/VnCommand.h"
#include "api/VnField.h"
#include "api/VnModifyCommand.h"
#include "api/VnResult.h"
#include "bridge/ISelectionSource.h"
#include "exception/Assert.h"
#include "farm/VnQt.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "model/VnJob.h"
#include "platform/Process.h"
#include "plugin/IWindowActions.h"
#include "plugin/PluginManager.h"
#include "plugin/internal/FarmOrder.h"
#include "plugin/internal/MenuEntries.h"
#include "plugin/pack/MenuFunctionPlugin.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/dialog/AskPermission.h"
#include "ui/pluginview/ModifyJobWidget.h"

namespace plugin {
namespace internal {

namespace {

const QString kSet = QStringLiteral("Admin");
const QString kJobContext = QStringLiteral("job");

/// One farm command of the menu.
struct JobCommand {
    QString name;        // label and verb of every text built for it
    QString permission;  // farm permission the entry needs
    int action;          // command action code
};

QString& logRoot() {
    static QString root;
    return root;
}

bool& logRootRead() {
    static bool read = false;
    return read;
}

QList<int> idsOf(const QVariant& userData) {
    QList<int> ids;
    for (const QVariant& v : userData.toList()) {
        ids << v.toInt();
    }
    return ids;
}

std::shared_ptr<pack::MenuFunctionPlugin> jobEntry(const QString& label,
                                                   const pack::MenuFunctionPlugin::Function& run) {
    return entry(label, kJobContext, run);
}

/// A fresh Python module that sees the main context's farm module as `vn`,
/// for scripts that run on a pool thread (the shared main context is left
/// to the GUI thread's code).
PythonQtObjectPtr privateContext() {
    PythonQtObjectPtr context = PythonQt::self()->createUniqueModule();
    context.evalScript(
        QStringLiteral("import sys\nvn = getattr(sys.modules['__main__'], 'vn', None)\n"),
        Py_file_input);
    return context;
}

void modifyJob(const QVariant& userData) {
    const QStringList ids = userData.toStringList();
    ui::widget::ModifyJobWidget(ids, nullptr).modifyJobs();
}

void askPriority(const QStringList& ids, int current) {
    const int proposed = current == -99 ? 9999 : current;
    // A job whose priority lies outside the question's bounds (the forms
    // submit 0 to 99999) is offered at its own: held to the bounds, the
    // question showed 9999 for a job at 99999, and OK without an edit set
    // the job's priority to that value.
    bool ok = false;
    const int chosen =
        QInputDialog::getInt(nullptr, QStringLiteral("Priority"), QStringLiteral("Priority:"),
                             proposed, qMin(1, proposed), qMax(9999, proposed), 1, &ok);
    if (!ok) {
        return;
    }
    // One modify order for every selected job, sent like the job commands:
    // a job the farm would not change (another user's job for a user who is
    // not an administrator) is shown with the farm's reason.
    const QString suffix = ids.size() < 2 ? QString() : QStringLiteral("s");
    runFarmOrder(
        QStringLiteral("Could not prioritize job%1").arg(suffix),
        QStringLiteral("Prioritize of job%1 failed").arg(suffix),
        [ids, chosen] {
            VnJob values;
            values.priority(chosen);
            VnModifyCommand command;
            command.job(values);
            command.fields().push(new VnField(VnString("priority")));
            for (const QString& id : ids) {
                command.jobids().push(new VnJobId(id.toInt()));
            }
            VnResult result;
            FarmOutcome outcome;
            outcome.sent = vnmodify(command, result);
            if (!outcome.sent) {
                outcome.error = lastFarmError();
            }
            outcome.faults = faultLines(result);
            return outcome;
        },
        QStringLiteral("Priority %3 set on %1 job%2").arg(ids.size()).arg(suffix).arg(chosen));
}

void prioritize(const QVariant& userData) {
    const QStringList ids = userData.toStringList();
    if (ids.isEmpty()) {
        return;
    }
    // The first job's priority is read on a pool thread; the question
    // follows on the GUI thread.
    const int first = ids.first().toInt();
    logging::runGuardedTask(
        qApp, QStringLiteral("prioritize"),
        [first]() {
            PythonQtObjectPtr context = privateContext();
            context.evalScript(QStringLiteral("\npriority = -99\ntry:\n"
                                              "    priority = vn.jobinfo(id=%1)[0]['priority']\n"
                                              "except:\n    pass\n")
                                   .arg(first),
                               Py_file_input);
            bool ok = false;
            const int priority = context.getVariable(QStringLiteral("priority")).toInt(&ok);
            return ok ? priority : -99;
        },
        [ids](int priority) { askPriority(ids, priority); });
}

/// The first selected job's id (not its process group) becomes the job
/// list's filter text; further ids are left out.
void filterByProcessGroup(const QVariant& userData) {
    const QList<int> ids = idsOf(userData);
    if (ids.isEmpty() || window() == nullptr) {
        return;
    }
    window()->setJobFilter(QString::number(ids.first()));
}

void copyIds(const QVariant&) {
    if (window() != nullptr) {
        window()->copyJobIdsToClipboard();
    }
}

void openLogDirectories(const QVariant& userData) {
    for (int id : idsOf(userData)) {
        platform::openFolder(util::jobLogDirectory(logRoot(), id));
    }
}

// The archive is written under a hidden name beside its place and takes
// that place only once it is whole: written in place, a full disk destroyed
// the user's earlier archive and left a cut one that still read as a valid
// zip. A part left by a failure is removed.
const QString zipSnippet = QStringLiteral(
    "import os, shutil, uuid\n"
    "archiveError = ''\n"
    "_vn_partial = ''\n"
    "try:\n"
    "    if not os.path.isdir(archiveRoot):\n"
    "        raise FileNotFoundError('the log directory %s does not exist' % archiveRoot)\n"
    "    _vn_folder, _vn_name = os.path.split(archiveBase)\n"
    "    _vn_partial = os.path.join(_vn_folder, '.%s.partial-%s' % (_vn_name, uuid.uuid4().hex))\n"
    "    _vn_written = shutil.make_archive(_vn_partial, 'zip', archiveRoot)\n"
    "    _vn_partial = _vn_written\n"
    "    os.replace(_vn_written, archiveBase + '.zip')\n"
    "    _vn_partial = ''\n"
    "except Exception as e:\n"
    "    archiveError = str(e) or type(e).__name__\n"
    "finally:\n"
    "    for _vn_left in ((_vn_partial, _vn_partial + '.zip') if _vn_partial else ()):\n"
    "        if os.path.isfile(_vn_left):\n"
    "            try:\n"
    "                os.remove(_vn_left)\n"
    "            except OSError:\n"
    "                pass\n");

/// Archives the remaining jobs one after the other, each on a pool thread;
/// the desktop folder opens after each archive made, a failure is told in
/// a warning box instead.
void zipNext(QList<int> ids, const QString& desktop) {
    if (ids.isEmpty()) {
        return;
    }
    const int id = ids.takeFirst();
    const QString directory = util::jobLogDirectory(logRoot(), id);
    const QString base = QStringLiteral("%1/%2_logs").arg(desktop).arg(id);
    logging::runGuardedTask(
        qApp, QString(),
        [directory, base]() {
            PythonQtObjectPtr context = PythonQt::self()->createUniqueModule();
            context.addVariable(QStringLiteral("archiveBase"), base);
            context.addVariable(QStringLiteral("archiveRoot"), directory);
            context.evalScript(zipSnippet, Py_file_input);
            const QVariant error = context.getVariable(QStringLiteral("archiveError"));
            // No answer at all is a failure too (the snippet did not run).
            return error.isValid() ? error.toString() : QStringLiteral("the archiver did not run");
        },
        [ids, desktop, directory, base, id](const QString& error) {
            if (error.isEmpty()) {
                platform::openFolder(desktop);
            } else {
                VN_LOG_WARNING(
                    QStringLiteral("Could not archive the log directory %1 as %2.zip: %3")
                        .arg(directory, base, error));
                const QString kept = QFileInfo::exists(base + QStringLiteral(".zip"))
                                         ? QStringLiteral("\nThe earlier archive %1.zip is kept.")
                                         : QString();
                showFarmFailure(QStringLiteral("Zip log directory"),
                                QStringLiteral("The logs of job %1 could not be archived.").arg(id),
                                error + kept.arg(base));
            }
            zipNext(ids, desktop);
        },
        [ids, desktop, id](const QString& why) {
            showFarmFailure(QStringLiteral("Zip log directory"),
                            QStringLiteral("The logs of job %1 could not be archived.").arg(id),
                            why);
            zipNext(ids, desktop);
        });
}

void zipLogDirectories(const QVariant& userData) {
    zipNext(idsOf(userData), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

std::function<bool(const QString&)>& logDirectoryProbe() {
    static std::function<bool(const QString&)> probe = [](const QString& directory) {
        return QFileInfo(directory).isDir();
    };
    return probe;
}

// Only the first selected jobs are looked for on disk, on the GUI thread
// while the menu is built: testing every job's folder kept a right click on
// 100,000 selected jobs from showing its menu for seconds, and for ever on
// a log root on a share that does not answer.
constexpr int kProbedJobs = 8;

bool logDirectoryReachable(bool enabled) {
    if (!enabled) {
        return false;
    }
    ISelectionSource* selection = PluginManager::me()->selection();
    if (selection == nullptr) {
        return false;
    }
    // While a menu is filled the selection is the one its opening read, so
    // this costs no second walk of it.
    const auto jobs = selection->selectedJobs();
    const int probed = std::min(int(jobs.size()), kProbedJobs);
    for (int i = 0; i < probed; ++i) {
        const auto& job = jobs.at(i);
        VN_ASSERT(job, QStringLiteral("Invalid job"));
        if (logDirectoryProbe()(util::jobLogDirectory(logRoot(), job->id))) {
            return true;
        }
    }
    return false;
}

void runJobCommand(const JobCommand& row, const QVariant& userData) {
    const QList<int> ids = idsOf(userData);
    if (ids.isEmpty()) {
        return;
    }
    const QString suffix = ids.size() < 2 ? QString() : QStringLiteral("s");
    const QString title = QStringLiteral("%1 job%2").arg(row.name, suffix);
    const QString text = ids.size() == 1
                             ? QStringLiteral("%1 job %2").arg(row.name).arg(ids.first())
                             : QStringLiteral("%1 %2 jobs").arg(row.name).arg(ids.size());
    const QString key = QStringLiteral("showDialog/VORNUI_%1_JOB").arg(row.name.toUpper());
    ui::dialog::askPermissionAndRun(title, text, QString(), key, [row, ids, suffix, text] {
        runFarmOrder(
            QStringLiteral("Could not %1 job%2").arg(row.name.toLower(), suffix),
            QStringLiteral("%1 of job%2 failed").arg(row.name, suffix),
            [row, ids] {
                VnCommand command;
                command.restrictions(0);
                for (int id : ids) {
                    command.jobids().push(new VnJobId(id));
                }
                command.action(row.action);
                VnResult result;
                FarmOutcome outcome;
                outcome.sent = vncommand(command, result);
                if (!outcome.sent) {
                    outcome.error = lastFarmError();
                }
                outcome.faults = faultLines(result);
                return outcome;
            },
            QStringLiteral("%1: done").arg(text));
    });
}

}  // namespace

namespace util {

QString jobLogDirectory(const QString& root, int jobId) {
    return QStringLiteral("%1/job/%2/%3").arg(root).arg(jobId / 1000 * 1000).arg(jobId);
}

QString jobLogRoot() {
    return logRoot();
}

void setJobLogRoot(const QString& root) {
    logRoot() = root;
    logRootRead() = true;
}

void setLogDirectoryProbe(const std::function<bool(const QString&)>& probe) {
    logDirectoryProbe() =
        probe ? probe : [](const QString& directory) { return QFileInfo(directory).isDir(); };
}

}  // namespace util

void addJobListInternalPlugins() {
    const std::shared_ptr<PluginManager> manager = PluginManager::me();
    manager->addInternalPlugin(kSet, jobEntry(QStringLiteral("Modify Job"), modifyJob));
    manager->addInternalPlugin(kSet, jobEntry(QStringLiteral("Prioritize"), prioritize));
    manager->addInternalPlugin(kSet,
                               jobEntry(QStringLiteral("Filter by PGRP"), filterByProcessGroup));
    manager->addInternalPlugin(kSet, jobEntry(QStringLiteral("Copy IDs to clipboard"), copyIds));
    if (!logRootRead()) {
        const VnString root = vngetclientlogpath();
        logRoot() = farm::toQString(root);
        logRootRead() = true;
    }
    const std::function<bool(bool)> rule = logDirectoryReachable;
    auto open = jobEntry(QStringLiteral("Open log directory"), openLogDirectories);
    open->setUpdateEnabled(rule);
    manager->addInternalPlugin(kSet, open);
    auto zip = jobEntry(QStringLiteral("Zip log directory"), zipLogDirectories);
    zip->setUpdateEnabled(rule);
    manager->addInternalPlugin(kSet, zip);
    for (const JobCommand& row :
         {JobCommand{QStringLiteral("Remove"), QStringLiteral("remove"), kVnRemove},
          JobCommand{QStringLiteral("Shove"), QStringLiteral("admin"), kVnShove},
          JobCommand{QStringLiteral("Interrupt"), QStringLiteral("interrupt"), kVnInterrupt}}) {
        auto command =
            jobEntry(row.name, [row](const QVariant& userData) { runJobCommand(row, userData); });
        command->setPermission(row.permission);
        manager->addInternalPlugin(kSet, command);
    }
}

}  // namespace internal
}  // namespace plugin
