#pragma once

#include "core/VnList.h"
#include "model/VnDuty.h"

// The running instances of the farm as the duty query returns them.
VN_NAMED_LIST(VnDutyList, VnDuty, 45, "duty_list");
