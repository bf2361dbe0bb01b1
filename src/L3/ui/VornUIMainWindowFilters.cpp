// The window's four field filter proxies: the job and worker proxies only
// hold the search text that jobsSearchChange and workersSearchChange set (the
// list docks filter through their own models); the frames and instances
// proxies sort and filter the rows of the frame and instance models for the
// frames and instances trees.
#include "model/CustomFieldFilterProxyModel.h"
#include "model/JobFieldFilterProxyModel.h"
#include "model/WorkerFieldFilterProxyModel.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/CustomModelViewDock.h"

namespace ui {

void VornUIMainWindow::makeFilterProxies() {
    jobFilterProxy_ =
        new model::JobFieldFilterProxyModel({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, this);
    jobFilterProxy_->setObjectName(QStringLiteral("jobFilterProxy"));
    // Column 8 of the worker list is not searched.
    workerFilterProxy_ =
        new model::WorkerFieldFilterProxyModel({0, 1, 2, 3, 4, 5, 6, 7, 9, 10}, this);
    workerFilterProxy_->setObjectName(QStringLiteral("workerFilterProxy"));
    framesFilterProxy_ = new model::CustomFieldFilterProxyModel({2, 3, 7, 8}, this);
    framesFilterProxy_->setObjectName(QStringLiteral("framesFilterProxy"));
    instancesFilterProxy_ = new model::CustomFieldFilterProxyModel({0, 1, 2}, this);
    instancesFilterProxy_->setObjectName(QStringLiteral("instancesFilterProxy"));
}

void VornUIMainWindow::deleteFilterProxies() {
    delete jobFilterProxy_;
    jobFilterProxy_ = nullptr;
    delete workerFilterProxy_;
    workerFilterProxy_ = nullptr;
    delete framesFilterProxy_;
    framesFilterProxy_ = nullptr;
    delete instancesFilterProxy_;
    instancesFilterProxy_ = nullptr;
}

void VornUIMainWindow::jobsSearchChange(QString text) {
    jobFilterProxy_->setFilterRegExp(widget::CustomModelViewDock::normaliseFilterText(text));
}

void VornUIMainWindow::workersSearchChange(QString text) {
    workerFilterProxy_->setFilterRegExp(text);
}

}  // namespace ui
