#pragma once

#include "core/VnList.h"
#include "model/VnJobLink.h"

// The links of a job graph, in the order the graph's compile step reads them.
VN_NAMED_LIST(VnJobLinkList, VnJobLink, 112, "job_link_list");
