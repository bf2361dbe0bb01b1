#pragma once

#include "core/VnHostname.h"
#include "core/VnList.h"

// Owning list of host names: the workers addressed by worker orders, the
// supervisor hosts of the client settings and the answers of discovery.
VN_NAMED_LIST(VnHostnameList, VnHostname, 64, "host_name_list");
