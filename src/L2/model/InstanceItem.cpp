/*
 * Keeps the job id beside the cells, while the instance id is read back from its cell.
 */
#include "model/InstanceItem.h"

namespace model {

InstanceItem::InstanceItem(const QList<QVariant>& values, int jobId,
                           const std::shared_ptr<InstanceItem>& parent)
    : TreeRowItem<InstanceItem>(values, parent), jobId_(jobId) {}

int InstanceItem::id() const {
    // Gives 0 without a second column, and also when its text is no number.
    return columnCount() > 1 ? data(1).toInt() : 0;
}

}  // namespace model
