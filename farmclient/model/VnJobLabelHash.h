#pragma once

#include "core/VnHash.h"
#include "model/VnJob.h"

// Jobs by label. Its XML element name is the bare type code, as peers
// write it.
VN_NAMED_HASH(VnJobLabelHash, VnJob, 116, "116");
