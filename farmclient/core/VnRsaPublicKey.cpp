#include "core/VnRsaPublicKey.h"

#include <cstdio>
#include <mutex>
#include <string>

// The public half of the key pair that the simulated farm (tools/farmsim)
// makes from its fixed seeds, so that its supervisor decrypts what a client
// with the default settings sends. A real farm's key is set through the
// client settings.
const char VnRsaPublicKey::kBuiltinModulus[] =
    "28f1cc47220f226fef8bf7810d3150ce9735ae90808dbd3febab523a570cc9f1";
const char VnRsaPublicKey::kBuiltinExponent[] = "0000c351";

namespace {

const int kBlockBytes = 16;

void wipeBytes(char* p, unsigned n) {
    volatile char* v = p;
    for (unsigned i = 0; i < n; ++i) {
        v[i] = 0;
    }
}

bool isHexDigits(const VnString& text, int digits) {
    if (text.length() != digits) {
        return false;
    }
    for (int i = 0; i < digits; ++i) {
        const int c = text.get(i);
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return false;
        }
    }
    return true;
}

// The process-wide password key, kept as text and guarded: the client
// settings may set it while another thread encrypts.
struct PasswordKey {
    std::mutex lock;
    std::string modulus = VnRsaPublicKey::kBuiltinModulus;
    std::string exponent = VnRsaPublicKey::kBuiltinExponent;
    // The last pair that passed the checks.
    std::string checkedModulus;
    std::string checkedExponent;
};

PasswordKey& passwordKeyState() {
    static PasswordKey state;
    return state;
}

}  // namespace

bool VnRsaPublicKey::usable() const {
    return !modulus_.negative() && modulus_.value().bits() > 8 * kBlockBytes &&
           modulus_.value().test(0) && !exponent_.is_zero() && !exponent_.negative();
}

unsigned VnRsaPublicKey::blockDigits() const {
    const unsigned words = modulus_.value().length();
    return 8 * (words ? words : 1);
}

VnLong VnRsaPublicKey::encrypt(const VnLong& m) const {
    return modexp(m, exponent_, modulus_);
}

VnString VnRsaPublicKey::encrypt(const VnString& text) const {
    VnString out;
    if (text.length() == 0 || !usable()) {
        return out;
    }
    const unsigned words = blockDigits() / 8;
    char digits[2 * kBlockBytes + 1];
    char word[16];
    for (int pos = 0; pos < text.length(); pos += kBlockBytes) {
        for (int i = 0; i < kBlockBytes; ++i) {
            const int at = pos + i;
            const unsigned byte = at < text.length() ? static_cast<unsigned>(text.get(at)) : 0u;
            std::snprintf(digits + 2 * i, 3, "%.2x", byte);
        }
        VnLong m;
        m.hex(digits);
        const VnLong c = encrypt(m);
        for (unsigned i = words; i-- > 0;) {
            std::snprintf(word, sizeof word, "%.8x", c.value().get(i));
            out.append(word, 8);
        }
    }
    wipeBytes(digits, sizeof digits);
    return out;
}

VnRsaPublicKey VnRsaPublicKey::passwordKey() {
    VnString modulusHex;
    VnString exponentHex;
    passwordKeyText(modulusHex, exponentHex);
    VnLong n;
    VnLong e;
    n.hex(modulusHex.value());
    e.hex(exponentHex.value());
    return VnRsaPublicKey(n, e);
}

void VnRsaPublicKey::passwordKeyText(VnString& modulusHex, VnString& exponentHex) {
    PasswordKey& state = passwordKeyState();
    std::lock_guard<std::mutex> guard(state.lock);
    modulusHex = state.modulus.c_str();
    exponentHex = state.exponent.c_str();
}

bool VnRsaPublicKey::setPasswordKey(const VnString& modulusHex, const VnString& exponentHex) {
    if (!isHexDigits(modulusHex, 64) || !isHexDigits(exponentHex, 8)) {
        return false;
    }
    PasswordKey& known = passwordKeyState();
    {
        // Every client's settings name the key again: a pair checked once
        // is not checked again.
        std::lock_guard<std::mutex> guard(known.lock);
        if (known.checkedModulus == modulusHex.value() &&
            known.checkedExponent == exponentHex.value()) {
            known.modulus = known.checkedModulus;
            known.exponent = known.checkedExponent;
            return true;
        }
    }
    VnLong n;
    VnLong e;
    n.hex(modulusHex.value());
    e.hex(exponentHex.value());
    // The supervisor cuts the ciphertext into 64-digit blocks, so the
    // modulus must fill all eight words.
    if (!VnRsaPublicKey(n, e).usable() || n.value().length() != 8) {
        return false;
    }
    PasswordKey& state = passwordKeyState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.modulus = modulusHex.value();
    state.exponent = exponentHex.value();
    state.checkedModulus = state.modulus;
    state.checkedExponent = state.exponent;
    return true;
}

void VnRsaPublicKey::resetPasswordKey() {
    PasswordKey& state = passwordKeyState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.modulus = kBuiltinModulus;
    state.exponent = kBuiltinExponent;
}
