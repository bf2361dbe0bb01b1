#pragma once

#include "core/VnList.h"
#include "core/VnOption.h"

// Owning list of options (type code 54, XML "option_list").
VN_NAMED_LIST(VnOptionList, VnOption, 54, "option_list");
