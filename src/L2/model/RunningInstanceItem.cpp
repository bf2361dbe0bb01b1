/*
 * Builds a row that shares ownership of its duty record, putting a default-made one in place of
 * null so that runningInstance() returns a non-null pointer.
 */
#include "model/RunningInstanceItem.h"

#include "model/VnDuty.h"

namespace model {

RunningInstanceItem::RunningInstanceItem(const QList<QVariant>& values,
                                         std::shared_ptr<const VnDuty> duty,
                                         const std::shared_ptr<RunningInstanceItem>& parent)
    : TreeRowItem<RunningInstanceItem>(values, parent),
      duty_(duty ? std::move(duty) : std::make_shared<const VnDuty>()) {}

RunningInstanceItem::~RunningInstanceItem() = default;

}  // namespace model
