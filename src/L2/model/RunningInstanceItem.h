#pragma once

#include <QObject>
#include <memory>

#include "model/TreeRowItem.h"

namespace model {

// One row of the running-instance model: its values and the start of its
// job (the farm's seconds, 0 when not known), from which its run time
// ticks. The farm's duty record (job, instance and worker) is not kept: a
// busy farm's 90,000 of them with their workers' records were held while
// the rows showed, for the start time alone.
class RunningInstanceItem : public QObject, public TreeRowItem<RunningInstanceItem> {
    Q_OBJECT
public:
    RunningInstanceItem(const QList<QVariant>& values, qint64 jobStart,
                        const std::shared_ptr<RunningInstanceItem>& parent);
    ~RunningInstanceItem() override;

    qint64 jobStart() const { return jobStart_; }

signals:
    void updateRequired();

public Q_SLOTS:
    void update() { emit updateRequired(); }

private:
    qint64 jobStart_ = 0;
};

}  // namespace model
