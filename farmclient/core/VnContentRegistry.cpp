/*
 * Turns a type code into a new object through a constant table generated from VnContentTypes.def.
 * That file is included twice, first for the class headers and then for the rows. Lookups go
 * through find(), which treats a row without a factory as absent.
 */
#include "core/VnContentRegistry.h"

#include <algorithm>
#include <iterator>

#include "core/VnPack.h"

#define VN_CONTENT_TYPE_HEADERS
#include "core/VnContentTypes.def"
#undef VN_CONTENT_TYPE_HEADERS

namespace {

// The state word of a row picks one of these two macros by token pasting: built gives a factory,
// later gives null.
#define VN_CONTENT_CREATE_built(Class) []() -> VnPack* { return new Class(); }
#define VN_CONTENT_CREATE_later(Class) nullptr
#define VN_CONTENT_TYPE(code, Class, xml, state) \
    {code, #Class, xml, VN_CONTENT_CREATE_##state(Class)},

const VnContentRegistry::Entry kEntries[] = {
#include "core/VnContentTypes.def"
};

#undef VN_CONTENT_TYPE
#undef VN_CONTENT_CREATE_later
#undef VN_CONTENT_CREATE_built

}  // namespace

const VnContentRegistry::Entry* VnContentRegistry::find(int code) {
    // The binary search needs the rows in ascending code order.
    const auto* end = std::end(kEntries);
    const auto* it = std::lower_bound(std::begin(kEntries), end, code,
                                      [](const Entry& e, int c) { return e.code < c; });
    return it != end && it->code == code && it->create ? it : nullptr;
}

VnPack* VnContentRegistry::create(int code) {
    const Entry* e = find(code);
    return e ? e->create() : nullptr;
}

bool VnContentRegistry::registered(int code) {
    return find(code) != nullptr;
}

const VnContentRegistry::Entry* VnContentRegistry::entries(int& count) {
    count = static_cast<int>(std::size(kEntries));
    return kEntries;
}
