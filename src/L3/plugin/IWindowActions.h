#pragma once
// What the program's own list actions and the scripting object do to the
// main window beyond reading its job and worker selections: filters,
// clipboard, the worker of an instance, and the selected frame and instance
// records. The main window implements it (the plug-in manager finds it on
// the window it is given, like ISelectionSource); tests give a small window
// of their own.
//
// GUI thread only. Records are handed out as copies, so nothing a caller
// keeps can be freed under it by a list refresh.
#include <QList>
#include <QString>
#include <QStringList>

#include "type/VornSubJob.h"
#include "type/VornWork.h"

namespace plugin {

class IWindowActions {
public:
    virtual ~IWindowActions();

    /// The selected job ids in decimal, joined by single spaces, become the
    /// clipboard text.
    virtual void copyJobIdsToClipboard() = 0;
    /// Sets the job list's filter text and brings the job list to the front.
    virtual void setJobFilter(const QString& text) = 0;
    /// Sets the worker list's filter text and brings the worker list to the front.
    virtual void setWorkerFilter(const QString& text) = 0;
    /// Selects, in the worker list, the worker of the single selected
    /// instance: of the running-instances panel when its tree has the
    /// keyboard focus, else of the instances tree.
    virtual void selectWorkerFromCurrentInstance() = 0;

    /// The "Host" column text of each selected row of the instances tree.
    virtual QStringList selectedInstanceHosts() const = 0;
    /// The instances selected in the instances tree, copies in row order.
    virtual QList<type::VornSubJob> selectedInstances() const = 0;
    /// The instances selected in the running-instances panel, copies in row order.
    virtual QList<type::VornSubJob> selectedRunningInstances() const = 0;
    /// The work items selected in the frame list, copies in row order.
    virtual QList<type::VornWork> selectedFrames() const = 0;

    /// Tells the user something the window must show without blocking (the
    /// error bar: message plus details behind a button); plug-in names in
    /// it are the plug-ins' own texts. Does nothing unless the window shows it.
    virtual void setErrorBarMessage(const QString& message, const QString& details);
};

}  // namespace plugin
