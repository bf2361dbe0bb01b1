/*
 * Fetches configuration sections from the supervisor or a worker, sends worker configurations, and
 * translates option values and symbolic names. The fetching functions differ in the request they
 * fill in (peer, host, client, time-out) and meet in fetchConfig, which runs the exchange.
 * Translation rests on two constant tables that are searched from the front by exact name.
 * vndisplayconfig uses that side: it passes the options of a configuration through
 * vn_conf_param_to_string_or_integer, which hands flag options on to the flag table.
 */
#include "api/VnApiConfig.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "api/VnApi.h"
#include "config/VnFlags.h"
#include "core/VnClient.h"
#include "core/VnMessage.h"
#include "core/VnStringList.h"

namespace {

struct NamedValue {
    const char* name;
    int value;
};

// The two macros turn the entries of VnTags.def that use them into pairs of the constant's
// spelling and its code, so vnCONST follows that file without a second list to maintain.
const NamedValue kConstants[] = {
#define VN_NAMED_COMMAND(code, Name, text, constant) {#constant, code},
#define VN_ADMIN_ACTION(code, Name, constant) {#constant, code},
#include "core/VnTags.def"
#include "core/VnTags.h"
    {"VN_REVERSE", 1},
};

struct FlagTable {
    const char* name;
    VnString (*toNames)(int);
    int (*toBits)(const VnString&);
};

// Parameters may share converters: supervisor_verbosity is read with the supelog flags, and the
// two default security options with the permission flags. A new flag parameter needs a row here,
// or its translation comes out empty.
const FlagTable kFlagParameters[] = {
    {"supervisor_flags", vn_supervisor_flag_string, vn_supervisor_flag_int},
    {"supervisor_language_flags", vn_supervisor_language_flag_string,
     vn_supervisor_language_flag_int},
    {"supervisor_log_flags", vn_supervisor_log_flag_string, vn_supervisor_log_flag_int},
    {"supelog_flags", vn_supelog_flag_string, vn_supelog_flag_int},
    {"supervisor_verbosity", vn_supelog_flag_string, vn_supelog_flag_int},
    {"supervisor_manifest_flags", vn_supervisor_manifest_flag_string,
     vn_supervisor_manifest_flag_int},
    {"supervisor_job_flags", vn_job_flag_string, vn_job_flag_int},
    {"client_job_flags", vn_job_flag_string, vn_job_flag_int},
    {"job_flags", vn_job_flag_string, vn_job_flag_int},
    {"supervisor_mode_flags", vn_supervisor_mode_flag_string, vn_supervisor_mode_flag_int},
    {"worker_flags", vn_worker_flag_string, vn_worker_flag_int},
    {"client_flags", vn_client_flag_string, vn_client_flag_int},
    {"database_flags", vn_database_flag_string, vn_database_flag_int},
    {"permission_flags", vn_permission_flag_string, vn_permission_flag_int},
    {"supervisor_default_security", vn_permission_flag_string, vn_permission_flag_int},
    {"supervisor_default_group_security", vn_permission_flag_string, vn_permission_flag_int},
};

// strcmp stops at the first zero byte, so the length is compared as well: a text that goes on
// after an embedded zero byte does not match.
bool is(const VnString& text, const char* name) {
    return std::strcmp(text.value(), name) == 0 &&
           static_cast<size_t>(text.length()) == std::strlen(name);
}

bool fetchConfig(VnApiRequest& request, VnConfig& out) {
    request.invalidText = kVnConfigInvalid;
    return _vn_fetch_record(request, out);
}

}  // namespace

bool vnsupervisorconfig(VnConfig& out) {
    VnApiRequest request(kVnConfig);
    request.unreachable = VnApiRequest::kNoSupervisor;
    return fetchConfig(request, out);
}

bool vnsupervisorconfig(VnConfig& out, int timeoutMs) {
    // The request refers to this client by address. Declared before the request, it outlives it,
    // and the exchange is over before either goes away.
    VnClient client;
    client.conversetimeout(timeoutMs > 0 ? timeoutMs : client.config().client_timeout());
    VnApiRequest request(kVnConfig);
    request.unreachable = VnApiRequest::kNoSupervisor;
    request.client = &client;
    request.useTimeout = false;  // the client's own, set above
    return fetchConfig(request, out);
}

bool vnworkerconfig(const VnString& worker, VnConfig& out) {
    VnApiRequest request(kVnConfig);
    request.peer = VnApiRequest::kWorker;
    request.host = worker;
    request.unreachable = VnApiRequest::kNoWorker;
    return fetchConfig(request, out);
}

bool vnworkerconfig(const VnString& worker, VnConfig& out, int timeoutMs) {
    VnClient client;
    client.conversetimeout(timeoutMs > 0 ? timeoutMs : client.config().client_timeout());
    VnApiRequest request(kVnConfig);
    request.peer = VnApiRequest::kWorker;
    request.host = worker;
    request.unreachable = VnApiRequest::kNoWorker;
    request.client = &client;
    request.useTimeout = false;  // the client's own, set above
    return fetchConfig(request, out);
}

bool vnsendworkerconfig(VnConfigHash& configs) {
    VnApiRequest request(kVnSendWorkerConfig);
    request.content = &configs;
    // An error reply is a failure, not a success: the supervisor did not
    // take the configurations, and vnerror() tells why.
    request.examineErrors = true;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    if (!_vn_exchange(request, reply)) {
        return false;
    }
    // The request turns the checks off, so the refusal tag is compared here, after the exchange
    // itself has succeeded.
    return reply.tag() != VnMessage::kRefused;
}

bool vnlocalconfig(VnConfig& out) {
    out.load(VnClient::settingsPath());
    return true;
}

// The first matching entry wins, for example "VN_REVERSE" gives 1. A result of 0 cannot be told
// apart from a constant whose code is 0.
int vnCONST(const VnString& name) {
    for (const NamedValue& c : kConstants) {
        if (is(name, c.name)) {
            return c.value;
        }
    }
    return 0;
}

VnString vn_flags_to_string_or_integer(const VnString& name, const VnString& value) {
    for (const FlagTable& t : kFlagParameters) {
        if (is(name, t.name)) {
            // The value itself picks the direction: integer text goes through toNames, other text
            // through toBits, whose number is returned as text.
            if (value.isinteger()) {
                return t.toNames(value.integervalue());
            }
            return VnString(t.toBits(value));
        }
    }
    return VnString();
}

VnString vn_conf_param_to_string_or_integer(const VnString& name, const VnString& value) {
    // The "_flags" test matches anywhere in the name and does not consult the table, so a name
    // such as "my_flags", which has no row there, gives an empty string and not its value. The
    // three names spelled out are flag parameters whose names lack that part.
    if (std::strstr(name.value(), "_flags") != nullptr || is(name, "supervisor_default_security") ||
        is(name, "supervisor_default_group_security") || is(name, "supervisor_verbosity")) {
        return vn_flags_to_string_or_integer(name, value);
    }
    if (is(name, "supervisor_preempt_policy") ||
        is(name, "supervisor_smart_share_preempt_policy")) {
        if (value.isinteger()) {
            const int v = value.integervalue();
            // The range is tested before the cast, so a number outside the policies gives an empty
            // string and never becomes an enumeration value without a name.
            return v >= VN_PREEMPT_DISABLED && v <= VN_PREEMPT_MIXED
                       ? vn_preempt_policy_string(static_cast<VnPreemptPolicy>(v))
                       : VnString();
        }
        return VnString(vn_preempt_policy_int(value));
    }
    if (is(name, "supervisor_smart_share_mode")) {
        if (value.isinteger()) {
            const int v = value.integervalue();
            // Two single values are accepted here, not a range; other integers give an empty
            // string.
            return v == VN_SMART_SHARE_NONE || v == VN_SMART_SHARE_JOBS
                       ? vn_smart_share_mode_string(static_cast<VnSmartShareMode>(v))
                       : VnString();
        }
        return VnString(vn_smart_share_mode_int(value));
    }
    return value;
}

int vn_cmp_strings(const VnString& a, const VnString& b) {
    // Reduces the result of cmp to its sign: 7 becomes 1, -3 becomes -1 and 0 stays 0.
    const int c = a.cmp(b);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

void vndisplayconfig(const VnConfig& config) {
    // The list is owned here and freed on return, so the name pointers taken from it below must
    // not be kept.
    std::unique_ptr<VnStringList> names(config.optionlist());
    names->sort([](const VnString* a, const VnString* b) { return vn_cmp_strings(*a, *b); });
    std::printf("items: %d\n", names->length());
    for (int i = 0; i < names->length(); ++i) {
        const VnString* name = names->get(i);
        // An empty slot prints nothing but still uses up its number, and the item count above
        // includes it.
        if (name == nullptr) {
            continue;
        }
        const VnString& value = config.option(*name);
        const VnString shown = vn_conf_param_to_string_or_integer(*name, value);
        std::fwrite(VnString(i).value(), 1, static_cast<size_t>(VnString(i).length()), stdout);
        std::fputs(": ", stdout);
        // Names and values are written by length and not as C strings, so a zero byte inside one
        // does not cut the output short.
        std::fwrite(name->value(), 1, static_cast<size_t>(name->length()), stdout);
        std::fputc('=', stdout);
        std::fwrite(value.value(), 1, static_cast<size_t>(value.length()), stdout);
        // The translation follows in parentheses just when it differs. An option that has none
        // comes back unchanged and prints as plain name=value.
        if (shown != value) {
            std::fputs(" (", stdout);
            std::fwrite(shown.value(), 1, static_cast<size_t>(shown.length()), stdout);
            std::fputc(')', stdout);
        }
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}
