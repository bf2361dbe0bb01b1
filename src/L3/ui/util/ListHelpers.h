#pragma once
// Small helpers of the main window's lists: the average run time of a job's
// complete work items or instances, and the "<job id>:<instance id>" texts
// of selected instance rows.

#include <QAbstractProxyModel>
#include <QList>
#include <QModelIndex>
#include <QStringList>
#include <QVector>

#include "type/VornStatusTally.h"
#include "type/VornSubJob.h"
#include "type/VornWork.h"

namespace model {
class InstanceItem;
class RunningInstanceItem;
}  // namespace model

namespace ui {
namespace util {

/// 0 when the tally counts less than one complete item; otherwise the sum
/// of (completion - start) in seconds over the items whose status is
/// "complete", divided by the tally's complete count.
template <typename Items>
double computeAverageTime(const Items& items, const type::VornStatusTally& tally) {
    if (tally.complete < 1) {
        return 0.0;
    }
    double sum = 0.0;
    for (const auto& item : items) {
        if (item.status == QLatin1String("complete")) {
            sum += static_cast<double>(item.timeStart.msecsTo(item.timeComplete)) / 1000.0;
        }
    }
    return sum / tally.complete;
}

/// The role an item type's ids are read with.
template <typename Item>
struct IdRole {
    static constexpr int value = Qt::DisplayRole;
};
template <>
struct IdRole<model::RunningInstanceItem> {
    static constexpr int value = Qt::EditRole;
};

/// For each index (in order) whose source row carries an item: "%1:%2" with
/// the row's columns 0 and 1 as integers. Repeats are kept.
template <typename Item>
QStringList getIdsFromIndices(const QAbstractProxyModel* proxy, const QList<QModelIndex>& indexes) {
    QStringList ids;
    if (proxy == nullptr) {
        return ids;
    }
    for (const QModelIndex& index : indexes) {
        const QModelIndex source = proxy->mapToSource(index);
        if (!source.isValid() || source.internalPointer() == nullptr) {
            continue;
        }
        const QAbstractItemModel* model = source.model();
        const int job =
            model->index(source.row(), 0, source.parent()).data(IdRole<Item>::value).toInt();
        const int sub =
            model->index(source.row(), 1, source.parent()).data(IdRole<Item>::value).toInt();
        ids << QStringLiteral("%1:%2").arg(job).arg(sub);
    }
    return ids;
}

}  // namespace util
}  // namespace ui
