#pragma once

#include "core/VnHash.h"
#include "model/VnWork.h"

// Work items by name.
VN_NAMED_HASH(VnWorkHash, VnWork, 70, "work_hash");
