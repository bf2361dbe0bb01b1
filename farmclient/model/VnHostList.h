/*
 * Declares the list type for worker records through the shared macro.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnHost.h"

VN_NAMED_LIST(VnHostList, VnHost, 12, "host_list");
