/*
 * Streams a tally as fifteen 32-bit numbers, 60 bytes, with one table of member pointers setting
 * the order for both directions.
 */
#include "type/VornStatusTally.h"

#include <array>

namespace type {

namespace {

// The counts in stream order.
template <typename Tally>
auto counts(Tally& tally) {
    // The pointer type follows Tally: const int* for the writer's const tally, int* for the
    // reader's.
    return std::array<decltype(&tally.assigned), 15>{
        &tally.assigned, &tally.active,  &tally.done,     &tally.complete,  &tally.failed,
        &tally.killed,   &tally.blocked, &tally.waiting,  &tally.suspended, &tally.pending,
        &tally.running,  &tally.warning, &tally.badlogin, &tally.unknown,   &tally.total};
}

}  // namespace

QDataStream& operator<<(QDataStream& out, const VornStatusTally& tally) {
    for (const int* count : counts(tally)) {
        out << qint32(*count);
    }
    return out;
}

QDataStream& operator>>(QDataStream& in, VornStatusTally& tally) {
    for (int* count : counts(tally)) {
        qint32 value = 0;
        in >> value;
        *count = value;
    }
    return in;
}

}  // namespace type
