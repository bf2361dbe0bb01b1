#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

#include "model/FrameItem.h"
#include "model/FrameModel.h"
#include "model/InstanceItem.h"
#include "model/InstanceModel.h"
#include "model/RunningInstanceModel.h"
#include "model/VornItemModel.h"

namespace type {
class VornJob;
}

namespace model {

// The process-wide owner of the models of the selected job (frames and
// instances) and of the farm's running instances, the column catalogues of
// the job and worker lists, and the current job, frame and instance.
// Created on first use; GUI thread only.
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
    static void updateFrames();
    static void updateInstances(const std::shared_ptr<type::VornJob>& job);
    static void updateInstances();
    // Asks the farm again (in the background, joining a load on the way);
    // runningInstancesUpdated() follows once the answer is in.
    static void updateRunningInstances();

    static std::shared_ptr<type::VornJob>& currentJob();
    static void setCurrentJob(const std::shared_ptr<type::VornJob>& job);
    static std::shared_ptr<FrameItem>& currentFrame();
    static void setCurrentFrame(const std::shared_ptr<FrameItem>& frame);
    static std::shared_ptr<InstanceItem>& currentInstance();
    // Stores the instance and announces its id with instanceSelected.
    static void setCurrentInstance(const std::shared_ptr<InstanceItem>& instance);

signals:
    void jobSelected(std::shared_ptr<type::VornJob> job);
    void frameSelected(const model::FrameItem* frame);
    void instanceSelected(qint32 instanceId);
    void framesUpdated();
    void instancesUpdated();
    // A load of the running instances has ended (every load, whoever asked).
    void runningInstancesUpdated();

private:
    DataModelManager();

    QMap<QString, std::shared_ptr<VornItemModel>> models_;
    std::shared_ptr<FrameModel> frameModel_;
    std::shared_ptr<InstanceModel> instanceModel_;
    std::shared_ptr<RunningInstanceModel> runningInstanceModel_;
    std::shared_ptr<type::VornJob> currentJob_;
    std::shared_ptr<FrameItem> currentFrame_;
    std::shared_ptr<InstanceItem> currentInstance_;
};

}  // namespace model

Q_DECLARE_METATYPE(const model::FrameItem*)
