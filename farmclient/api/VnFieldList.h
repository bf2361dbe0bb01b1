/*
 * Declares VnFieldList, a list of VnField with type number 23.
 */
#pragma once

#include "api/VnField.h"
#include "core/VnList.h"

VN_NAMED_LIST(VnFieldList, VnField, 23, "field_list");
