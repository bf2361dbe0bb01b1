/*
 * Picks one of two texts by how long ago a refresh() last saw load, using settings that parse()
 * has split.
 */
#include "model/VnLoadMonitor.h"

#include "core/VnStringHash.h"

VnLoadMonitor::~VnLoadMonitor() = default;

void VnLoadMonitor::parse(const VnString& text) {
    const char* s = text.value();
    const int n = text.length();
    int part = 0;
    int start = 0;
    // i reaches n so that the last piece, with no '|' behind it, is cut too: "a|b|60" is cut at 1,
    // 3 and 6.
    for (int i = 0; i <= n && part < 3; ++i) {
        if (i < n && s[i] != '|') {
            continue;
        }
        const VnString piece(s + start, i - start);
        if (part == 0) {
            active_ += piece;
        } else if (part == 1) {
            quiet_ += piece;
        } else if (piece.isinteger()) {
            timeout_ = piece.integervalue();
        }
        ++part;
        start = i + 1;
    }
}

void VnLoadMonitor::refresh(VnStringHash& properties) {
    VnTime now;
    now.setToNow();
    const VnString* load = properties.get(VnString("loadmonitor"));
    if (load != nullptr && load->isinteger() && load->integervalue() != 0) {
        lastload_ = now;
        // Resetting the property makes one report count once; only a new one renews lastload_.
        properties.set(new VnString("0"), VnString("loadmonitor"));
    }
    // With the default time-out, an age of exactly 120 seconds still shows the active text.
    if (static_cast<long long>(now.value()) - lastload_.value() > timeout_) {
        value_ = quiet_;
    } else {
        value_ = active_;
    }
}
