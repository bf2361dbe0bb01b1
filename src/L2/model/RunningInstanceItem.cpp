#include "model/RunningInstanceItem.h"

#include "model/VnDuty.h"

namespace model {

RunningInstanceItem::RunningInstanceItem(const QList<QVariant>& values, const VnDuty* duty,
                                         const std::shared_ptr<RunningInstanceItem>& parent)
    : TreeRowItem<RunningInstanceItem>(values, parent), duty_(std::make_shared<VnDuty>()) {
    if (duty) {
        duty_->copy(*duty);
    }
}

RunningInstanceItem::~RunningInstanceItem() = default;

}  // namespace model
