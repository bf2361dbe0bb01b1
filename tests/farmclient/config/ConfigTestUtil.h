/*
 * Turns a VnStringList into a plain vector of strings, so that a test can compare a whole list at
 * once.
 */
#pragma once

// Small helpers shared by the configuration tests.

#include <string>
#include <vector>

#include "core/VnString.h"
#include "core/VnStringList.h"

namespace vntest {

inline std::vector<std::string> items(const VnStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.length(); ++i) {
        const VnString* s = list.get(i);
        // A null entry shows up as "<null>" and does not crash.
        out.emplace_back(s ? std::string(s->value(), static_cast<size_t>(s->length())) : "<null>");
    }
    return out;
}

}  // namespace vntest
