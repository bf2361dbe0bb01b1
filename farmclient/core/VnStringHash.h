#pragma once

#include "core/VnHash.h"

// Texts by text (type code 56, XML "string_hash"); keys compare exactly.
VN_NAMED_HASH(VnStringHash, VnString, 56, "string_hash");
