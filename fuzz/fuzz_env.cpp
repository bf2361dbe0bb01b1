// Job environment texts and drive maps arrive from job records and login
// shells: reading them must never crash, and what was read must convert.
#include <cstddef>
#include <cstdint>

#include "config/VnEnv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;
    }
    const char* bytes = reinterpret_cast<const char*>(data);
    VnEnv env;
    env.revert(bytes, static_cast<int>(size));
    env.mountmap(bytes, static_cast<int>(size));
    VnEnv back;
    back.revert(env.convert());
    env.pack();
    VnEnv decoded;
    decoded.unpack(env.packContents(), env.packSize());
    return 0;
}
