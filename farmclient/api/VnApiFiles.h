#pragma once

// Files that the supervisor serves: their names, and the files themselves.

#include "core/VnFileList.h"
#include "core/VnStringList.h"

// The names of the files the supervisor offers, appended to names.
bool vnlistfiles(VnStringList& names);
// The named files, one record per file, appended to files.
bool vngetfiles(VnStringList& names, VnFileList& files);
