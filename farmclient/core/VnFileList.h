#pragma once

#include "core/VnFile.h"
#include "core/VnList.h"

// Owning list of file records (type code 119), as files travel in messages.
VN_NAMED_LIST(VnFileList, VnFile, 119, "file_list");
