#pragma once

// Orders to workers: shut down, reboot, lock and queue through the
// supervisor (workers selected by the order's filters); removal and
// restoration of worker records and the farm's resource table on the
// supervisor; changes of one worker's resources, properties and variables
// sent to the worker itself.
//
// Orders through the supervisor and changes sent to a worker keep the
// client's own 30000 ms time-out; the supervisor-record functions use the
// API time-out. An error reply is a failure whose error stays in vnerror();
// a refusal leaves code 2054 ("access denied").

#include "api/VnOrder.h"
#include "core/VnHostnameList.h"
#include "core/VnString.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"
#include "core/VnTags.h"
#include "model/VnResourceList.h"

// The workers that the supervisor reports as reached are appended to hosts.
bool vnworkershutdown(VnOrder& order, VnHostnameList& hosts);
bool vnworkerreboot(VnOrder& order, VnHostnameList& hosts);
bool vnworkerlock(VnOrder& order, VnHostnameList& hosts);
bool vnworkerqueue(VnOrder& order, VnHostnameList& hosts);
// Locks one worker named by its MAC address, IPv4 address or name.
bool vnworkerlock(const VnString& lock, const VnString& worker);

bool vnworkerdelete(VnStringList& workers);
bool vnworkerundelete(VnStringList& workers);
bool vnremovehost(VnStringList& workers);

// Replaces resources of the farm's resource table / appends the table to
// list.
bool vnupdateresource(VnResourceList& resources);
bool vnresource(VnResourceList& list);

bool vndeleteworkerresources(const VnString& worker, VnStringList& names);
bool vndeleteworkerproperties(const VnString& worker, VnStringList& names);
// For farm administrators only: the text ("class.name=value,...") is read
// into a list and sent to the worker.
bool vnworkerupdateresources(const VnString& text, const VnString& worker);
bool vnworkerupdateproperties(const VnString& text, const VnString& worker);
bool vnupdateworkerresources(const VnString& worker, const VnString& text);
bool vnupdateworkerproperties(const VnString& worker, const VnString& text);
bool vnworkerupdatevars(VnStringHash& variables, const VnString& worker);
