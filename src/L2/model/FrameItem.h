#pragma once

#include <QDateTime>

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

    // The start of a work item that runs (started, not done): its elapsed
    // time runs on from there; invalid for any other.
    QDateTime runningSince() const { return runningSince_; }
    void setRunningSince(const QDateTime& start) { runningSince_ = start; }

private:
    QString imagePath_;
    QString name_;
    qint32 jobId_;
    QDateTime runningSince_;
};

}  // namespace model
