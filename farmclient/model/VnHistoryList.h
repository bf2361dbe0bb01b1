/*
 * Declares the list type that history queries append their events to.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnHistory.h"

VN_NAMED_LIST(VnHistoryList, VnHistory, 35, "history_list");
