/*
 * Declares the list type that carries job ids.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnJobId.h"

VN_NAMED_LIST(VnJobIdList, VnJobId, 18, "job_id_list");
