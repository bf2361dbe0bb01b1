#pragma once

#include "core/VnList.h"
#include "core/VnMacAddress.h"

// Owning list of MAC addresses (type code 177).
VN_NAMED_LIST(VnMacAddressList, VnMacAddress, 177, "macaddress_list");
