#include "farm/FarmQueryFailures.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace farm {

FarmQueryFailures* FarmQueryFailures::me() {
    static FarmQueryFailures* one = [] {
        auto* made = new FarmQueryFailures;  // lives until exit
        if (QCoreApplication::instance() != nullptr) {
            made->moveToThread(QCoreApplication::instance()->thread());
        }
        return made;
    }();
    return one;
}

void FarmQueryFailures::report() {
    FarmQueryFailures* self = me();
    // One event waits at a time: a farm gone away fails every query of
    // every pool thread, and each would have queued its own.
    if (self->pending_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->pending_ = false;
            emit self->failed();
        },
        Qt::QueuedConnection);
}

}  // namespace farm
