// Cost of the big-integer work behind password encryption: one modular
// exponentiation with the 256-bit key, one text encryption, one key creation.
#include <benchmark/benchmark.h>

#include "core/VnLong.h"
#include "core/VnRsaPrivateKey.h"
#include "core/VnRsaPublicKey.h"

namespace {

void BM_ModexpPublic256(benchmark::State& state) {
    const VnRsaPublicKey key = VnRsaPublicKey::passwordKey();
    VnLong m;
    // 32 hex digits make a 128-bit message, half the width of the key, so it stays below the
    // modulus.
    m.hex("70617373776f72642d31323334353637");
    for (auto _ : state) {
        benchmark::DoNotOptimize(key.encrypt(m));
    }
}
BENCHMARK(BM_ModexpPublic256);

void BM_ModexpFullExponent256(benchmark::State& state) {
    const VnRsaPublicKey key = VnRsaPublicKey::passwordKey();
    VnLong m;
    m.hex("70617373776f72642d31323334353637");
    // Two below the modulus, so the exponent is about as long as the modulus itself; the cost of a
    // modular exponentiation grows with the exponent's length.
    const VnLong e = key.modulus() - VnLong(2u);
    for (auto _ : state) {
        benchmark::DoNotOptimize(modexp(m, e, key.modulus()));
    }
}
BENCHMARK(BM_ModexpFullExponent256);

void BM_EncryptPassword20(benchmark::State& state) {
    const VnRsaPublicKey key = VnRsaPublicKey::passwordKey();
    const VnString text("a-password-of-20-ch.");
    for (auto _ : state) {
        benchmark::DoNotOptimize(key.encrypt(text));
    }
}
BENCHMARK(BM_EncryptPassword20);

void BM_CreateKey256(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh key per iteration, so its construction is timed too. The seeds are fixed to give
        // every iteration the same input; each hex escape ends at the s, which is no hex digit.
        VnRsaPrivateKey key;
        benchmark::DoNotOptimize(key.create("\xc1seed-number-one", "\xd7seed-number-two"));
    }
}
BENCHMARK(BM_CreateKey256)->Unit(benchmark::kMillisecond);

}  // namespace
