/*
 * Keeps the frame, instance and running-instance models, the column catalogues and the current
 * selection behind static functions that work on one shared manager. While a context is attached,
 * selection reads and writes go to it, and its change signals come back as the manager's own;
 * otherwise the manager's own fields hold the selection. Reloads for a job announce themselves as
 * soon as the model's update call returns. A reload of the running instances is instead announced
 * from the model's loaded signal, with two flags tracking the request and its announcement.
 */
#include "model/DataModelManager.h"

#include "config/Constants.h"
#include "context/FarmContext.h"
#include "exception/Assert.h"
#include "farm/JobColumns.h"
#include "farm/WorkerColumns.h"
#include "type/VornJob.h"

namespace model {

DataModelManager::DataModelManager()
    : frameModel_(std::make_shared<FrameModel>()),
      instanceModel_(std::make_shared<InstanceModel>()),
      runningInstanceModel_(std::make_shared<RunningInstanceModel>()) {
    // Column catalogues of the job and worker lists: their tables' titles,
    // no rows. The registry's shared pointers own them; they are not Qt
    // children, so nothing deletes them twice.
    models_.insert(config::constants::modelJob,
                   std::make_shared<VornItemModel>(::util::jobColumns().titles()));
    models_.insert(config::constants::modelWorker,
                   std::make_shared<VornItemModel>(::util::workerColumns().titles()));
    // A load that updateRunningInstances() asked for is announced when it
    // ends, as the instance reloads are.
    connect(runningInstanceModel_.get(), &RunningInstanceModel::loaded, this, [this](bool) {
        // Loads nobody requested through updateRunningInstances() end here without an
        // announcement.
        if (!runningLoadAsked_) {
            return;
        }
        // Cleared before the signal goes out, so a slot that calls updateRunningInstances() again
        // keeps its new request; clearing it afterwards would drop that one.
        runningLoadAsked_ = false;
        // Raised only around the emit: a directly connected slot reads true, a queued one runs
        // later and reads false.
        announcingRunningLoad_ = true;
        emit instancesUpdated();
        announcingRunningLoad_ = false;
    });
}

DataModelManager::~DataModelManager() = default;

// The constructor is private, so the pointer is built with new; std::make_shared could not reach
// it.
std::shared_ptr<DataModelManager> DataModelManager::me() {
    // Thread-safe first use; lives until exit.
    static const std::shared_ptr<DataModelManager> manager(new DataModelManager());
    return manager;
}

// The static shared pointer in me() keeps ownership, so callers must not delete the result.
QObject* DataModelManager::get() {
    return me().get();
}

// Returns the registry's own slot, so assigning through the reference replaces the model for later
// callers. The name must be one the constructor inserted.
std::shared_ptr<VornItemModel>& DataModelManager::model(const QString& name) {
    auto& models = me()->models_;
    const auto found = models.find(name);
    VN_ASSERT(found != models.end(), QStringLiteral("No such model %1").arg(name));
    return found.value();
}

std::shared_ptr<FrameModel> DataModelManager::frameModel() {
    return me()->frameModel_;
}

std::shared_ptr<InstanceModel> DataModelManager::instanceModel() {
    return me()->instanceModel_;
}

std::shared_ptr<RunningInstanceModel> DataModelManager::runningInstanceModel() {
    return me()->runningInstanceModel_;
}

void DataModelManager::updateFrames(const std::shared_ptr<type::VornJob>& job) {
    // A null job leaves the rows as they are and sends no signal; clearJobModels() is the way to
    // empty them.
    if (!job) {
        return;
    }
    me()->frameModel_->update(job);
    emit me()->framesUpdated();
}

void DataModelManager::updateInstances(const std::shared_ptr<type::VornJob>& job) {
    if (!job) {
        return;
    }
    me()->instanceModel_->update(job);
    emit me()->instancesUpdated();
}

void DataModelManager::updateRunningInstances() {
    const auto manager = me();
    // Set before update(), so that even a load ending inside that call is announced. Three calls
    // before loaded arrives still give one instancesUpdated().
    manager->runningLoadAsked_ = true;
    manager->runningInstanceModel_->update();
}

bool DataModelManager::announcesRunningInstances() {
    return me()->announcingRunningLoad_;
}

// Hands null straight to the models, since updateFrames() and updateInstances() return early on
// it. Neither updated signal is sent from here.
void DataModelManager::clearJobModels() {
    me()->frameModel_->update(nullptr);
    me()->instanceModel_->update(nullptr);
}

void DataModelManager::updateFrames() {
    updateFrames(currentJob());
}

void DataModelManager::updateInstances() {
    updateInstances(currentJob());
}

void DataModelManager::attachContext(context::FarmContext* context) {
    const auto manager = me();
    // The old links go first; attaching the same context twice would otherwise announce each
    // change twice.
    for (const QMetaObject::Connection& connection : manager->contextConnections_) {
        QObject::disconnect(connection);
    }
    manager->contextConnections_.clear();
    // A QPointer, so it turns null when the context is destroyed and the selection functions fall
    // back to the manager's own fields.
    manager->context_ = context;
    if (context == nullptr) {
        return;
    }
    DataModelManager* self = manager.get();
    // Signals are connected to signals here, so a change in the context is passed on without a
    // slot in between.
    manager->contextConnections_ << connect(context, &context::FarmContext::currentJobChanged, self,
                                            &DataModelManager::jobSelected)
                                 << connect(context, &context::FarmContext::currentFrameChanged,
                                            self, &DataModelManager::frameSelected)
                                 << connect(context, &context::FarmContext::currentInstanceChanged,
                                            self, &DataModelManager::instanceSelected);
}

std::shared_ptr<type::VornJob> DataModelManager::currentJob() {
    const auto manager = me();
    // The two selections are never copied into each other: after a detach, the job last stored in
    // the manager itself shows again.
    return manager->context_ ? manager->context_->currentJob() : manager->currentJob_;
}

std::shared_ptr<FrameItem> DataModelManager::currentFrame() {
    const auto manager = me();
    return manager->context_ ? manager->context_->currentFrame() : manager->currentFrame_;
}

std::shared_ptr<InstanceItem> DataModelManager::currentInstance() {
    const auto manager = me();
    return manager->context_ ? manager->context_->currentInstance() : manager->currentInstance_;
}

void DataModelManager::setCurrentJob(const std::shared_ptr<type::VornJob>& job) {
    const auto manager = me();
    if (manager->context_) {
        manager->context_->setCurrentJob(job);  // announced through the connection
        return;
    }
    VN_ASSERT(job != nullptr, QStringLiteral("Trying to set an invalid job item"));
    // Stored before the signal, so a slot that asks currentJob() already gets the new job.
    manager->currentJob_ = job;
    emit manager->jobSelected(manager->currentJob_);
}

void DataModelManager::setCurrentFrame(const std::shared_ptr<FrameItem>& frame) {
    const auto manager = me();
    if (manager->context_) {
        manager->context_->setCurrentFrame(frame);
        return;
    }
    VN_ASSERT(frame != nullptr, QStringLiteral("Trying to set an invalid frame item"));
    manager->currentFrame_ = frame;
    // The signal carries a bare pointer; currentFrame_ holds the frame alive behind it.
    emit manager->frameSelected(manager->currentFrame_.get());
}

void DataModelManager::setCurrentInstance(const std::shared_ptr<InstanceItem>& instance) {
    const auto manager = me();
    if (manager->context_) {
        manager->context_->setCurrentInstance(instance);
        return;
    }
    VN_ASSERT(instance != nullptr, QStringLiteral("Trying to set an invalid instance item"));
    // Stored without a signal: instanceSelected is sent only through the connection to an attached
    // context.
    manager->currentInstance_ = instance;
}

}  // namespace model
