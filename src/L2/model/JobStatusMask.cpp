/*
 * Translates status words to bits through one static table; store changes the bits and isSet reads
 * them. Words that share a bit switch together, so storing "failed" also lets "badlogin" and
 * "warning" pass.
 */
#include "model/JobStatusMask.h"

namespace model {

// Each value must stay below kBits, because std::bitset throws std::out_of_range from set and test
// otherwise.
const QMap<QString, qint8> JobStatusMask::statusBitValueMap_ = {
    {QStringLiteral("complete"), 0},    {QStringLiteral("failed"), 1},
    {QStringLiteral("badlogin"), 1},    {QStringLiteral("warning"), 1},
    {QStringLiteral("killed"), 2},      {QStringLiteral("dying"), 2},
    {QStringLiteral("exiting"), 2},     {QStringLiteral("pending"), 3},
    {QStringLiteral("registering"), 3}, {QStringLiteral("blocked"), 4},
    {QStringLiteral("suspended"), 4},   {QStringLiteral("paused"), 4},
    {QStringLiteral("waiting"), 4},     {QStringLiteral("running"), 5},
};

void JobStatusMask::store(const QString& status, const bool& on) {
    const auto found = statusBitValueMap_.constFind(status);
    if (found != statusBitValueMap_.cend()) {
        bits_.set(static_cast<size_t>(found.value()), on);
    }
}

bool JobStatusMask::isSet(const QString& status) const {
    const auto found = statusBitValueMap_.constFind(status);
    if (found == statusBitValueMap_.cend()) {
        return false;
    }
    return bits_.none() || bits_.test(static_cast<size_t>(found.value()));
}

// Unlike isSet, this gives an empty mask no special meaning: it shares no bit with another mask,
// so the result is false.
bool JobStatusMask::masksIntersect(const JobStatusMask& other) const {
    return (bits_ & other.bits_).any();
}

}  // namespace model
