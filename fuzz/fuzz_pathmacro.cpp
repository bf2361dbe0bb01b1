// Path texts, path-map configuration text and macro texts come from job
// files, peers and users: classifying, cutting, translating and expanding
// them must never crash or read past a buffer (ASan and UBSan build).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/VnMacro.h"
#include "core/VnPath.h"
#include "core/VnPathMap.h"
#include "core/VnStringList.h"

namespace {

bool lookupEcho(const VnString& name, VnString& out) {
    out = name;
    return name.length() % 2 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) {
        return 0;
    }
    // First byte: component count and strip style; then two texts split at
    // the first line feed.
    const int control = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = input.find('\n');
    const std::string first = input.substr(0, cut);
    const std::string second = cut == std::string::npos ? "" : input.substr(cut + 1);
    const VnString a(first.data(), static_cast<int>(first.size()));
    const VnString b(second.data(), static_cast<int>(second.size()));

    VnPath path(a);
    (void)path.pathtypestring();
    (void)path.isFullPath();
    (void)VnPath::match(a, b);
    (void)path.strip(b, control % 6);
    (void)VnPath::chomp(a, control % 9 - 1);
    (void)VnPath::normalize(a);
    VnStringList parts;
    VnPath::split(a, parts);

    VnPathMap map;
    map.parse(b);
    map.addToDirectMap(b, a);
    (void)path.translate(map);
    VnPathMap back;
    back.parse(map.convert());
    path.root(b);

    VnMacro macro;
    macro.set(VnString("A"), a);
    macro.set(b, VnString("$A"));
    if (control & 1) {
        macro.set(&lookupEcho);
    }
    (void)macro.parse(a);
    (void)macro.parse(b);
    return 0;
}
