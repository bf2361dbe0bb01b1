#pragma once

#include "core/VnLong.h"
#include "core/VnString.h"

// Textbook RSA public key, used to carry user passwords to the supervisor.
//
// The scheme is what the supervisor expects and cannot change on our side:
// a short (256-bit) modulus, no padding, no randomisation. The text is cut
// into 16-byte blocks, each read as one number and raised to e mod n; the
// blocks are written as hexadecimal text without separators. Equal texts
// give equal ciphertexts, so this hides a password from a casual reader of
// the wire, not from a determined attacker.
class VnRsaPublicKey {
public:
    VnRsaPublicKey() = default;
    VnRsaPublicKey(const VnLong& modulus, const VnLong& exponent)
        : modulus_(modulus), exponent_(exponent) {}

    const VnLong& modulus() const { return modulus_; }
    void modulus(const VnLong& n) { modulus_ = n; }
    const VnLong& exponent() const { return exponent_; }
    void exponent(const VnLong& e) { exponent_ = e; }

    // True when the key can carry 16-byte blocks without loss: an odd
    // modulus above 2^128 and a non-zero exponent.
    bool usable() const;

    // m^e mod n.
    VnLong encrypt(const VnLong& m) const;
    // The hexadecimal text form; empty for an empty text or an unusable key.
    // Every block is written with the full width of the modulus (64 digits
    // for a 256-bit key), so a decrypting peer can cut the text at fixed
    // positions even when a block's value happens to be small.
    VnString encrypt(const VnString& text) const;

    // Hexadecimal digits of one encrypted block: 8 per 32-bit word of n.
    unsigned blockDigits() const;

    // The public key with which passwords are encrypted for the supervisor.
    // It defaults to the built-in key and can be replaced at run time (from
    // the client settings), because the supervisor's key pair belongs to the
    // deployment. Safe to use from several threads.
    static VnRsaPublicKey passwordKey();
    // Its texts: 64 hexadecimal digits of modulus, 8 of exponent.
    static void passwordKeyText(VnString& modulusHex, VnString& exponentHex);
    // Replaces the password key. The texts must have the form of the built-in
    // key (exactly 64 and 8 hexadecimal digits) and make a usable key whose
    // modulus fills all 64 digits' eight words (above 2^224);
    // otherwise the key stays as it was and the result is false.
    static bool setPasswordKey(const VnString& modulusHex, const VnString& exponentHex);
    // Back to the built-in key.
    static void resetPasswordKey();

    static const char kBuiltinModulus[];
    static const char kBuiltinExponent[];

private:
    VnLong modulus_;
    VnLong exponent_;
};
