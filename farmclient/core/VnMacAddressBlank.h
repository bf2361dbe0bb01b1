#pragma once

#include "core/VnString.h"

// The text of a hardware address that is not known: an empty VnMacAddress
// reads as this, so a message without a sender address shows six zero bytes.
// Built before main() and destroyed at exit; read it only at run time, not
// from the constructor of another static object.
extern const VnString vn_mac_address_blank;
