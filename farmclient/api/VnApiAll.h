#pragma once

// Every family of the synchronous farm client API.

#include "api/VnApi.h"
#include "api/VnApiAdmin.h"
#include "api/VnApiCommands.h"
#include "api/VnApiConfig.h"
#include "api/VnApiFiles.h"
#include "api/VnApiFlight.h"
#include "api/VnApiJobFiles.h"
#include "api/VnApiJobs.h"
#include "api/VnApiLogs.h"
#include "api/VnApiPasswords.h"
#include "api/VnApiPing.h"
#include "api/VnApiPrefs.h"
#include "api/VnApiRunning.h"
#include "api/VnApiSubmit.h"
#include "api/VnApiWait.h"
#include "api/VnApiWorkerOrders.h"
#include "api/VnProcessEnv.h"
