/*
 * Declares the list type for callback ids, type code 198.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnCallbackId.h"

VN_NAMED_LIST(VnCallbackIdList, VnCallbackId, 198, "callback_id_list");
