#pragma once

// Every family of the synchronous farm client API.

#include "api/VnApi.h"
#include "api/VnApiJobs.h"
