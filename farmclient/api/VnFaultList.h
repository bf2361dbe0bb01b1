#pragma once

#include "api/VnFault.h"
#include "core/VnList.h"

// The faults of one command result.
VN_NAMED_LIST(VnFaultList, VnFault, 186, "fault_list");
