/*
 * Turns the worker's "ScreenSaver" property into "1" or "0": a report of 0 restarts the idle
 * clock, and silence beyond the time-out sets "1".
 */
#include "model/VnScreenSaver.h"

#include "core/VnStringHash.h"

VnScreenSaver::~VnScreenSaver() = default;

void VnScreenSaver::parse(const VnString& text) {
    timeout_ = timeoutSeconds(text, timeout_);
}

VnString VnScreenSaver::compose() const {
    // Whole minutes, rounded down: 150 seconds give 2.
    return VnString(timeout_ / 60);
}

VnString VnScreenSaver::get() const {
    return timeout_ < 360 ? VnString(timeout_ / 60) : VnString("5");
}

void VnScreenSaver::refresh(VnStringHash& properties) {
    VnTime now;
    now.setToNow();
    const VnString* report = properties.get(VnString("ScreenSaver"));
    if (report != nullptr && report->isinteger() && report->integervalue() == 0) {
        value_ = "0";
        lastactivity_ = now;
        // Consumed: the next refresh waits for a fresh report.
        properties.set(new VnString("1"), VnString("ScreenSaver"));
        return;
    }
    // With the default of 120 seconds, a gap of exactly 120 leaves value_ unchanged and 121 sets
    // "1".
    if (static_cast<long long>(now.value()) - lastactivity_.value() > timeout_) {
        value_ = "1";
    }
}
