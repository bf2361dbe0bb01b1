#pragma once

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

private:
    qint32 jobId_;
};

}  // namespace model
