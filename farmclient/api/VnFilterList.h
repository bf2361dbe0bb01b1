/*
 * Declares VnFilterList, a list of VnFilter with type number 21.
 */
#pragma once

#include "api/VnFilter.h"
#include "core/VnList.h"

VN_NAMED_LIST(VnFilterList, VnFilter, 21, "filter_list");
