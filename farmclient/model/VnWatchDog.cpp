/*
 * Compares the idle time a worker reports with a time-out read in minutes and held in seconds.
 */
#include "model/VnWatchDog.h"

#include "core/VnStringHash.h"

VnWatchDog::~VnWatchDog() = default;

void VnWatchDog::parse(const VnString& text) {
    timeout_ = timeoutSeconds(text, timeout_);
}

VnString VnWatchDog::compose() const {
    return VnString(timeout_ / 60);
}

void VnWatchDog::refresh(VnStringHash& properties) {
    const VnString* idle = properties.get(VnString("last_activity"));
    // No report counts as active, and so does an idle time equal to the time-out.
    if (idle != nullptr && idle->integervalue() > timeout_) {
        value_ = "0";
    } else {
        value_ = "1";
    }
}
