#pragma once
// The program as Python plug-ins see it (PythonQt.zav.VornUI): the main
// window's selections, the program's log, the output-path remapping, the
// submission form of an existing job, the pipeline variables, every
// setting and the status colours of the current theme. The object has no
// state; every instance answers alike. Python reaches it through
// VornUIDecorators. GUI thread only, like Python's callers.
//
// Selections are copies of the window's records, owned by Python: a list
// refreshed while a script runs never leaves Python with a freed record.
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace preference {
class Preference;
}

namespace plugin {
namespace integration {

class VornUI : public QObject {
public:
    /// The pipeline variables by name; an entry may hold no preference.
    using PipelineVariables = QMap<QString, std::shared_ptr<preference::Preference>>;

    VornUI() : QObject(nullptr) {}

    /// Flushes the process's standard output stream.
    void flushOutput() const;
    /// Copies of the selected job records (VornJob), in the list's order;
    /// empty before the main window exists.
    QVariantList selectedJobs() const;
    /// Copies of the selected work items (VornWork) of the frame list.
    QVariantList selectedFrames() const;
    /// Copies of the selected instances (VornSubJob) of the instances tree.
    QVariantList selectedInstances() const;
    /// Copies of the selected instances of the running-instances panel.
    QVariantList selectedRunningInstances() const;
    /// Copies of the selected worker records (VornWorker).
    QVariantList selectedWorkers() const;
    /// Opens the submission form filled from an existing job, or tells the
    /// user why it cannot be resubmitted.
    void openSubmit(int jobId) const;
    /// Writes a plug-in message to the log (level PLUGIN) and Qt's debug output.
    void log(const QString& message) const;
    /// The path rewritten by the remapping rows of the settings (on Windows
    /// with backslashes).
    QString mapOutputPath(const QString& outputPath) const;
    /// Every setting's current value by area and key.
    QVariantMap config() const;
    /// The current theme's job status colours, each made fully saturated.
    QVariantMap theme() const;
    /// One pipeline variable's value; invalid (Python None) when it has no
    /// preference, and also, after one warning, when the name is unknown.
    QVariant pipelineVariable(const QString& variableName) const;

    /// Where the pipeline variables come from (the central preference
    /// store, installed at start-up); none until set: no variables.
    static void setPipelineVariableSource(std::function<PipelineVariables()> source);
};

}  // namespace integration
}  // namespace plugin
