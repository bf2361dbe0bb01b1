// Forms filled from jobs that exist outside them: farm jobs, and job
// dictionaries given on the command line.
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "bridge/Argument.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "plugin/PythonLiteral.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "python/PythonQt.h"
#include "python/PythonQtGil.h"
#include "python/VornPython.h"
#include "ui/PlainText.h"
#include "ui/ScopedBusyCursor.h"
#include "util/StringUtil.h"

namespace plugin {
namespace pack {

namespace {

const QString kSource = QStringLiteral("src/L3/plugin/pack/submissionPlugin");

/// How long a read of an existing job is waited for before the user is
/// shown that it waits (milliseconds).
constexpr int kQuietWaitMs = 300;

std::function<void(int)>& exitHandler() {
    static std::function<void(int)> handler = [](int status) {
        if (QThread::currentThread()->loopLevel() > 0) {
            // The event loop ends and the program returns the status from
            // its main function, its forms closed while the application
            // object lives: ended by std::exit from within the loop, the
            // forms went in static destruction after Qt's own globals, and
            // a date field of the form crashed the program on its way out.
            QCoreApplication::exit(status);
            return;
        }
        // Before the event loop runs: no form is left to the exit handlers.
        PluginManager::reset();
        std::exit(status);
    };
    return handler;
}

/// Ends the program with the status once the form of the plug-in closes.
void exitWhenClosed(const std::shared_ptr<SubmissionPlugin>& plugin) {
    SubmissionPlugin* raw = plugin.get();
    QObject::connect(raw, &SubmissionPlugin::viewClosed, raw, [raw] {
        const int status = raw->submittedOnce() ? 0 : 1;
        // Once: a second closing (the form shown again) changes nothing.
        QObject::disconnect(raw, &SubmissionPlugin::viewClosed, raw, nullptr);
        exitHandler()(status);
    });
}

/// The program's own text, logged and shown; what went wrong, when there is
/// a reason, is the log line after it.
void failCommandLine(const QStringList& names, const QString& reason) {
    QStringList quoted;
    for (const QString& n : names) {
        quoted.append(QStringLiteral("\"%1\"").arg(n));
    }
    const QString message =
        QStringLiteral(
            "Unable to load submission plugin.\n       Available submission plugins:\n\t") +
        quoted.join(QStringLiteral("\n\t"));
    VN_LOG_ERROR(message);
    if (!reason.isEmpty()) {
        VN_LOG_ERROR(reason);
    }
    ui::showPlainMessage(nullptr, QMessageBox::Critical, QStringLiteral("Unable to submit"),
                         message);
    exitHandler()(1);
}

/// The map a Python variable of the main context holds; empty for anything else.
QMap<QString, QVariant> jobVariable(PythonQtObjectPtr context) {
    const QVariant job = context.getVariable(QStringLiteral("job"));
    return job.userType() == QMetaType::QVariantMap ? job.toMap() : QMap<QString, QVariant>();
}

}  // namespace

void setCommandLineExitHandler(const std::function<void(int)>& handler) {
    exitHandler() = handler;
}

QString SubmissionPlugin::jobTypeFromJobMap(const QMap<QString, QVariant>& job) {
    if (job.contains(QStringLiteral("package"))) {
        const QVariantMap package = job.value(QStringLiteral("package")).toMap();
        if (package.contains(QStringLiteral("simpleCmdType"))) {
            return package.value(QStringLiteral("simpleCmdType")).toString();
        }
        if (package.contains(QStringLiteral("submitType"))) {
            return submitTypeToSmpleCmdType().value(
                package.value(QStringLiteral("submitType")).toString());
        }
    }
    if (job.contains(QStringLiteral("prototype"))) {
        return prototypeToSmpleCmdType().value(job.value(QStringLiteral("prototype")).toString());
    }
    return QString();
}

void SubmissionPlugin::loadFromJob(const QMap<QString, QVariant>& job) {
    if (!processed_) {
        processPlugin();
    }
    if (!fromLoadJob_) {
        valuesBeforeLoad_.clear();
        for (const PagedArgumentMap* group : {&basicPages_, &ownPages_}) {
            for (auto page = group->begin(); page != group->end(); ++page) {
                const ArgumentMap arguments = page.value();
                for (auto a = arguments.begin(); a != arguments.end(); ++a) {
                    if (a.value()) {
                        valuesBeforeLoad_.append({a.value(), a.value()->stringValue()});
                    }
                }
            }
        }
    }
    fromLoadJob_ = true;
    loadedJob_ = job;
    QMap<QString, std::shared_ptr<Argument>> jobTable;
    QMap<QString, std::shared_ptr<Argument>> packageTable;
    for (const PagedArgumentMap* group : {&basicPages_, &ownPages_}) {
        for (auto page = group->begin(); page != group->end(); ++page) {
            const ArgumentMap arguments = page.value();
            for (auto a = arguments.begin(); a != arguments.end(); ++a) {
                const std::shared_ptr<Argument> argument = a.value();
                exception::zavAssert(argument != nullptr, kSource, __LINE__,
                                     QStringLiteral("Attempting to load invalid argument"));
                if (!argument->setOnResubmit() || argument->destination().isEmpty()) {
                    continue;
                }
                QString key = argument->destination();
                if (key.startsWith(QLatin1String("package."))) {
                    key.remove(QStringLiteral("package."));
                    packageTable.insert(key, argument);
                } else {
                    jobTable.insert(key, argument);
                }
            }
        }
    }
    util::doLoad(job, jobTable);
    if (job.contains(QStringLiteral("package"))) {
        util::doLoad(job.value(QStringLiteral("package")).toMap(), packageTable);
    }
}

void SubmissionPlugin::restoreValuesBeforeLoad() {
    for (const auto& kept : valuesBeforeLoad_) {
        kept.first->setStringValue(kept.second, true);
    }
    valuesBeforeLoad_.clear();
    close();
}

SubmissionPlugin::ExistingJob SubmissionPlugin::readExistingJob(int jobId) {
    ExistingJob read;
    read.id = jobId;
    // A context of its own: the shared main context belongs to the GUI
    // thread's code, and what the query raised is told here rather than
    // through the interpreter's last error, which any thread's code sets.
    PythonQtObjectPtr context = PythonQt::self()->createUniqueModule();
    context.evalScript(QStringLiteral("import sys\n"
                                      "vn = getattr(sys.modules['__main__'], 'vn', None)\n"
                                      "jobError = None\n"
                                      "try:\n"
                                      "    job = vn.jobinfo(id=%1)\n"
                                      "    jobError = ''\n"
                                      "except Exception as e:\n"
                                      "    jobError = str(e) or type(e).__name__\n")
                           .arg(jobId),
                       Py_file_input);
    const QVariant error = context.getVariable(QStringLiteral("jobError"));
    if (!error.isValid() || !error.toString().isEmpty()) {
        read.failure =
            QStringLiteral("Job %1 could not be read from the farm: %2")
                .arg(jobId)
                .arg(error.isValid() ? error.toString() : QStringLiteral("the query did not run"));
        return read;
    }
    read.answer = context.getObject(QStringLiteral("job"));
    const QVariant jobs = context.getVariable(QStringLiteral("job"));
    if (jobs.userType() != QMetaType::QVariantList || jobs.toList().isEmpty()) {
        read.failure = QStringLiteral("The farm has no job %1.").arg(jobId);
        return read;
    }
    read.job = jobs.toList().first().toMap();
    return read;
}

std::optional<SubmissionPlugin::ExistingJob> SubmissionPlugin::waitForExistingJob(int jobId) {
    // Python that asked (openSubmit) holds the interpreter here: held
    // through the wait, the query's Python on the pool would wait for it
    // for ever.
    const PythonQtGilRelease interpreter;
    std::optional<ExistingJob> answer;
    QEventLoop quiet;
    QPointer<QDialog> box;
    // The answer reaches this wait only while it lives: one that comes
    // after a cancel is dropped with the waiter.
    QObject waiter;
    const auto finish = [&](ExistingJob read) {
        answer = std::move(read);
        quiet.quit();
        if (box) {
            box->accept();
        }
    };
    logging::runGuardedTask(
        &waiter, QString(), [jobId] { return readExistingJob(jobId); }, finish,
        [finish, jobId](const QString& why) {
            ExistingJob read;
            read.id = jobId;
            read.failure =
                QStringLiteral("Job %1 could not be read from the farm: %2").arg(jobId).arg(why);
            finish(std::move(read));
        });
    {
        // Most answers come at once: the window paints and turns its timers
        // meanwhile, and what the user does waits for the form.
        const ui::ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
        QTimer::singleShot(kQuietWaitMs, &quiet, &QEventLoop::quit);
        quiet.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (answer) {
        return answer;
    }
    // A farm that holds still: the user sees why nothing opens, and may
    // stop waiting.
    QDialog dialog;
    box = &dialog;
    dialog.setObjectName(QStringLiteral("existingJobWait"));
    dialog.setWindowTitle(QStringLiteral("Reading job"));
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(QStringLiteral("Reading job %1 from the farm...").arg(jobId), &dialog);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
    return answer;
}

std::shared_ptr<SubmissionPlugin> SubmissionPlugin::loadJob(const ExistingJob& read,
                                                            bool makeGeneric, QString* failure) {
    if (!read.answer.isNull()) {
        // Scripts of the main context find the job read there, as they
        // always have.
        ::util::getMainVornPythonContext().addVariable(QStringLiteral("job"),
                                                       QVariant::fromValue(read.answer));
    }
    if (!read.failure.isEmpty()) {
        if (failure != nullptr) {
            *failure = read.failure;
        }
        return nullptr;
    }
    const QMap<QString, QVariant>& job = read.job;
    const QString type = jobTypeFromJobMap(job);
    std::shared_ptr<SubmissionPlugin> found;
    const auto registered = PluginManager::me()->plugins(QStringLiteral("menu"),
                                                         config::constants::pluginTypeSubmission);
    for (auto it = registered.constBegin(); it != registered.constEnd(); ++it) {
        if (it.key() == type) {
            found = std::dynamic_pointer_cast<SubmissionPlugin>(it.value());
            if (found) {
                break;
            }
        }
    }
    if (!found && makeGeneric) {
        found = std::make_shared<SubmissionPlugin>(QStringLiteral("None"), QString(), nullptr);
    }
    if (!found) {
        return nullptr;
    }
    if (!found->processed()) {
        found->processPlugin();
    }
    found->loadFromJob(job);
    return found;
}

std::shared_ptr<SubmissionPlugin> SubmissionPlugin::loadExistingJob(int jobId, bool makeGeneric,
                                                                    QString* failure) {
    const std::optional<ExistingJob> read = waitForExistingJob(jobId);
    if (!read) {
        if (failure != nullptr) {
            *failure = QStringLiteral("Reading job %1 from the farm was cancelled.").arg(jobId);
        }
        return nullptr;
    }
    return loadJob(*read, makeGeneric, failure);
}

namespace util {

void doLoad(const QMap<QString, QVariant>& values,
            const QMap<QString, std::shared_ptr<plugin::Argument>>& arguments) {
    static const QRegularExpression marker(
        QStringLiteral("^\\s*VN_CONVERT_PATH\\(\"(.*)\"\\)\\s*$"));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto argument = arguments.value(it.key());
        if (!argument) {
            continue;
        }
        if (!it.value().isValid()) {
            VN_LOG_WARNING(QStringLiteral("Job parameter %1 is invalid").arg(it.key()));
            continue;
        }
        QString text;
        if (::util::hasStringConverter(QString::fromLatin1(it.value().typeName()))) {
            text = ::util::variantToString(it.value());
        } else {
            // A value of a kind no converter writes (a list from Python, a
            // 64-bit number) loads as its plain text.
            text = it.value().toString();
        }
        if (text.startsWith(QLatin1String("VN_CONVERT_PATH"))) {
            const QRegularExpressionMatch match = marker.match(text);
            if (match.hasMatch()) {
                text = match.captured(1);
            }
        }
        argument->setStringValue(text, true);
    }
}

std::shared_ptr<SubmissionPlugin> submitByJobMap(const QMap<QString, QVariant>& job) {
    const QString type = SubmissionPlugin::jobTypeFromJobMap(job);
    if (type.isEmpty()) {
        return nullptr;
    }
    auto manager = PluginManager::me();
    if (!manager->pluginNames(QStringLiteral("menu"), config::constants::pluginTypeSubmission)
             .contains(type)) {
        return nullptr;
    }
    auto plugin = std::dynamic_pointer_cast<SubmissionPlugin>(
        manager->plugin(QStringLiteral("menu"), config::constants::pluginTypeSubmission, type));
    if (!plugin) {
        return nullptr;
    }
    plugin->loadFromJob(job);
    plugin->setClearCopiedParameters(false);
    plugin->run(QVariant());
    return plugin;
}

}  // namespace util

void submitByCommandArguments() {
    using config::InternalConfigManager;
    auto manager = PluginManager::me();
    const QString context = config::constants::pluginTypeSubmission;
    const QStringList names = manager->pluginNames(QStringLiteral("menu"), context);
    std::shared_ptr<SubmissionPlugin> opened;
    // What kept the form from opening, told before the list of job types.
    QString reason;
    if (InternalConfigManager::runInSubmitByJobTypeMode()) {
        const QString name = InternalConfigManager::submitByJobType();
        if (!names.contains(name)) {
            reason = QStringLiteral("There is no submission plugin \"%1\".").arg(name);
        } else {
            opened = std::dynamic_pointer_cast<SubmissionPlugin>(
                manager->plugin(QStringLiteral("menu"), context, name));
            if (opened) {
                exitWhenClosed(opened);
                manager->runAction(QStringLiteral("menu"), context, name);
            }
        }
    } else {
        QMap<QString, QVariant> job;
        PythonQtObjectPtr main = ::util::getMainVornPythonContext();
        if (InternalConfigManager::runInSubmitByPythonDictionaryMode()) {
            // The text is a Python literal, read by Python's parser of
            // literals and handed over as data: nothing in it runs, and
            // quoted values keep their blanks.
            main.addVariable(QStringLiteral("_vn_submit_text"),
                             InternalConfigManager::submitByPythonDictionaryString().trimmed());
            main.evalScript(QStringLiteral("job = __import__('ast').literal_eval(_vn_submit_text)"),
                            Py_file_input);
            if (PythonQt::self()->hadError()) {
                reason = QStringLiteral("--submitDict is no Python dictionary: %1")
                             .arg(lastPythonErrorText());
            } else {
                job = jobVariable(main);
                if (job.isEmpty()) {
                    reason = QStringLiteral("--submitDict is no Python dictionary of a job");
                }
            }
        } else if (InternalConfigManager::runInSubmitByPickledPythonDictionaryFileMode()) {
            const QString path = InternalConfigManager::submitByPickledPythonDictionaryFilename();
            if (!QFileInfo(path).isFile()) {
                reason = QStringLiteral("The pickle file %1 cannot be read").arg(path);
            } else {
                // The path is data; loading the pickle the user named is the
                // feature (a pickle can run code of its own when loaded).
                main.addVariable(QStringLiteral("_vn_submit_path"), path);
                main.evalScript(
                    QStringLiteral("\nimport pickle\njob = ''\nwith open(_vn_submit_path, "
                                   "'rb') as f:\n    job = pickle.load(f)\n"),
                    Py_file_input);
                if (PythonQt::self()->hadError()) {
                    reason = QStringLiteral("The pickle file %1 cannot be loaded: %2")
                                 .arg(path, lastPythonErrorText());
                } else {
                    job = jobVariable(main);
                    if (job.isEmpty()) {
                        reason = QStringLiteral("The pickle file %1 holds no dictionary of a job")
                                     .arg(path);
                    }
                }
            }
        } else if (InternalConfigManager::runInSubmitByJSONFileMode()) {
            const QString path = InternalConfigManager::submitByJSONFilename();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                reason = QStringLiteral("The JSON file %1 cannot be read: %2")
                             .arg(path, file.errorString());
            } else {
                QByteArray bytes = file.readAll();
                const int nul = bytes.indexOf('\0');
                if (nul >= 0) {
                    bytes.truncate(nul);
                }
                QJsonParseError error;
                const QJsonDocument document =
                    QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8(), &error);
                if (error.error != QJsonParseError::NoError) {
                    reason =
                        QStringLiteral("The JSON file %1 is not valid JSON: %2 at character %3")
                            .arg(path, error.errorString())
                            .arg(error.offset);
                } else if (!document.isObject()) {
                    reason = QStringLiteral("The JSON file %1 holds no object of a job").arg(path);
                } else {
                    job = document.toVariant().toMap();
                }
            }
        }
        if (!job.isEmpty()) {
            const QString type = SubmissionPlugin::jobTypeFromJobMap(job);
            if (!names.contains(type)) {
                reason = type.isEmpty()
                             ? QStringLiteral("The job names no job type of a submission plugin.")
                             : QStringLiteral(
                                   "There is no submission plugin for the job's type "
                                   "\"%1\".")
                                   .arg(type);
            } else {
                auto plugin = std::dynamic_pointer_cast<SubmissionPlugin>(
                    manager->plugin(QStringLiteral("menu"), context, type));
                if (plugin) {
                    exitWhenClosed(plugin);
                    opened = util::submitByJobMap(job);
                }
            }
        }
    }
    if (!opened) {
        failCommandLine(names, reason);
    }
}

}  // namespace pack
}  // namespace plugin
