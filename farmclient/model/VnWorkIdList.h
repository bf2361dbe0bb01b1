/*
 * Makes the list type for work item ids through the shared list macro.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnWorkId.h"

VN_NAMED_LIST(VnWorkIdList, VnWorkId, 60, "work_id_list");
