#pragma once
// The Python class "VornUI" (PythonQt.zav): its constructor, destructor and
// methods, each forwarding to plugin::integration::VornUI. Selections come
// as lists of record copies that Python owns. GUI thread only.
#include <QObject>
#include <QString>
#include <QVariant>

#include "plugin/integration/VornUI.h"

namespace plugin {
namespace integration {

class VornUIDecorators : public QObject {
    Q_OBJECT
public slots:
    /// A new object; Python owns it.
    plugin::integration::VornUI* new_VornUI();
    /// Frees an object Python owned; null is ignored.
    void delete_VornUI(plugin::integration::VornUI* object);
    /// Flushes the process's standard output.
    void flushOutput(plugin::integration::VornUI* object);
    /// Copies of the jobs selected in the job list (VornJob).
    QVariantList selectedJobs(plugin::integration::VornUI* object);
    /// Copies of the work items selected in the frame list (VornWork).
    QVariantList selectedFrames(plugin::integration::VornUI* object);
    /// Copies of the instances selected in the instance list (VornSubJob).
    QVariantList selectedInstances(plugin::integration::VornUI* object);
    /// Copies of the instances selected in the running-instances panel (VornSubJob).
    QVariantList selectedRunningInstances(plugin::integration::VornUI* object);
    /// Copies of the workers selected in the worker list (VornWorker).
    QVariantList selectedWorkers(plugin::integration::VornUI* object);
    /// Opens the submission form filled from the existing job.
    void openSubmit(plugin::integration::VornUI* object, int jobId);
    /// Writes a plug-in message to the log.
    void log(plugin::integration::VornUI* object, const QString& message);
    /// Applies the path remapping of the settings.
    QString mapOutputPath(plugin::integration::VornUI* object, const QString& outputPath);
    /// Every setting by area and key.
    QVariantMap config(plugin::integration::VornUI* object);
    /// The status colours of the current theme.
    QVariantMap theme(plugin::integration::VornUI* object);
    /// One pipeline variable's value, or None.
    QVariant pipelineVariable(plugin::integration::VornUI* object, const QString& variableName);
};

}  // namespace integration
}  // namespace plugin
