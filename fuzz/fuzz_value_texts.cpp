// Text forms of the farm values (time, IPv4 and MAC addresses) and the
// binary forms of the value records: no crash, no read past the input and no
// undefined arithmetic (the fuzz build runs with UBSan). The first byte picks
// the reader.
#include <stdlib.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

#include "core/VnAddress.h"
#include "core/VnError.h"
#include "core/VnFile.h"
#include "core/VnMacAddress.h"
#include "core/VnTime.h"

namespace {

void texts(const VnString& text) {
    VnTime t(77);
    t.ascii_utc(text);
    (void)t.ascii();
    (void)t.counter();
    t.ascii(text);
    (void)t.day();

    VnAddress a(text);
    (void)VnAddress::isaddress(text);
    (void)a.stringvalue();
    (void)a.hexvalue();

    VnMacAddress m(text);
    (void)VnMacAddress::isaddress(text);
    (void)m.value();
    (void)m.blank();
}

template <typename T>
void stream(const char* data, int n) {
    T record;
    record.unpack(data, n);
    record.pack();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool zoned = [] {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        return true;
    }();
    (void)zoned;
    if (size < 1 || size > 65536) {
        return 0;
    }
    const char* body = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);
    switch (data[0] % 6) {
        case 0:
            texts(VnString(body, n));
            break;
        case 1: {
            stream<VnError>(body, n);
            VnError e;
            e.unpack(body, n);
            (void)e.value();
            break;
        }
        case 2:
            stream<VnTime>(body, n);
            break;
        case 3:
            stream<VnFile>(body, n);
            break;
        case 4: {
            VnMacAddress m;
            m.unpack(body, n);
            (void)m.blank();
            (void)m.value();
            break;
        }
        default:
            stream<VnAddress>(body, n);
            break;
    }
    return 0;
}
