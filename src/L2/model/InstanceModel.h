#pragma once

#include <QString>
#include <QVector>
#include <memory>

#include "farm/ListColumns.h"
#include "model/InstanceItem.h"
#include "model/KeyedRowModel.h"

namespace model {

// The instance list's columns by name, in header order (the saved header
// states keep these numbers).
struct InstanceColumn {
    enum : int { kJob, kId, kStatus, kHost, kSlots, kStarted, kElapsed, kCompleted, kCount };
};

// The instance list's table: titles, sort rules, the columns the filter
// box searches, the job, key and status columns.
const ::util::ListColumns& instanceColumns();

namespace util {
// The value of a one-pair allocation text ("host.processors=4" gives "4");
// empty without exactly one "=".
QString getAllocationValue(const QString& allocation);
}  // namespace util

// The instances (subjobs) of one job, one row each: job, id, status, host,
// slots allocated, started, elapsed and completed.
// Registered by job id and instance id. The elapsed time of a running
// instance runs on each second from its start (see KeyedRowModel).
class InstanceModel : public KeyedRowModel<InstanceItem, int> {
    Q_OBJECT
public:
    explicit InstanceModel(QObject* parent = nullptr);
    ~InstanceModel() override;

    void setupModelData(const std::shared_ptr<InstanceItem>& root,
                        const std::shared_ptr<type::VornJob>& job) override;
};

}  // namespace model
