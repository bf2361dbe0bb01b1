// The window's job and worker field filter proxies: they only hold the
// search text that jobsSearchChange and workersSearchChange set (the list
// docks filter through their own models). The frames and instances proxies
// are the frame panes' (ui/panes/FramePanes.h).
#include "farm/JobColumns.h"
#include "farm/WorkerColumns.h"
#include "model/JobFieldFilterProxyModel.h"
#include "model/WorkerFieldFilterProxyModel.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/lists/CustomModelViewDock.h"

namespace ui {

void VornUIMainWindow::makeFilterProxies() {
    // The window's job search looks at every job column, its worker search
    // at every worker column but Running Jobs.
    QList<int> jobColumns;
    for (int c = 0; c < ::util::JobColumn::kCount; ++c) {
        jobColumns << c;
    }
    QList<int> workerColumns;
    for (int c = 0; c < ::util::WorkerColumn::kCount; ++c) {
        if (c != ::util::WorkerColumn::kRunningJobs) {
            workerColumns << c;
        }
    }
    jobFilterProxy_ = new model::JobFieldFilterProxyModel(jobColumns, this);
    jobFilterProxy_->setObjectName(QStringLiteral("jobFilterProxy"));
    workerFilterProxy_ = new model::WorkerFieldFilterProxyModel(workerColumns, this);
    workerFilterProxy_->setObjectName(QStringLiteral("workerFilterProxy"));
}

void VornUIMainWindow::deleteFilterProxies() {
    delete jobFilterProxy_;
    jobFilterProxy_ = nullptr;
    delete workerFilterProxy_;
    workerFilterProxy_ = nullptr;
}

void VornUIMainWindow::jobsSearchChange(QString text) {
    jobFilterProxy_->setFilterRegExp(widget::CustomModelViewDock::normaliseFilterText(text));
}

void VornUIMainWindow::workersSearchChange(QString text) {
    workerFilterProxy_->setFilterRegExp(text);
}

}  // namespace ui
