#pragma once

#include "core/VnTime.h"
#include "model/VnValue.h"

// One text while the worker reported load recently ("loadmonitor" non-zero
// in its properties), another after a time-out without load. Settings
// "active|quiet|seconds".
class VnLoadMonitor : public VnValue {
public:
    VnLoadMonitor() = default;
    // Copies the value text only; the settings start at their defaults.
    VnLoadMonitor(const VnLoadMonitor& other) : VnValue(other) {}
    VnLoadMonitor& operator=(const VnLoadMonitor& other) {
        VnValue::copy(other);
        return *this;
    }
    ~VnLoadMonitor() override;

    void refresh(VnStringHash& properties) override;
    void parse(const VnString& text) override;
    VnString cls() const override { return VnString("loadmonitor"); }

    const VnString& active() const { return active_; }
    const VnString& quiet() const { return quiet_; }
    int timeout() const { return timeout_; }

private:
    VnString active_;
    VnString quiet_;
    VnTime lastload_;
    int timeout_ = 120;
};
