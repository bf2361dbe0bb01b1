#pragma once

#include "core/VnLong.h"

// Montgomery context for one odd modulus m: modular multiplication with
// shifts and masks in place of divisions, for modexp.
class monty {
public:
    // m must be odd and above 1 (modexp sees to it).
    explicit monty(const VnLong& m);

    // x = x * y / R mod m (x and y below m; y may be x itself).
    void mul(VnLong& x, const VnLong& y);
    // x^e mod m for x below m; e = 0 gives 1 mod m.
    VnLong exp(const VnLong& x, const VnLong& e);

private:
    VnLong R;        // the smallest power of two not below m
    VnLong R1;       // R^-1 mod m
    VnLong m;        // the modulus
    VnLong minv;     // R - m^-1 mod R
    VnLong T, k;     // scratch of mul
    unsigned N = 0;  // R = 2^N
};
