#pragma once

// The administrative side of the API: supervisor modes, worker rescans and
// reconfiguration, resync, reset and backup, rights of users and groups, a
// general administrative order with its result, and the rewrite of the local
// main configuration file.

#include "api/VnAdminOrder.h"
#include "api/VnAdminResult.h"
#include "config/VnConfig.h"
#include "core/VnString.h"
#include "core/VnStringList.h"

// A general order; result receives the supervisor's result part.
bool vnadmincommand(VnAdminOrder& order, VnAdminResult& result);
// One administrative command word.
bool vnadmincommand(const VnString& word);

bool vncapturehosts();
bool vnconfigworkers();
bool vnresync();
bool vnreset();
bool vnbackup();

// Mode names ("reject_submit", "stop_activity", "enforce_password", as a
// comma list) or an integer; an unknown mode fails before any conversation.
bool vnsupervisorsetmode(const VnString& mode);
bool vnsupervisorunsetmode(const VnString& mode);

// Rights changes; true exactly when the supervisor acknowledged. An empty
// user list fails without a conversation.
bool vnadmingroupperm(const VnString& method, int value, const VnString& group,
                      VnStringList& users);
bool vngrouppermissions(const VnString& method, int value, const VnString& group,
                        VnStringList& users);
bool vnadminuserperm(const VnString& method, int value, VnStringList& users);
bool vnuserpermissions(const VnString& method, int value, VnStringList& users);

// Kept for callers of older versions; they do nothing and succeed.
bool vnsupervisorlock();
bool vnsupervisorunlock();

// Pours the configuration into the main configuration file's text and writes
// it back in place; the save's result (1 written, 0 not).
int vnlocalupdateconfig(VnConfig& config);
