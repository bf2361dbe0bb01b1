/*
 * Converts between flag numbers or small enumeration values and their names, driven by constant
 * name tables. The public functions are thin wrappers that hand a table to one of two helper
 * pairs: tostring and toint treat a row's number as a bit mask, while enumstring and enumint treat
 * it as a whole value. Name lists are cut up by VnExpression::split before lookup. Job flags use
 * one table for writing and a wider one for reading, so an alternative spelling is accepted but
 * not written. The file comparison at the end stands apart and uses no table.
 */
#include "config/VnFlags.h"

#include <sys/stat.h>

#include "config/VnExpression.h"
#include "core/VnStringList.h"

namespace {

// One name with its number. The number is a mask in the flag tables but a plain value, possibly 0
// or -1, in the enumeration tables, so a table must go only to the helper pair that fits it.
struct FlagRow {
    int bit;
    const char* name;
};

// Walks the table rather than the bits, so row order decides the order of the names and set bits
// without a row are dropped. With kWorker, 0x3 gives "dynamic,dedicated" because the 0x2 row comes
// first. N is deduced from the array, so adding a row needs no count to be updated.
template <size_t N>
VnString tostring(const FlagRow (&table)[N], int bits) {
    VnString out;
    for (const FlagRow& row : table) {
        if (bits & row.bit) {
            if (out.length() > 0) {
                out += ',';
            }
            out += row.name;
        }
    }
    // Zero is written as a number so that toint reads it back through its integer branch.
    if (out.length() == 0) {
        out = "0";
    }
    return out;
}

// Inverse of tostring, except that integer text is returned as it stands, including bits that have
// no row. With kWorker, "ssl,dynamic" gives 0x20 | 0x2 = 0x22, and "34" gives the same number
// directly.
template <size_t N>
int toint(const FlagRow (&table)[N], const VnString& text) {
    if (text.isinteger()) {
        return text.integervalue();
    }
    // The split appends to the list it is given, so it has to start with a fresh one.
    VnStringList items;
    VnExpression::split(text, items);
    int bits = 0;
    for (int i = 0; i < items.length(); ++i) {
        const VnString& item = *items.get(i);
        for (const FlagRow& row : table) {
            if (item == VnString(row.name)) {
                // Combining with OR makes a repeated name harmless and lets several rows share a
                // bit, as kJobRead needs. Adding instead would turn a name given twice into a
                // different bit.
                bits |= row.bit;
            }
        }
    }
    return bits;
}

const FlagRow kSupelog[] = {
    {0x1, "startup"},   {0x2, "work"},        {0x4, "subjob"},     {0x8, "job"},
    {0x10, "host"},     {0x20, "log"},        {0x40, "admin"},     {0x80, "command"},
    {0x100, "query"},   {0x200, "sync"},      {0x400, "queue"},    {0x800, "callback"},
    {0x1000, "debug"},  {0x2000, "error"},    {0x4000, "warning"}, {0x8000, "security"},
    {0x10000, "auth"},  {0x20000, "preempt"}, {0x40000, "memory"}, {0x80000, "web"},
    {0x100000, "info"}, {0x400000, "file"}};

// These rows are independent masks, so modes combine: 0x3 is written as
// "reject_submit,stop_activity".
const FlagRow kSupervisorMode[] = {
    {0x1, "reject_submit"}, {0x2, "stop_activity"}, {0x4, "enforce_password"}};

// The rows are not in bit order, and the order shows in the written text. The numbers belong to
// this table alone: "ssl" is 0x20 here but 0x40 in kSupervisor and kClient.
const FlagRow kWorker[] = {
    {0x2, "dynamic"},      {0x1, "dedicated"},       {0x4, "auto_mount"},
    {0x8, "remove_logs"},  {0x10, "load_profile"},   {0x40, "rotate_logs"},
    {0x20, "ssl"},         {0x80, "enable_winbind"}, {0x100, "disable_quickboot"},
    {0x200, "auto_remove"}};

// The 0x40000 row has to agree with VN_SUPERVISOR_FLAG_DISABLE_CENTRAL_PREFS in the header, which
// repeats the number.
const FlagRow kSupervisor[] = {{0x1, "enforce_password"},
                               {0x2, "host_recontact"},
                               {0x4, "heartbeat_monitor"},
                               {0x800, "running_monitor"},
                               {0x8, "clone_logs"},
                               {0x10, "remove_logs"},
                               {0x20, "master"},
                               {0x40, "ssl"},
                               {0x80, "multicast"},
                               {0x100, "schedule"},
                               {0x400, "stub_optimize"},
                               {0x200, "rotate_logs"},
                               {0x1000, "retry_busy"},
                               {0x2000, "ignore_duplicate_peer"},
                               {0x4000, "enable_max_connections"},
                               {0x8000, "enable_prediction"},
                               {0x10000, "disable_submit_check"},
                               {0x20000, "archive_jobs"},
                               {0x40000, "disable_central_prefs"}};

const FlagRow kLanguage[] = {{0x1, "vorn"},           {0x2, "perl"},  {0x4, "python"},
                             {0x8, "post"},           {0x10, "mail"}, {0x20, "dependency"},
                             {0x40, "auto_wrangling"}};

// Shares names with kSupelog but not numbers: "job" is 0x1 here and 0x8 there. A number made with
// one table must not be read with the other.
const FlagRow kSupervisorLog[] = {{0x1, "job"},   {0x2, "subjob"}, {0x4, "work"}, {0x8, "callback"},
                                  {0x10, "user"}, {0x20, "admin"}, {0x40, "mail"}};

const FlagRow kManifest[] = {{0x1, "job"}, {0x2, "subjob"}, {0x4, "work"}};

// Only these two bits have names, so a value such as 0x1 is written as "0".
const FlagRow kClient[] = {{0x40, "ssl"}, {0x80, "restrict_domain"}};

const FlagRow kDatabase[] = {{0x1, "lazy"}, {0x2, "log_times"}};

// Written in this order; the reader also knows the old spelling of bit 0x1.
const FlagRow kJob[] = {{0x1, "uninterruptible"},
                        {0x2, "memory_hard_limit"},
                        {0x4, "grid"},
                        {0x40, "thrifty"},
                        {0x20, "expand"},
                        {0x8, "auto_mount"},
                        {0x10, "export_environment"},
                        {0x100, "host_list"},
                        {0x200, "elite"},
                        {0x400, "mail"},
                        {0x800, "disable_windows_job_object"},
                        {0x1000, "disable_cpu_limit"},
                        {0x2000, "disable_auto_complete"},
                        {0x4000, "auto_wrangling"},
                        {0x8000, "p_agenda"},
                        {0x10000, "migrate_on_frame_retry"},
                        {0x20000, "convert_path"},
                        {0x40000, "enable_windows_job_object"},
                        {0x80000, "no_defaults"}};

// Repeats the rows of kJob and adds a second spelling for 0x1. The extra row cannot live in kJob,
// because tostring would then write both spellings whenever that bit is set. A new job flag has to
// be added to both tables, or it will be written but not read, or the reverse.
const FlagRow kJobRead[] = {{0x1, "uninterruptible"},
                            {0x1, "uninterruptable"},
                            {0x2, "memory_hard_limit"},
                            {0x4, "grid"},
                            {0x40, "thrifty"},
                            {0x20, "expand"},
                            {0x8, "auto_mount"},
                            {0x10, "export_environment"},
                            {0x100, "host_list"},
                            {0x200, "elite"},
                            {0x400, "mail"},
                            {0x800, "disable_windows_job_object"},
                            {0x1000, "disable_cpu_limit"},
                            {0x2000, "disable_auto_complete"},
                            {0x4000, "auto_wrangling"},
                            {0x8000, "p_agenda"},
                            {0x10000, "migrate_on_frame_retry"},
                            {0x20000, "convert_path"},
                            {0x40000, "enable_windows_job_object"},
                            {0x80000, "no_defaults"}};

// "reset" is 0x100000 but sits before "requeue", so 0x108000 is written as "reset,requeue". No row
// implies another: "admin" sets just its own bit, 0x40000000, the highest one a positive 32-bit
// int can hold.
const FlagRow kPermission[] = {{0x1, "submit_job"},
                               {0x2, "submit_callback"},
                               {0x4, "submit_global_callback"},
                               {0x8, "bump"},
                               {0x10, "kill"},
                               {0x20, "remove"},
                               {0x40, "modify"},
                               {0x80, "preempt"},
                               {0x100, "block"},
                               {0x200, "interrupt"},
                               {0x400, "complete"},
                               {0x800, "unblock"},
                               {0x1000, "suspend"},
                               {0x2000, "resume"},
                               {0x4000, "retry"},
                               {0x100000, "reset"},
                               {0x8000, "requeue"},
                               {0x10000, "migrate"},
                               {0x20000, "shove"},
                               {0x40000, "fail"},
                               {0x80000, "retire"},
                               {0x8000000, "lock_host"},
                               {0x10000000, "sudo_admin"},
                               {0x20000000, "impersonate"},
                               {0x40000000, "admin"}};

// Whole values, not masks. Under tostring the -1 row would match any nonzero number and the 0 row
// would never match, so this table goes through enumstring and enumint.
const FlagRow kPreempt[] = {
    {-1, "default"}, {0, "disabled"}, {1, "passive"}, {2, "aggressive"}, {3, "mixed"}};
const FlagRow kSmartShare[] = {{0, "none"}, {1, "jobs"}};
const FlagRow kExecMode[] = {{0, "service"}, {1, "desktop"}};

// Compares for equality and returns the first match; a value without a row gives the caller's
// fallback text.
template <size_t N>
VnString enumstring(const FlagRow (&table)[N], int value, const char* other) {
    for (const FlagRow& row : table) {
        if (row.bit == value) {
            return VnString(row.name);
        }
    }
    return VnString(other);
}

// Matches the whole text against one name. Unlike toint it does not split lists or accept numbers,
// so "2" gives the fallback and not row 2.
template <size_t N>
int enumint(const FlagRow (&table)[N], const VnString& text, int other) {
    for (const FlagRow& row : table) {
        if (text == VnString(row.name)) {
            return row.bit;
        }
    }
    return other;
}

// Modification time in whole seconds. The null test must come first, since the path is
// dereferenced for stat; a null path and a failed stat both give 0.
long long modified(const VnString* path) {
    struct stat st;
    if (!path || ::stat(path->value(), &st) != 0) {
        return 0;
    }
    return static_cast<long long>(st.st_mtime);
}

}  // namespace

VnString vn_supelog_flag_string(int bits) {
    return tostring(kSupelog, bits);
}
int vn_supelog_flag_int(const VnString& text) {
    return toint(kSupelog, text);
}
// Uses the same table as the supelog functions, so a change to kSupelog alters both settings.
VnString vn_supervisor_verbosity_string(int bits) {
    return tostring(kSupelog, bits);
}
int vn_supervisor_verbosity_int(const VnString& text) {
    return toint(kSupelog, text);
}

VnString vn_supervisor_mode_flag_string(int bits) {
    return tostring(kSupervisorMode, bits);
}
int vn_supervisor_mode_flag_int(const VnString& text) {
    return toint(kSupervisorMode, text);
}

VnString vn_worker_flag_string(int bits) {
    return tostring(kWorker, bits);
}
int vn_worker_flag_int(const VnString& text) {
    return toint(kWorker, text);
}

VnString vn_supervisor_flag_string(int bits) {
    return tostring(kSupervisor, bits);
}
int vn_supervisor_flag_int(const VnString& text) {
    return toint(kSupervisor, text);
}

VnString vn_supervisor_language_flag_string(int bits) {
    return tostring(kLanguage, bits);
}
int vn_supervisor_language_flag_int(const VnString& text) {
    return toint(kLanguage, text);
}

VnString vn_supervisor_log_flag_string(int bits) {
    return tostring(kSupervisorLog, bits);
}
int vn_supervisor_log_flag_int(const VnString& text) {
    return toint(kSupervisorLog, text);
}

VnString vn_supervisor_manifest_flag_string(int bits) {
    return tostring(kManifest, bits);
}
int vn_supervisor_manifest_flag_int(const VnString& text) {
    return toint(kManifest, text);
}

VnString vn_client_flag_string(int bits) {
    return tostring(kClient, bits);
}
int vn_client_flag_int(const VnString& text) {
    return toint(kClient, text);
}

VnString vn_database_flag_string(int bits) {
    return tostring(kDatabase, bits);
}
int vn_database_flag_int(const VnString& text) {
    return toint(kDatabase, text);
}

VnString vn_job_flag_string(int bits) {
    return tostring(kJob, bits);
}
// Reads with the wider table: "uninterruptable" gives 0x1, which vn_job_flag_string writes back as
// "uninterruptible".
int vn_job_flag_int(const VnString& text) {
    return toint(kJobRead, text);
}

// Catches names that vn_job_flag_int skips silently: "grid,foo" converts to 0x4 there but is
// refused here.
bool vn_job_flag_valid(const VnString& text) {
    if (text.isinteger()) {
        return true;
    }
    VnStringList items;
    VnExpression::split(text, items);
    for (int i = 0; i < items.length(); ++i) {
        // Converting one item at a time makes 0 mean an unmatched name, which works because no row
        // in kJobRead has the number 0.
        if (vn_job_flag_int(*items.get(i)) == 0) {
            return false;
        }
    }
    return true;
}

VnString vn_permission_flag_string(int bits) {
    return tostring(kPermission, bits);
}
int vn_permission_flag_int(const VnString& text) {
    return toint(kPermission, text);
}

VnString vn_preempt_policy_string(VnPreemptPolicy value) {
    return enumstring(kPreempt, value, "");
}
// Unknown text gives 0, the same result as "disabled"; "default" gives -1.
int vn_preempt_policy_int(const VnString& text) {
    return enumint(kPreempt, text, 0);
}

VnString vn_smart_share_mode_string(VnSmartShareMode value) {
    return enumstring(kSmartShare, value, "");
}
int vn_smart_share_mode_int(const VnString& text) {
    return enumint(kSmartShare, text, 0);
}

VnString vn_worker_exec_mode_string(VnWorkerExecMode value) {
    return enumstring(kExecMode, value, "unknown");
}
// The fallback is -1 because 0 already means "service", so callers can tell an unknown name from a
// real mode.
int vn_worker_exec_mode_int(const VnString& text) {
    return enumint(kExecMode, text, -1);
}

// With times 100 for a and 200 for b the result is 1, which places b first in an ascending sort.
// Comparing instead of subtracting avoids squeezing a long long difference into an int, where the
// sign could be lost.
int vn_daemon_filecmp(const VnString* a, const VnString* b) {
    const long long ta = modified(a);
    const long long tb = modified(b);
    if (ta < tb) {
        return 1;
    }
    if (ta > tb) {
        return -1;
    }
    return 0;
}
