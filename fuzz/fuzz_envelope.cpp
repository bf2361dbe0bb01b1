// A received frame body: the binary object stream of one message, with its
// content created from the type code in the stream. The message is packed
// again and that form read back, as a relay would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/VnDebug.h"
#include "core/VnMessage.h"

// Unregistered codes are reported on the debug stream; keep that out of the log.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vn_debug_filename(VnString("/dev/null"), 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    VnMessage message;
    if (message.unpack(reinterpret_cast<const char*>(data), static_cast<int>(size)) != 0) {
        return 0;
    }
    message.pack();
    VnMessage again;
    if (again.unpack(message.packContents(), message.packSize()) != 0) {
        std::abort();  // what the library writes it must read
    }
    if (again.tag() != message.tag() || again.contenttype() != message.contenttype() ||
        (again.content() == nullptr) != (message.content() == nullptr)) {
        std::abort();
    }
    return 0;
}
