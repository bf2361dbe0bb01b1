/*
 * Multiplies and exponentiates modulo m in Montgomery form, where a value v is held as v*R mod m.
 * The constructor derives the constants, exp converts into that form and back, and mul does each
 * step in between. mul writes to the shared members T and k, so one object cannot serve two
 * threads at once.
 */
#include "core/monty.h"

monty::monty(const VnLong& modulus) : R(1u), m(modulus) {
    while (R.cf(m) < 0) {
        R += R;
        ++N;
    }
    R1 = modinv(R - m, m);
    minv = R - modinv(m, R);
}

// Adding k*m makes the low N bits of the sum 0, so the shift is exact, and the result is below 2m,
// so one subtraction is enough. With m=13, R=16, minv=11, x=7 and y=5: T=35, k=385 mod 16=1,
// (13+35)/16=3.
void monty::mul(VnLong& x, const VnLong& y) {
    T.value().fast_mul(x.value(), y.value(), 2 * N);
    k.value().fast_mul(T.value(), minv.value(), N);
    x.value().fast_mul(k.value(), m.value(), 2 * N);
    x.value().add(T.value());
    x.value().shr(N);
    if (x.cf(m) >= 0) {
        x.value().subtract(m.value());
    }
}

VnLong monty::exp(const VnLong& x, const VnLong& e) {
    VnLong result = R - m;   // one, in Montgomery form
    VnLong t = (x * R) % m;  // x, in Montgomery form
    const unsigned n = e.value().bits();
    for (unsigned bit = 0; bit < n; ++bit) {
        if (e.value().test(bit)) {
            mul(result, t);
        }
        if (bit + 1 < n) {
            mul(t, t);
        }
    }
    return (result * R1) % m;
}
