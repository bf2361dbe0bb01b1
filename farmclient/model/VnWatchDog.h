#pragma once

#include "model/VnValue.h"

// "0" when the idle time that the worker reports ("last_activity", in
// seconds) exceeds the time-out, else "1". The setting is the time-out in
// minutes.
class VnWatchDog : public VnValue {
public:
    VnWatchDog() = default;
    ~VnWatchDog() override;

    void refresh(VnStringHash& properties) override;
    void parse(const VnString& text) override;
    VnString compose() const override;
    VnString cls() const override { return VnString("watchdog"); }

    int timeout() const { return timeout_; }

private:
    int timeout_ = 1800;
};
