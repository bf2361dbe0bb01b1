#pragma once

#include "core/VnTime.h"
#include "model/VnValue.h"

// "0" while the desktop reports its screen saver off ("ScreenSaver" = 0 in
// the worker's properties), "1" once no such report came for longer than the
// time-out. The setting is the time-out in minutes.
class VnScreenSaver : public VnValue {
public:
    VnScreenSaver() = default;
    ~VnScreenSaver() override;

    void refresh(VnStringHash& properties) override;
    void parse(const VnString& text) override;
    VnString compose() const override;
    VnString cls() const override { return VnString("screensaver"); }

    // The time-out in minutes, "5" from six minutes on.
    VnString get() const;
    int timeout() const { return timeout_; }
    const VnTime& lastactivity() const { return lastactivity_; }

private:
    VnTime lastactivity_;
    int timeout_ = 120;
};
