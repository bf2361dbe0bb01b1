#pragma once

#include <QStringList>
#include <memory>

#include "model/FrameItem.h"
#include "model/KeyedRowModel.h"

namespace model {

// The work items (frames) of one job, one row each: first output path, job,
// order, name, status, started, elapsed, completed, instance and host.
// Registered by job id (column 1) and order text (column 2).
class FrameModel : public KeyedRowModel<FrameItem, QString> {
    Q_OBJECT
public:
    explicit FrameModel(QObject* parent = nullptr);
    ~FrameModel() override;

    // Every output path of every row, in row order.
    QStringList framePaths() const;
    QStringList frameNames() const;

    void setupModelData(const std::shared_ptr<FrameItem>& root,
                        const std::shared_ptr<type::VornJob>& job) override;
};

}  // namespace model
