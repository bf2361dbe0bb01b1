#pragma once

#include <QObject>
#include <memory>

#include "model/TreeRowItem.h"

class VnDuty;

namespace model {

// One row of the running-instance model, with its own copy of the farm's
// duty record (job, instance and worker of a running instance).
class RunningInstanceItem : public QObject, public TreeRowItem<RunningInstanceItem> {
    Q_OBJECT
public:
    // The duty is copied when given; an empty duty otherwise.
    RunningInstanceItem(const QList<QVariant>& values, const VnDuty* duty,
                        const std::shared_ptr<RunningInstanceItem>& parent);
    ~RunningInstanceItem() override;

    const VnDuty* runningInstance() const { return duty_.get(); }

signals:
    void updateRequired();

public Q_SLOTS:
    void update() { emit updateRequired(); }

private:
    std::shared_ptr<VnDuty> duty_;
};

}  // namespace model
