#pragma once
// What the plug-in system reads of the main window's lists: the selected
// jobs, workers, frames and instances, and the refresh of the frame and
// instance lists after a plug-in ran. The main window implements it (the
// plug-in manager finds it on the window it is given); tests give a small
// window of their own.
//
// GUI thread only. Every list is in the order the window shows the rows.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace plugin {

class ISelectionSource {
public:
    virtual ~ISelectionSource();

    /// The job records selected in the job list used last (group rows skipped).
    virtual QList<std::shared_ptr<type::VornJob>> selectedJobs() const = 0;
    /// The ids of selectedJobs(), in that order.
    virtual QList<int> selectedJobIds() const = 0;
    /// The worker records selected in the main worker list.
    virtual QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const = 0;
    /// Their names, in that order.
    virtual QStringList selectedWorkerNames() const = 0;
    /// One "<job id>:<frame order>" per selected frame row.
    virtual QStringList selectedFrameIds() const = 0;
    /// The Status column's display text of each selected frame row.
    virtual QStringList selectedFrameStatusTexts() const = 0;
    /// One "<job id>:<instance id>" per selected row of the instances tree
    /// (running false) or of the running-instances list (running true).
    virtual QStringList selectedInstanceIds(bool running) const = 0;
    /// The Status column's display text of each selected instance row.
    virtual QStringList selectedInstanceStatusTexts() const = 0;

    /// Rebuilds the frame list of the current job (a plug-in asked for it).
    virtual void refreshFrames() = 0;
    /// Rebuilds the instance list of the current job.
    virtual void refreshInstances() = 0;
};

}  // namespace plugin
