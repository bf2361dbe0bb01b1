#pragma once

#include "model/TreeRowItem.h"

namespace model {

// One row of the frame model: a work item of the job, with its output
// paths (joined by ",") and name.
class FrameItem : public TreeRowItem<FrameItem> {
public:
    FrameItem(const QList<QVariant>& values, const QString& name, const QString& imagePath,
              int jobId, const std::shared_ptr<FrameItem>& parent);

    const QString& name() const { return name_; }
    const QString& imagePath() const { return imagePath_; }
    int jobId() const { return jobId_; }

private:
    QString imagePath_;
    QString name_;
    qint32 jobId_;
};

}  // namespace model
