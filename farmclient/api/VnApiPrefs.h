#pragma once

// The farm's users and their rights, the administrator question, and the
// central preference rows that the supervisor keeps.

#include "api/VnAccess.h"
#include "api/VnPreference.h"
#include "core/VnDbRows.h"
#include "core/VnString.h"

// The farm's users with their rights, appended to users.
bool vnusers(VnAccessList& users);
// True when the supervisor says the user is a farm administrator (its value
// is exactly "1"); false for every other answer and every failure.
bool vnisadmin(const VnString& user);

// The rows that match the pattern. rows is emptied first: it holds only the
// reply's rows after success and nothing after a failure.
bool vn_get_preferences(VnPreference& pattern, VnDbRows& rows);
// True unless the supervisor could not be reached or sent an error reply
// (kept in vnerror()).
bool vn_set_preference(VnPreference& preference);
bool vn_delete_preference(VnPreference& preference);
