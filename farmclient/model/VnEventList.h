/*
 * Declares the list type for events, type code 17.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnEvent.h"

VN_NAMED_LIST(VnEventList, VnEvent, 17, "event_list");
