/*
 * Maps state texts to bit positions in a bitset, which store changes and isSet reads.
 */
#include "model/WorkerStateMask.h"

#include "exception/Assert.h"

namespace model {

// The values are positions, not masks, and must stay below kBits, since std::bitset throws for a
// position outside its range.
const QMap<QString, qint8> WorkerStateMask::stateBitValueMap_ = {
    {QStringLiteral("running"), 0}, {QStringLiteral("idle"), 1}, {QStringLiteral("locked"), 2},
    {QStringLiteral("panic"), 3},   {QStringLiteral("down"), 4}, {QStringLiteral("registering"), 5},
    {QStringLiteral("stale"), 6},
};

void WorkerStateMask::store(const QString& state, const bool& on) {
    const auto found = stateBitValueMap_.constFind(state);
    VN_ASSERT(found != stateBitValueMap_.cend(),
              QStringLiteral("Attempting to store missing state '%1'").arg(state));
    bits_.set(static_cast<size_t>(found.value()), on);
}

bool WorkerStateMask::isSet(const QString& state) const {
    const auto found = stateBitValueMap_.constFind(state);
    // Clearing the last set bit therefore shows every state again. With only "idle" set, "running"
    // fails and an unlisted text still passes.
    if (found == stateBitValueMap_.cend() || bits_.none()) {
        return true;
    }
    return bits_.test(static_cast<size_t>(found.value()));
}

}  // namespace model
