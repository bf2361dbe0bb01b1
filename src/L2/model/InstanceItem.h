#pragma once

#include <QDateTime>

#include "model/TreeRowItem.h"

namespace model {

// One row of the instance model: an instance (subjob) of the job.
class InstanceItem : public TreeRowItem<InstanceItem> {
public:
    InstanceItem(const QList<QVariant>& values, int jobId,
                 const std::shared_ptr<InstanceItem>& parent);

    int jobId() const { return jobId_; }
    // Column 1 (the instance id) as an integer.
    int id() const;

    // The start of an instance that runs (started, not done): its elapsed
    // time runs on from there; invalid for any other.
    QDateTime runningSince() const { return runningSince_; }
    void setRunningSince(const QDateTime& start) { runningSince_ = start; }

private:
    qint32 jobId_;
    QDateTime runningSince_;
};

}  // namespace model
