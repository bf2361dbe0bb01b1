// Big-integer arithmetic and RSA text decryption on arbitrary input: no
// crash, no hang, and the division identity holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/VnLong.h"
#include "core/VnRsaPrivateKey.h"

namespace {

const VnRsaPrivateKey& testKey() {
    // Built on the first call and kept for all later inputs, so key creation is not repeated for
    // each one.
    static const VnRsaPrivateKey key = [] {
        VnRsaPrivateKey k;
        k.create("\xc1seed-number-one", "\xd7seed-number-two");
        return k;
    }();
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('|');
    const std::string left = input.substr(0, cut);
    // Without a '|' the whole input goes to the left operand and the right one is empty.
    const std::string right = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    VnLong a;
    VnLong b;
    a.hex(left.c_str());
    b.decimal(right.c_str());
    // The first byte is also the first character of the hex text: "1f|7" starts with '1' (0x31,
    // odd), so 31 is negated and divided by 7.
    if (size > 0 && (data[0] & 1)) {
        a.negative(true);
    }
    const VnLong q = a / b;
    const VnLong r = a % b;
    // No divisor is filtered out beforehand, so the identity is demanded for a zero b as well.
    if ((q * b + r).cf(a) != 0) {
        std::abort();
    }
    (void)gcd(a, b);
    const VnLong inv = modinv(a, b);
    (void)modexp(a, VnLong(static_cast<unsigned>(size)), b);
    (void)inv.stringvalue();

    (void)testKey().decrypt(VnString(input.c_str()));
    (void)testKey().publicKey().encrypt(VnString(input.c_str()));
    return 0;
}
