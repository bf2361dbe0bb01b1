#pragma once

#include <cstdint>

#include "model/ValueOrder.h"

namespace model {

// A compact stand-in for a value as orderedLess orders it, read without
// the value: its kind and a 64-bit code whose order is the values' order
// within the kind. Numbers, times, invalid values and date-times that do
// not follow the local time are coded whole ("exact": equal codes, equal
// values); a text by its first four UTF-16 units ("prefix": different
// codes order the texts, equal ones tell nothing); other values not at all
// ("none"). Two keys either decide orderedLess's answer or say that the
// values must be compared.
struct SortKey {
    enum State : std::uint8_t { kNone = 0, kPrefix = 1, kExact = 2 };
    enum Order : std::uint8_t { kLess, kGreater, kSame, kUnknown };

    std::uint64_t code = 0;
    std::uint8_t kind = 0;
    std::uint8_t state = kNone;

    // The key of a value as orderedLess reads it.
    static SortKey of(const OrderedValue& value);

    // orderedLess(a, b) / orderedLess(b, a) of the values of the keys,
    // where the keys decide it.
    static Order compare(const SortKey& a, const SortKey& b) {
        if (a.kind != b.kind) {
            return a.kind < b.kind ? kLess : kGreater;
        }
        if (a.state != kNone && b.state != kNone && a.code != b.code) {
            return a.code < b.code ? kLess : kGreater;
        }
        return a.state == kExact && b.state == kExact ? kSame : kUnknown;
    }
};

}  // namespace model
