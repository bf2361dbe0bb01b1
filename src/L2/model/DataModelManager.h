#pragma once

#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "model/FrameItem.h"
#include "model/FrameModel.h"
#include "model/InstanceItem.h"
#include "model/InstanceModel.h"
#include "model/RunningInstanceModel.h"
#include "model/VornItemModel.h"

namespace context {
class FarmContext;
}
namespace type {
class VornJob;
}

namespace model {

// The process-wide owner of the models of the selected job (frames and
// instances) and of the farm's running instances, and the column catalogues
// of the job and worker lists. Created on first use; GUI thread only.
//
// Which job, frame and instance are current is the farm context's
// (context/FarmContext.h): the window attaches its context, and the
// selection operations here read and set that context's selection and
// announce its changes under their own names, for plug-ins and scripts that
// reach the selection through the manager. Without an attached context (no
// window) the manager keeps a selection of its own.
class DataModelManager : public QObject {
    Q_OBJECT
public:
    ~DataModelManager() override;

    static std::shared_ptr<DataModelManager> me();
    static QObject* get();

    // The catalogue model of the name ("JobModel", "WorkerModel").
    static std::shared_ptr<VornItemModel>& model(const QString& name);
    static std::shared_ptr<FrameModel> frameModel();
    static std::shared_ptr<InstanceModel> instanceModel();
    static std::shared_ptr<RunningInstanceModel> runningInstanceModel();

    // Reload the frames or instances from the job (nothing for a null job),
    // then announce it.
    static void updateFrames(const std::shared_ptr<type::VornJob>& job);
    static void updateInstances(const std::shared_ptr<type::VornJob>& job);
    // The same for the current job.
    static void updateFrames();
    static void updateInstances();
    // Asks the farm again (in the background, joining a load on the way);
    // instancesUpdated() follows once the answer is in.
    static void updateRunningInstances();
    // True while instancesUpdated() announces such a load of the running
    // instances (not a reload of the selected job's instances).
    static bool announcesRunningInstances();

    // Empties the frame and instance models: the window whose job they
    // showed goes, and the next window of the process starts with empty
    // lists.
    static void clearJobModels();

    // The context whose selection the operations below stand for (the
    // window's); null detaches. The manager follows it until it goes.
    static void attachContext(context::FarmContext* context);
    // The current job, frame and instance (null until chosen).
    static std::shared_ptr<type::VornJob> currentJob();
    static std::shared_ptr<FrameItem> currentFrame();
    static std::shared_ptr<InstanceItem> currentInstance();
    // Each stores a non-null choice (a null one is an assertion failure);
    // the job and the frame are announced (jobSelected, frameSelected), as
    // is an instance chosen in an attached context (instanceSelected).
    static void setCurrentJob(const std::shared_ptr<type::VornJob>& job);
    static void setCurrentFrame(const std::shared_ptr<FrameItem>& frame);
    static void setCurrentInstance(const std::shared_ptr<InstanceItem>& instance);

signals:
    // The current job changed; null when the farm no longer has the one
    // shown and no other is chosen.
    void jobSelected(std::shared_ptr<type::VornJob> job);
    void frameSelected(const model::FrameItem* frame);
    void instanceSelected(qint32 instanceId);
    void framesUpdated();
    void instancesUpdated();

private:
    DataModelManager();

    QMap<QString, std::shared_ptr<VornItemModel>> models_;
    std::shared_ptr<FrameModel> frameModel_;
    std::shared_ptr<InstanceModel> instanceModel_;
    std::shared_ptr<RunningInstanceModel> runningInstanceModel_;
    QPointer<context::FarmContext> context_;
    // updateRunningInstances() asked for a load not yet announced; the
    // announcement of one is under way.
    bool runningLoadAsked_ = false;
    bool announcingRunningLoad_ = false;
    QList<QMetaObject::Connection> contextConnections_;
    // The selection while no context is attached.
    std::shared_ptr<type::VornJob> currentJob_;
    std::shared_ptr<FrameItem> currentFrame_;
    std::shared_ptr<InstanceItem> currentInstance_;
};

}  // namespace model

Q_DECLARE_METATYPE(const model::FrameItem*)
