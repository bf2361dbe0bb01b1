/*
 * Makes the list type for whole variables through the shared list macro.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnVariable.h"

VN_NAMED_LIST(VnVariableList, VnVariable, 121, "variable_list");
