#include "model/RunningInstanceItem.h"

namespace model {

RunningInstanceItem::RunningInstanceItem(const QList<QVariant>& values, qint64 jobStart,
                                         const std::shared_ptr<RunningInstanceItem>& parent)
    : TreeRowItem<RunningInstanceItem>(values, parent), jobStart_(jobStart) {}

RunningInstanceItem::~RunningInstanceItem() = default;

}  // namespace model
