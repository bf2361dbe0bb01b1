/*
 * Declares the list type for VnAssignment through the shared VN_NAMED_LIST macro.
 */
#pragma once

#include "core/VnList.h"
#include "model/VnAssignment.h"

VN_NAMED_LIST(VnAssignmentList, VnAssignment, 26, "assignment_list");
