#pragma once

#include <locale.h>

// Runs number formatting and parsing in the C locale on the calling thread
// only (uselocale is per thread), so a process-wide setlocale() of the GUI
// cannot turn "1.5" into "1,5" and other threads are not disturbed.
class VnCLocale {
public:
    VnCLocale();
    ~VnCLocale();
    VnCLocale(const VnCLocale&) = delete;
    VnCLocale& operator=(const VnCLocale&) = delete;

    // The shared C locale object (created once, thread-safe).
    static locale_t c();

private:
    locale_t previous_;
};
