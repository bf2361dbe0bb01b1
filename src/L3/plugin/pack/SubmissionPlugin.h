#pragma once
// One entry of the Submit menu: a submission type read from a Python file.
//
// The file is evaluated once, in a Python context of its own, after the
// farm's submission support (which supplies the shared type "Vorn Basics").
// Of the file's own entries of `submission_types` the first in key order is
// the plug-in. Its pages of arguments are built on first use (processing),
// its form (ui::SubmissionView) on the first run. The same object builds
// and submits the job (SubmissionPluginJob.cpp), loads existing jobs and
// serves command-line submission (SubmissionPluginLoad.cpp) and modifies
// jobs (SubmissionPluginModify.cpp).
//
// GUI thread only: the interpreter, the arguments and their widgets.
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/PagedArgumentMap.h"
#include "plugin/IPlugin.h"
#include "python/PythonQtObjectPtr.h"
#include "ui/SubmissionView.h"

namespace plugin {
namespace pack {

class SubmissionPlugin : public IPlugin {
    Q_OBJECT
public:
    SubmissionPlugin(const QString& path, const QString& typeName, QObject* parent);
    ~SubmissionPlugin() override;

    /// Builds the pages, once.
    void processPlugin();
    bool processed() const { return processed_; }
    /// A fresh plug-in from the same file, processed, with this one's
    /// basic-page values and loaded-from-job flag.
    std::shared_ptr<SubmissionPlugin> copy() const;

    const QString& commandTemplate() const { return commandTemplate_; }
    /// Replaces the template and signals commandLineChanged (always).
    void setCommandTemplate(const QString& commandTemplate);

    void setClearCopiedParameters(bool clear) { clearCopied_ = clear; }
    bool clearCopiedParameters() const { return clearCopied_; }
    const QMap<QString, QVariant>& originalJobData() const { return loadedJob_; }
    bool fromLoadJob() const { return fromLoadJob_; }
    /// Forgets that the form was loaded from a job.
    void close();

    const PagedArgumentMap& basicPages() const { return basicPages_; }
    const PagedArgumentMap& ownPages() const { return ownPages_; }
    const PagedArgumentMap& combinedPages() const { return combinedPages_; }
    PythonQtObjectPtr pythonContext() const { return python_; }
    const QMap<QString, PythonQtObjectPtr>& callbacks() const { return callbacks_; }
    const QString& prototype() const { return prototype_; }
    const QString& typeName() const { return typeName_; }
    const QString& submitType() const { return submitType_; }
    const QString& threadControl() const { return threadControl_; }
    bool hasRange() const { return rangeFlag_; }
    bool canBatch() const { return batchFlag_; }
    bool canChunk() const { return chunkFlag_; }
    bool canPadFrames() const { return padFlag_; }
    ui::SubmissionView* view() const { return view_; }

    // Job building and submission.
    /// Builds `job` in the plug-in's context from the form's values; false
    /// (after telling the user) when a required argument is empty or the
    /// job text failed.
    bool createJob(const QString& commandLine);
    /// The lines createJob evaluates (after its required check).
    QStringList jobText(const QString& commandLine) const;
    /// Submits `job`; true when the farm created the jobs.
    bool submit();
    /// The ids of the last successful submission.
    const QStringList& submittedIds() const { return submittedIds_; }
    /// Whether any submission of this plug-in succeeded.
    bool submittedOnce() const { return submittedOnce_; }

    // Loading existing jobs.
    static QString jobTypeFromJobMap(const QMap<QString, QVariant>& job);
    void loadFromJob(const QMap<QString, QVariant>& job);
    /// Gives the fields back the values they held before a job was loaded
    /// into them (the user's last values) and forgets the job.
    void restoreValuesBeforeLoad();
    /// What the farm gave for an existing job: its fields as vn.jobinfo
    /// gives them, or why there are none.
    struct ExistingJob {
        int id = 0;
        QMap<QString, QVariant> job;
        /// Empty when the job was read.
        QString failure;
        /// What vn.jobinfo answered (null when it raised): the main
        /// context's "job" once the job is loaded.
        PythonQtObjectPtr answer;
    };
    /// Asks the farm for job `jobId` through the farm's Python module, in a
    /// context of its own; any thread (the GUI thread's waits for it in
    /// waitForExistingJob).
    static ExistingJob readExistingJob(int jobId);
    /// Reads job `jobId` on the pool while the window goes on answering and
    /// takes no input: at first without a word, then in a "Reading job"
    /// box whose Cancel stops the wait. Empty when the user cancelled (the
    /// late answer is dropped); GUI thread, Python may hold the interpreter.
    static std::optional<ExistingJob> waitForExistingJob(int jobId);
    /// The submission plug-in of a job read, loaded with the job's values;
    /// null when the farm did not give the job (then `failure`, when given,
    /// says why) or no plug-in fits. GUI thread.
    static std::shared_ptr<SubmissionPlugin> loadJob(const ExistingJob& read, bool makeGeneric,
                                                     QString* failure = nullptr);
    /// The two in one: null, and `failure` saying so, when the wait was
    /// cancelled.
    static std::shared_ptr<SubmissionPlugin> loadExistingJob(int jobId, bool makeGeneric,
                                                             QString* failure = nullptr);
    static QMap<QString, QString>& submitTypeToSmpleCmdType();
    static QMap<QString, QString>& prototypeToSmpleCmdType();

    // Modification.
    QStringList modifyRequiredFields() const;
    /// Sends the modify request for the jobs to modify: the fields whose
    /// values the user changed since the form opened.
    void modifyJob() const;
    void setModify(bool modify) { modify_ = modify; }
    bool modify() const { return modify_; }
    void setJobsToModify(const QStringList& ids) { jobsToModify_ = ids; }
    const QStringList& jobsToModify() const { return jobsToModify_; }
    /// Keeps only the basic-page arguments whose names are in the list;
    /// pages left empty go.
    void filterBasicPages(const QStringList& names);

signals:
    void commandLineChanged();
    /// The form has closed (hidden).
    void viewClosed();

public slots:
    void onViewDestroyed(QObject* object);

protected:
    void run__(const QVariant& selection) override;
    void updateEnabled_() override;

private:
    /// Runs a farm call on the pool and waits for it while the window goes
    /// on answering, the form (when shown) taking no input meanwhile: run
    /// on the GUI thread, a supervisor that took the request and did not
    /// answer held the whole window for the client's ten-minute time-out.
    void waitForFarm(const std::function<void()>& call) const;

    bool readFile();
    /// Tells the user (box parented to the form) and returns false.
    bool refuse(const QString& title, const QString& text) const;

    QMap<QString, PythonQtObjectPtr> callbacks_;
    PagedArgumentMap basicPages_;
    PagedArgumentMap ownPages_;
    PagedArgumentMap combinedPages_;
    PythonQtObjectPtr python_;
    PythonQtObjectPtr typeObject_;
    QMap<QString, QVariant> loadedJob_;
    /// Each field's value as it was before the first job was loaded.
    QList<QPair<std::shared_ptr<Argument>, QString>> valuesBeforeLoad_;
    QStringList jobsToModify_;
    QString prototype_ = QStringLiteral("cmdline");
    QString typeName_;
    QString threadControl_;
    QString commandTemplate_;
    QString submitType_;
    QPointer<ui::SubmissionView> view_;
    QStringList submittedIds_;
    bool rangeFlag_ = false;
    bool chunkFlag_ = false;
    bool padFlag_ = false;
    bool batchFlag_ = false;
    bool modify_ = false;
    bool fromLoadJob_ = false;
    bool clearCopied_ = true;
    bool processed_ = false;
    bool submittedOnce_ = false;
};

namespace util {

PythonQtObjectPtr getCallback(const QMap<QString, QVariant>& callbacks, const QString& name);
void mapArguments(PythonQtObjectPtr& typeObject, PagedArgumentMap& pages);
void loadDefaults(PagedArgumentMap& pages);
QString getStringFromPagedArgumentMap(const QString& page, const QString& name,
                                      const PagedArgumentMap& pages);
/// Sets the arguments whose keys the values map holds.
void doLoad(const QMap<QString, QVariant>& values,
            const QMap<QString, std::shared_ptr<plugin::Argument>>& arguments);
/// Opens the form of the job map's submission type, filled from it; the
/// plug-in, or null when no loaded plug-in takes the map.
std::shared_ptr<SubmissionPlugin> submitByJobMap(const QMap<QString, QVariant>& job);

}  // namespace util

/// The command-line submission modes (--submitJobtype, --submitDict,
/// --submitPkl, --submitJSON). Opens the form; when it closes, the program
/// ends with status 0 after a submission and 1 otherwise. A mode that
/// cannot open a form reports it and ends the program with status 1.
void submitByCommandArguments();
/// How the program ends in command-line mode (tests replace it; the
/// default tells the event loop and exits the process).
void setCommandLineExitHandler(const std::function<void(int)>& handler);

}  // namespace pack
}  // namespace plugin
