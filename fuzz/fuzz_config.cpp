// Configuration texts come from files, from the supervisor and from workers:
// the one-section reader, the template writer and the multi-section reader
// with its parents and references must end on any input, without a crash.
#include <cstddef>
#include <cstdint>

#include "config/VnConfig.h"
#include "config/VnConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;
    }
    const VnString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    VnConfig section;
    section.parse(text);
    (void)section.usetemplate(text);
    VnConfig back;
    back.parse(section.convert());
    section.pack();
    VnConfig decoded;
    decoded.unpack(section.packContents(), section.packSize());

    VnConfigFile file;
    file.lowercase(size % 2 == 0);
    file.parse(text);
    return 0;
}
