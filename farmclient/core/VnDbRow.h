#pragma once

#include "core/VnDbField.h"
#include "core/VnList.h"

// One database row: its fields in column order (type code 202, XML "db_row").
VN_NAMED_LIST(VnDbRow, VnDbField, 202, "db_row");
