#pragma once

#include <QString>
#include <memory>

#include "model/InstanceItem.h"
#include "model/KeyedRowModel.h"

namespace model {

namespace util {
// The value of a one-pair allocation text ("host.processors=4" gives "4");
// empty without exactly one "=".
QString getAllocationValue(const QString& allocation);
}  // namespace util

// The instances (subjobs) of one job, one row each: job, id, status, host,
// slots allocated, started, elapsed and completed.
// Registered by job id (column 0) and instance id (column 1).
class InstanceModel : public KeyedRowModel<InstanceItem, int> {
    Q_OBJECT
public:
    explicit InstanceModel(QObject* parent = nullptr);
    ~InstanceModel() override;

    void setupModelData(const std::shared_ptr<InstanceItem>& root,
                        const std::shared_ptr<type::VornJob>& job) override;
};

}  // namespace model
