#pragma once
// The farm's jobs as the program holds them: one row per job keyed by its
// id (an int), with the job list's column values and the job's record
// (context/RowStore.h). GUI thread only.

#include <QList>
#include <QMap>
#include <QVariant>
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

    /// The job whose records are held whole from now on (-1: none). The
    /// change feed and the poll bring every changed job with its work
    /// items, instances, callbacks and packages; a list shows none of them,
    /// and held for every job that ever changed they grew the program by
    /// the farm's history. The store keeps them only for this job, the one
    /// the panes show and follow; any other job's record is held without
    /// them, as the list's own load brings it, and is read again in full
    /// when it is selected. Such a record shares the texts that did not
    /// change with the record it replaces: the feed decodes every text of
    /// a job anew, and each job it touched held its own copies of texts
    /// the list's records share.
    void holdWhole(int id) { wholeId_ = id; }
    int heldWhole() const { return wholeId_; }

    /// The seconds a job has left by the farm's count of its work items:
    /// those not done, shared among those running, each taking the job's
    /// average work-item time; 0 when none runs or no average is known.
    static double secondsLeft(const type::VornJob& job);
    /// Job `id`'s average work-item time, worked out from its whole record
    /// `record` (its completed work items' times): kept in the record the
    /// store holds (which `record` replaces unless it is older), and the
    /// job's ETA and Average cells written from it, so every list of the
    /// store shows them. Nothing for a job the store lacks.
    void setAverageTime(int id, double seconds,
                        const std::shared_ptr<type::VornJob>& record = nullptr);

protected:
    std::shared_ptr<type::VornElement> heldRecord(
        const QVariant& id, const std::shared_ptr<type::VornElement>& record,
        const std::shared_ptr<type::VornElement>& previous) const override;
    /// The job list's estimated time and average work-item time, which
    /// this side computes and the farm does not send: the average stays
    /// while it is known, and the estimate is worked out again from it and
    /// the newer record's counts while a work item runs (else it becomes
    /// "--": a finished or waiting job would keep the seconds left at its
    /// last look for good, and be grouped by them). The seconds computed at
    /// an earlier look, carried as they were, stood still while the job
    /// went on.
    bool carryOver(const type::VornItemData& held, const type::VornItemData& brought,
                   type::VornItemData& carried) const override;

private:
    /// The ETA and Average cells of a job, from its record (whose estimate
    /// it sets), into `values`.
    static void writeEstimates(type::VornJob& job, QMap<int, QVariant>& values);

    int wholeId_ = -1;
};

}  // namespace context
