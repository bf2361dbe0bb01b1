#pragma once

#include "core/VnDbRow.h"
#include "core/VnList.h"

// The rows of a database reply, such as the central preference query
// (type code 203, XML "db_rows").
VN_NAMED_LIST(VnDbRows, VnDbRow, 203, "db_rows");
