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
// instances) and of the farm's running instances, and the column catalogues
// of the job and worker lists. (Which job, frame and instance are current is
// the farm context's: context/FarmContext.h.) Created on first use; GUI
// thread only.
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
    // Asks the farm again (in the background, joining a load on the way);
    // runningInstancesUpdated() follows once the answer is in.
    static void updateRunningInstances();

    // Empties the frame and instance models: the window whose job they
    // showed goes, and the next window of the process starts with empty
    // lists.
    static void clearJobModels();

signals:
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
};

}  // namespace model

Q_DECLARE_METATYPE(const model::FrameItem*)
