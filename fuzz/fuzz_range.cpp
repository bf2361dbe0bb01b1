// Range text from users and peers: parsing, printing, chunking, reordering and
// name-pattern expansion must never crash, loop or exceed their memory bound
// (the fuzz build runs with ASan and UBSan).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/VnRange.h"
#include "core/VnStringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) {
        return 0;
    }
    // First byte: chunk size and pattern order; the rest is the text.
    const int control = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const VnString text(input.data(), static_cast<int>(input.size()));

    VnRange range(text);
    // Millions of frames are a legal range, and reading them is linear; the
    // chain below over that many takes longer than the per-input time limit
    // under the fuzz build's instrumentation, so for them the parse alone is
    // checked.
    if (range.length() > 200000) {
        return 0;
    }
    (void)VnRange::isrange(text);
    (void)range.has(text);
    VnRange reordered(range);
    reordered.binary();
    reordered.reverse();
    VnStringList chunks;
    range.chunk(control % 17 - 1, chunks);
    range.partition(control % 5, chunks);
    const VnString shortest = range.value();
    // The shortest text reads back as the same sorted, duplicate-free frames.
    VnRange again(shortest);
    again.value();
    if (again.length() != range.length()) {
        __builtin_trap();
    }
    for (int i = 0; i < range.length(); ++i) {
        if (again.get(i) != range.get(i)) {
            __builtin_trap();
        }
    }

    int start = 0;
    int end = 0;
    int step = 0;
    VnRange::patternsplit(text, start, end, step);
    VnStringList names;
    VnRange::patternsplit(control % 7, text, names);
    return 0;
}
