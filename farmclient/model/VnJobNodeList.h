#pragma once

#include "core/VnList.h"
#include "model/VnJobNode.h"

// The nodes of a job graph, in the order the graph compiles them.
VN_NAMED_LIST(VnJobNodeList, VnJobNode, 115, "job_node_list");
