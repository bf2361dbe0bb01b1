#pragma once
// What the panes show of the selected job follows the farm as the job lists
// do: when a list takes in a newer record of the shown job (a full reload,
// the poll's changed jobs, a pushed change, so also what an order of the
// user changed), the panes are given that record, without the user
// selecting the job again. Otherwise they kept the job as it was when it
// was picked: an interrupted job's old start times, a modified job's old
// properties.
//
// A burst of changes is shown once: the newest record waits a moment
// (`delayMs`) and two showings are at least `minIntervalMs` apart. A record
// that came without the job's work items and instances (the list's own
// fields only) gets them read again from the farm on a pool thread first,
// at most one read at a time; a read that fails keeps those of the record
// shown. The read answer of a job that is no longer shown is dropped.
//
//   follower_ = new SelectedJobFollower(
//       this, [this] { return currentJob; }, [this](const auto& job) { followJob(job); },
//       [this](const QVariant& id) { return context_->jobs()->row(id); });
//   connect(dock, &CustomModelViewDock::rowsApplied, follower_,
//           &SelectedJobFollower::rowsApplied);
//
// GUI thread only.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "type/VornItemData.h"
#include "type/VornJob.h"

namespace ui {

class SelectedJobFollower : public QObject {
    Q_OBJECT
public:
    using Shown = std::function<std::shared_ptr<type::VornJob>()>;
    using Show = std::function<void(const std::shared_ptr<type::VornJob>&)>;
    /// Reads a job's work items, instances, callbacks and packages (pool
    /// thread); null when the farm did not answer.
    using ReRead = std::function<std::shared_ptr<type::VornJob>(int id)>;
    /// The lists' row of a job (the job store's), null when they hold none.
    using RowOf = std::function<const type::VornItemData*(const QVariant& id)>;

    SelectedJobFollower(QObject* parent, Shown shown, Show show, RowOf rowOf);

    /// Replaces the farm read (tests).
    void setReRead(ReRead reRead) { reRead_ = std::move(reRead); }
    /// The pause before a showing and the least time between two, for
    /// followers made from now on (tests shorten them).
    static void setTiming(int delayMs, int minIntervalMs);
    /// Whether the record carries the job's work items or instances.
    static bool carriesCollections(const type::VornJob& job);
    /// Nothing waits to be shown and no re-read is under way.
    bool idle() const { return !newest_ && !reading_ && !timer_.isActive(); }

public slots:
    /// Ids of the rows a list has just taken in; when the shown job's is
    /// one, its row's newer record is kept.
    void rowsApplied(const QVector<QVariant>& ids);

signals:
    /// The panes were given a newer record of the job.
    void followed(int jobId);

private:
    void schedule();
    void run();
    void showRecord(const std::shared_ptr<type::VornJob>& job);
    void keepCollections(const std::shared_ptr<type::VornJob>& fetched,
                         const std::shared_ptr<type::VornJob>& job) const;

    Shown shown_;
    Show show_;
    RowOf rowOf_;
    ReRead reRead_;
    int delayMs_;
    int minIntervalMs_;
    std::shared_ptr<type::VornJob> newest_;
    QTimer timer_;
    QElapsedTimer sinceShown_;
    bool reading_ = false;
};

}  // namespace ui
