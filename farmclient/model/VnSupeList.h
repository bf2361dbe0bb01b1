/*
 * Declares the list of supervisors, with type code 173 and XML name "supe_list".
 */
#pragma once

#include "core/VnList.h"
#include "model/VnSupe.h"

VN_NAMED_LIST(VnSupeList, VnSupe, 173, "supe_list");
