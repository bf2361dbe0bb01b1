#pragma once

// Sums of counts that come from the farm (resource totals, reservations):
// a peer can send any int, so a sum past what an int holds stays at the
// nearest end instead of overflowing.

#include <climits>

inline int vnClampedAdd(int a, int b) {
    int sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? INT_MAX : INT_MIN;
    }
    return sum;
}

inline int vnClampedSub(int a, int b) {
    int difference;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? INT_MAX : INT_MIN;
    }
    return difference;
}
