#pragma once

#include <QAbstractItemModel>
#include <QMap>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

#include "logging/RepeatedFailureLog.h"
#include "model/ElapsedTicker.h"
#include "model/RunningInstanceItem.h"
#include "model/VornModel.h"

class VnHost;
class VnString;

namespace model {

// The instances running anywhere on the farm, one row per duty: job id,
// instance id, worker, slots requested and allocated, run time, the job's
// user and name and its number of work items.
//
// Each load asks the supervisor on a pool thread; the rows are replaced
// (model reset) on the GUI thread when the answer is there, and loaded()
// follows. A load asked for while one is on the way joins that one: at most
// one query is in flight, and the end of a load never starts another. A
// failed query empties the model and is logged (a run of failures once, then
// counted). Instances not yet started (pending) are not running and get no
// row. The run time of each row runs on each second from the job's start
// while a view shows the model (the ticker), between loads: each beat tells
// the rows on the screen, and any other row is counted up to the beat when
// it is read. GUI thread only.
class RunningInstanceModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // One row as read from the farm: its values and its duty.
    struct Row {
        QList<QVariant> values;
        std::shared_ptr<const VnDuty> duty;
        // The job's start (farm seconds), 0 without one.
        qint64 start = 0;
    };

    // Starts the first load.
    explicit RunningInstanceModel(QObject* parent = nullptr);
    ~RunningInstanceModel() override;

    // Starts a load, or joins the one on the way.
    void update();
    // Whether a load is on the way.
    bool loading() const { return loading_; }
    // The rows of the farm's duties, read on the calling thread; false when
    // the query failed.
    static bool queryRows(std::vector<Row>* rows);
    // Replaces the rows by the given ones (a reset) and registers them.
    void setupModelData(const std::shared_ptr<RunningInstanceItem>& root,
                        const std::vector<Row>& rows);

    // The worker's state name; for an active worker "locked" when the second
    // count is "0", else "idle" when the first is "0", else "running".
    VnString getRunningInstanceState(const QStringList& counts, const VnHost* host) const;
    // Keeps the status filter (it never hides rows) and tells whether it
    // differs from the reference statuses: with none, never.
    bool applyStatusFilters(const QStringList& statuses);

    void populateModelDataMap();
    static void traverseModel(const RunningInstanceModel* model, const QModelIndex& parent);
    static QModelIndex persistentIndex(const QString& jobId);

    // The processor count asked for in a job's reservation text, 0 without.
    static int slotsRequested(const QString& reservations);
    // "Instance Run Time" of a job started at `start` (farm seconds), at
    // `now`: empty for a job without a start time (the farm's 0).
    static QString runTimeText(qint64 start, qint64 now);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::shared_ptr<RunningInstanceItem>& root() const { return root_; }
    QModelIndex makeIndex(int row, int column, void* item) const {
        return createIndex(row, column, item);
    }

    static QMap<QString, QPersistentModelIndex> modelDataMap_;

    ElapsedTicker* elapsedTicker() { return &ticker_; }
    // A beat: the run time of the rows a shown view has on the screen
    // written up to the ticker's now, each run of changed rows announced
    // once, run-time column only.
    void tickElapsed();

signals:
    // A load has ended (its rows are in when ok).
    void loaded(bool ok);

private:
    std::shared_ptr<VornModel<RunningInstanceModel, RunningInstanceItem>> helper_;
    QStringList statusFilter_;
    QStringList referenceStatuses_;
    std::shared_ptr<RunningInstanceItem> root_;
    bool loading_ = false;
    logging::RepeatedFailureLog failures_;
    // Gives the row its run time of the ticker's beat; true when it moved.
    bool freshen(RunningInstanceItem& item) const;

    ElapsedTicker ticker_;
};

}  // namespace model
