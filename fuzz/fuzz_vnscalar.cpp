// Scalar evaluation of arbitrary operands and operators: no crash and no
// undefined arithmetic (the fuzz build runs with UBSan).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/VnScalar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t c1 = input.find('\n');
    // With no first line feed, c2 takes over npos from c1, which leaves both operands empty.
    const size_t c2 = c1 == std::string::npos ? c1 : input.find('\n', c1 + 1);
    const std::string op = input.substr(0, c1);
    // "+\n2\n3" gives the operator "+" and the operands "2" and "3". For "+\n2" c2 is npos, so the
    // count is huge and substr stops at the end of the input.
    const std::string x = c1 == std::string::npos ? "" : input.substr(c1 + 1, c2 - c1 - 1);
    const std::string y = c2 == std::string::npos ? "" : input.substr(c2 + 1);

    VnScalar a{VnString(x.c_str())};
    VnScalar b{VnString(y.c_str())};
    VnScalar result;
    VnScalar::eval(VnString(op.c_str()), a, b, result);
    (void)result.integervalue();
    (void)result.floatvalue();
    (void)result.stringvalue();
    // The form with one operand writes into the result that still holds the previous outcome.
    VnScalar::eval(VnString(op.c_str()), a, result);
    (void)result.integervalue();
    (void)result.stringvalue();
    return 0;
}
