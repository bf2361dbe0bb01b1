/*
 * Turns a range text into item names: VnRange parses the text and cuts it into single frames,
 * chunks or partitions, and the resulting list is copied into standard strings. The three range
 * functions parse the text afresh on every call and throw VnError when no frame comes out of it.
 * The reordering function stands apart from them, since it works on positions and not on frames.
 */
#include "VnPyAgenda.h"

#include "VnPyRecords.h"
#include "core/VnRange.h"
#include "core/VnString.h"
#include "core/VnStringList.h"

namespace vnpy {
namespace {

// A range that names no frame is a typing error, not an empty agenda: the
// user would otherwise submit a job that has nothing to do.
VnRange checkedRange(const std::string& range) {
    const VnString text(range.c_str());
    VnRange r;
    // Text that fails this test is never parsed, so bad syntax ends in the same error as a range
    // without frames.
    if (VnRange::isrange(text)) {
        r.parse(text);
    }
    if (r.length() == 0) {
        throw VnError("range '" + range + "' names no frames");
    }
    return r;
}

std::vector<std::string> names(const VnStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.length(); ++i) {
        const VnString* s = list.get(i);
        if (s != nullptr) {
            out.emplace_back(s->value(), static_cast<size_t>(s->length()));
        }
    }
    return out;
}

void checkSize(int size, const char* what) {
    if (size < 1) {
        throw VnError(std::string(what) + " must be at least 1, not " + std::to_string(size));
    }
}

}  // namespace

std::vector<std::string> frameNames(const std::string& range) {
    VnRange r = checkedRange(range);
    VnStringList out;
    r.chunk(1, out);
    return names(out);
}

std::vector<std::string> chunkNames(int size, const std::string& range) {
    checkSize(size, "the chunk size");
    VnRange r = checkedRange(range);
    VnStringList out;
    r.chunk(size, out);
    return names(out);
}

std::vector<std::string> partitionNames(int parts, const std::string& range) {
    checkSize(parts, "the number of partitions");
    VnRange r = checkedRange(range);
    VnStringList out;
    r.partition(parts, out);
    return names(out);
}

std::vector<std::string> binaryOrder(const std::vector<std::string>& items) {
    // Holds the indexes 0 to n-1, not frames. Reordering indexes lets the items be texts such as
    // "1-5", which have no single number to sort by.
    VnRange positions;
    for (size_t i = 0; i < items.size(); ++i) {
        positions.add(static_cast<int>(i));
    }
    positions.binary();
    std::vector<std::string> out;
    out.reserve(items.size());
    for (int i = 0; i < positions.length(); ++i) {
        out.push_back(items[static_cast<size_t>(positions.get(i))]);
    }
    return out;
}

}  // namespace vnpy
