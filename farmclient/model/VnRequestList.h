/*
 * Declares the list type for requests, with its code and XML name.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnRequest.h"

VN_NAMED_LIST(VnRequestList, VnRequest, 94, "request_list");
