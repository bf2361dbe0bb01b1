#pragma once

#include <QObject>
#include <memory>

#include "model/TreeRowItem.h"

class VnDuty;

namespace model {

// One row of the running-instance model, with the farm's duty record (job,
// instance and worker of a running instance) that the query copied for it.
class RunningInstanceItem : public QObject, public TreeRowItem<RunningInstanceItem> {
    Q_OBJECT
public:
    // The duty is held as it is given (the query's own copy, which nothing
    // changes: a second copy per row doubled what every poll of a busy farm
    // made and dropped); an empty duty when none is given.
    RunningInstanceItem(const QList<QVariant>& values, std::shared_ptr<const VnDuty> duty,
                        const std::shared_ptr<RunningInstanceItem>& parent);
    ~RunningInstanceItem() override;

    const VnDuty* runningInstance() const { return duty_.get(); }
    // The job's start (farm seconds), 0 for a job that has none: the run
    // time counts from there.
    qint64 start() const { return start_; }
    void setStart(qint64 start) { start_ = start; }

signals:
    void updateRequired();

public Q_SLOTS:
    void update() { emit updateRequired(); }

private:
    std::shared_ptr<const VnDuty> duty_;
    qint64 start_ = 0;
};

}  // namespace model
