#pragma once

#include "core/VnHash.h"
#include "model/VnJobId.h"

// Job ids by text; its XML element name is the type code.
VN_NAMED_HASH(VnJobIdHash, VnJobId, 174, "174");
