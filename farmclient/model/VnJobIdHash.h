#pragma once

#include "core/VnHash.h"
#include "model/VnJobId.h"

// Job ids by text.
VN_NAMED_HASH(VnJobIdHash, VnJobId, 174, "job_id_hash");
