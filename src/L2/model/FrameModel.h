#pragma once

#include <QStringList>
#include <memory>

#include "farm/ListColumns.h"
#include "model/FrameItem.h"
#include "model/KeyedRowModel.h"

namespace model {

// The frame list's columns by name, in header order (the saved header
// states keep these numbers).
struct FrameColumn {
    enum : int {
        kImage,
        kJob,
        kOrder,
        kName,
        kStatus,
        kStarted,
        kElapsed,
        kCompleted,
        kInstance,
        kHost,
        kCount
    };
};

// The frame list's table: titles (the first one empty: the thumbnail),
// sort rules, the columns the filter box searches, the job, key and status
// columns.
const ::util::ListColumns& frameColumns();

// The work items (frames) of one job, one row each: first output path, job,
// order, name, status, started, elapsed, completed, instance and host.
// Registered by job id and order text. The elapsed time of a running work
// item runs on each second from its start (see KeyedRowModel).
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
