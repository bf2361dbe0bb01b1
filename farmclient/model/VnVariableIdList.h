/*
 * Makes the list type for variable ids through the shared list macro.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnVariableId.h"

VN_NAMED_LIST(VnVariableIdList, VnVariableId, 131, "variable_id_list");
