#pragma once

#include "core/VnHash.h"
#include "model/VnVariable.h"

// Variables by name.
VN_NAMED_HASH(VnVariableHash, VnVariable, 122, "variable_hash");
