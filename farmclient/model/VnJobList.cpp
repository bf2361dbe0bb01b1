#include "model/VnJobList.h"

#include <memory>

void VnJobList::decode() {
    int count = 0;
    restore(1, count);
    if (count <= 0) {
        return;
    }
    while (_readtag()) {
        if (fieldId() == 10 && fieldType() == kObject && remaining() >= 4 &&
            _rc_int32(readPosition()) == VnJob::kType) {
            std::unique_ptr<VnJob> job(new VnJob());
            restore(10, *job);
            // Not taken (nesting too deep, bad length): nothing is added.
            if (consumed()) {
                push(job.release());
            }
        }
        _yank();
    }
}
