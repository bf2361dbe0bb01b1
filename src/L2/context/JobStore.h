#pragma once
// The farm's jobs as the program holds them: one row per job keyed by its
// id (an int), with the job list's column values and the job's record
// (context/RowStore.h). GUI thread only.

#include <QList>
#include <memory>

#include "context/RowStore.h"

namespace type {
class VornJob;
}

namespace context {

class JobStore : public RowStore {
    Q_OBJECT
public:
    explicit JobStore(QObject* parent = nullptr);
    ~JobStore() override;

    /// The record of job `id`; null when the store holds no such job.
    std::shared_ptr<type::VornJob> job(int id) const;
    /// The records of the ids the store holds, in the order asked.
    QList<std::shared_ptr<type::VornJob>> jobs(const QList<int>& ids) const;
};

}  // namespace context
