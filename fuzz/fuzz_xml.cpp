// The XML form of farm objects, as read from job files and peers. The first
// byte picks the class (any content class of the message registry, or a
// message holding one); the rest is the document.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/VnContentRegistry.h"
#include "core/VnDebug.h"
#include "core/VnMessage.h"

// Unregistered codes are reported on the debug stream; keep that out of the log.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vn_debug_filename(VnString("/dev/null"), 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) {
        return 0;
    }
    int count = 0;
    const VnContentRegistry::Entry* rows = VnContentRegistry::entries(count);
    const VnContentRegistry::Entry& row = rows[data[0] % count];
    const char* doc = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);

    if (row.create) {
        std::unique_ptr<VnPack> object(row.create());
        if (object->unpackXML(doc, n) == 0) {
            object->packXML();
            object->pack();
        }
    }
    VnMessage message;
    if (row.create && (data[0] & 0x80)) {
        message.content(row.create());
    }
    if (message.unpackXML(doc, n) == 0) {
        message.packXML();
        message.pack();
    }
    return 0;
}
