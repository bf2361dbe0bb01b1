#pragma once
// Shared pieces of the plug-in tests: a main window with selections the
// test sets, the embedded interpreter with the farm's Python files, plug-in
// files written into a private folder, and a log recorder.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "RecordingLogger.h"
#include "TempFolder.h"
#include "bridge/ISelectionSource.h"
#include "plugin/IWindowActions.h"
#include "python/PythonQtObjectPtr.h"

namespace plugintest {

/// A main window whose selections are whatever the test puts in.
class FakeWindow : public QMainWindow,
                   public plugin::ISelectionSource,
                   public plugin::IWindowActions {
    Q_OBJECT
public:
    QList<std::shared_ptr<type::VornJob>> jobs;
    QList<std::shared_ptr<type::VornWorker>> workers;
    QStringList frameIds;
    QStringList frameStatuses;
    QStringList instanceIds;
    QStringList runningInstanceIds;
    QStringList instanceStatuses;
    int frameRefreshes = 0;
    int instanceRefreshes = 0;

    /// Selects jobs given as (id, status, user).
    void selectJob(int id, const QString& status, const QString& user);
    void selectWorker(const QString& name, const QString& state);

    QList<std::shared_ptr<type::VornJob>> selectedJobs() const override { return jobs; }
    QList<int> selectedJobIds() const override;
    QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const override { return workers; }
    QStringList selectedWorkerNames() const override;
    QStringList selectedFrameIds() const override { return frameIds; }
    QStringList selectedFrameStatusTexts() const override { return frameStatuses; }
    QStringList selectedInstanceIds(bool running) const override {
        return running ? runningInstanceIds : instanceIds;
    }
    QStringList selectedInstanceStatusTexts() const override { return instanceStatuses; }
    void refreshFrames() override { ++frameRefreshes; }
    void refreshInstances() override { ++instanceRefreshes; }

    // What the window's own actions did, and the records they read.
    QStringList jobFilters;
    QStringList workerFilters;
    int clipboardCopies = 0;
    int workerSelections = 0;
    QStringList instanceHosts;
    QList<type::VornSubJob> instances;
    QList<type::VornSubJob> runningInstances;
    QList<type::VornWork> frames;
    void copyJobIdsToClipboard() override { ++clipboardCopies; }
    void setJobFilter(const QString& text) override { jobFilters << text; }
    void setWorkerFilter(const QString& text) override { workerFilters << text; }
    void selectWorkerFromCurrentInstance() override { ++workerSelections; }
    QStringList selectedInstanceHosts() const override { return instanceHosts; }
    QList<type::VornSubJob> selectedInstances() const override { return instances; }
    QList<type::VornSubJob> selectedRunningInstances() const override { return runningInstances; }
    QList<type::VornWork> selectedFrames() const override { return frames; }
    /// What the window's error bar was told, in order.
    QStringList errorBarMessages;
    void setErrorBarMessage(const QString& message, const QString&) override {
        errorBarMessages << message;
    }

signals:
    void jobSelectionChanged(std::shared_ptr<type::VornJob> job);
    void endSettings();
    void farmRefreshed();
};

/// The interpreter, started once per binary with the farm's Python files
/// (vn, vnUtils, the VnUI wrappers) in the main context, and a settings
/// file of the binary's own.
void ensurePython();
PythonQtObjectPtr mainContext();
/// Runs statements in the main context; a Python error fails the test.
void runPython(const QString& script);

/// The recorder of one log level (registered once per binary).
vntest::RecordingLogger& logOf(const QString& level);

/// A fresh registry, context table and users cache, an empty plug-in
/// folder, the interpreter ready, central preferences off.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Writes a plug-in file below the folder; returns its path.
    QString writePlugin(const QString& relative, const QString& code);
    QString folder() const { return QString::fromStdString(dir_.path()); }

    vntest::TempFolder dir_{"plugins"};
    std::unique_ptr<FakeWindow> window_;
};

/// Replaces the main context's `vn` by a farm in memory (jobinfo, hostinfo
/// and getusers answer from it and record their calls in vn.calls) until
/// the test ends; vn.users is the users table.
void useFakeFarm();

/// A plug-in class text with the given attribute lines and a run() that
/// records its arguments in vornui_test_runs.
QString menuPluginCode(const QStringList& attributes, const QString& extra = QString());

}  // namespace plugintest
