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
// item runs on each second from its start (see KeyedRowModel). A job's
// first kMostRows work items in agenda order get rows, no more: at a row
// of about a kilobyte, a job of a million items cost a gigabyte and froze
// the window for seconds each time it was chosen.
class FrameModel : public KeyedRowModel<FrameItem, QString> {
    Q_OBJECT
public:
    // Chosen so that a job of 10^6 items costs the pane tens of megabytes
    // and its fill, sort and first paint stay well inside half a second.
    static constexpr int kMostRows = 10000;

    explicit FrameModel(QObject* parent = nullptr);
    ~FrameModel() override;

    // The work items of the job shown, all of them, rows or not.
    int workItemCount() const { return workItems_; }
    // "Showing the first 10,000 of 1,000,000 work items" when the job has
    // more work items than rows; empty otherwise.
    QString shownNote() const;
    // The most rows of one job (kMostRows unless a test asks for fewer).
    int mostRows() const { return mostRows_; }
    void setMostRows(int rows);

    // Every output path of every row, in row order.
    QStringList framePaths() const;
    QStringList frameNames() const;

    void setupModelData(const std::shared_ptr<FrameItem>& root,
                        const std::shared_ptr<type::VornJob>& job) override;

signals:
    // The rows hold a newer record (rebuilt or in place): the note may
    // have changed.
    void rowsShown();

protected:
    void rowsReplaced() override;

private:
    int mostRows_ = kMostRows;
    int workItems_ = 0;
};

}  // namespace model
