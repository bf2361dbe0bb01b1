/*
 * Turns preference and user questions into supervisor requests and leaves the sending to the
 * shared exchange and fetch helpers. Reads fill the caller's list or record, while the two
 * preference writes share one helper and differ only in the request tag.
 */
#include "api/VnApiPrefs.h"

#include "api/VnApi.h"
#include "core/VnMessage.h"
#include "core/VnStringList.h"
#include "core/VnTags.h"
#include "model/VnValue.h"

namespace {

// The reply is received and then dropped, so the result says only whether the exchange went
// through.
bool writePreference(int tag, VnPreference& preference) {
    VnApiRequest request(tag);
    request.content = &preference;
    request.unreachable = VnApiRequest::kNoSupervisor;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    return _vn_exchange(request, reply);
}

}  // namespace

bool vnusers(VnAccessList& users) {
    VnApiRequest request(kVnUsers);
    request.unreachable = VnApiRequest::kNoSupervisor;
    request.examineErrors = false;
    return _vn_fetch_list(request, users);
}

bool vnisadmin(const VnString& user) {
    VnStringList names;
    names.push(new VnString(user));
    VnApiRequest request(kVnIsAdmin);
    request.content = &names;
    request.unreachable = VnApiRequest::kNoSupervisor;
    request.examineErrors = false;
    VnValue answer;
    if (!_vn_fetch_record(request, answer)) {
        return false;
    }
    // Compared as text, so "01" or "true" counts as no.
    return answer.value() == VnString("1");
}

bool vn_get_preferences(VnPreference& pattern, VnDbRows& rows) {
    rows.clear();
    VnApiRequest request(kVnGetPreferences);
    request.content = &pattern;
    request.unreachable = VnApiRequest::kNoSupervisor;
    return _vn_fetch_list(request, rows);
}

bool vn_set_preference(VnPreference& preference) {
    return writePreference(kVnSetPreference, preference);
}

bool vn_delete_preference(VnPreference& preference) {
    return writePreference(kVnDeletePreference, preference);
}
