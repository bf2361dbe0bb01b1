#pragma once

#include "core/VnRsaPrivateKey.h"

// The key pair whose public half is the client's built-in password key
// (VnRsaPublicKey::kBuiltinModulus / kBuiltinExponent). It is made from two
// fixed seed texts, so the simulated supervisor can decrypt what a client
// with the default settings sends. Like the wire form it serves, the key is
// short (256 bits) and used without padding: it protects nothing real.
class FarmSimKeys {
public:
    static const char kSeed1[];
    static const char kSeed2[];

    // Made once, on first use; safe from any thread.
    static const VnRsaPrivateKey& passwordKey();
};
