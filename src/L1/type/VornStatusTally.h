#pragma once

#include <QDataStream>
#include <QMetaType>

namespace type {

// Counts of a job's work items or instances by state. `total` is the sum of
// the eleven counts from `complete` to `unknown`; `assigned`, `active` and
// `done` are not part of it.
struct VornStatusTally {
    int assigned = 0;
    int active = 0;
    int done = 0;
    int complete = 0;
    int failed = 0;
    int killed = 0;
    int blocked = 0;
    int waiting = 0;
    int suspended = 0;
    int pending = 0;
    int running = 0;
    int warning = 0;
    int badlogin = 0;
    int unknown = 0;
    int total = 0;
};

// Change-feed form: the fifteen counts in member order.
QDataStream& operator<<(QDataStream& out, const VornStatusTally& tally);
QDataStream& operator>>(QDataStream& in, VornStatusTally& tally);

}  // namespace type

Q_DECLARE_METATYPE(type::VornStatusTally)
