/*
 * Holds the shared text that VnMacAddress::value() returns for empty addresses.
 */
#include "core/VnMacAddressBlank.h"

const VnString vn_mac_address_blank("00:00:00:00:00:00");
