#pragma once

// The farm's flag tables and small enumerations, with the conversions between
// their numbers and the names people write in configuration files and
// records. Bits-to-names functions write the names of the set bits in table
// order joined by "," ("0" when no named bit is set); names-to-bits functions
// take either a plain integer or a comma list of names, skipping unknown
// names without complaint.

#include "core/VnString.h"

enum VnPreemptPolicy {
    VN_PREEMPT_DEFAULT = -1,
    VN_PREEMPT_DISABLED = 0,
    VN_PREEMPT_PASSIVE = 1,
    VN_PREEMPT_AGGRESSIVE = 2,
    VN_PREEMPT_MIXED = 3
};

enum VnSmartShareMode { VN_SMART_SHARE_NONE = 0, VN_SMART_SHARE_JOBS = 1 };

enum VnWorkerExecMode { VN_WORKER_EXEC_SERVICE = 0, VN_WORKER_EXEC_DESKTOP = 1 };

// Job flag bits used elsewhere in the library by number.
enum VnJobFlag {
    VN_JOB_FLAG_UNINTERRUPTIBLE = 0x1,
    VN_JOB_FLAG_AUTO_MOUNT = 0x8,
    VN_JOB_FLAG_NO_DEFAULTS = 0x80000
};

// Supervisor flag that switches the central preference store off.
const int VN_SUPERVISOR_FLAG_DISABLE_CENTRAL_PREFS = 0x40000;

VnString vn_supelog_flag_string(int bits);
int vn_supelog_flag_int(const VnString& text);
VnString vn_supervisor_verbosity_string(int bits);
int vn_supervisor_verbosity_int(const VnString& text);

VnString vn_supervisor_mode_flag_string(int bits);
int vn_supervisor_mode_flag_int(const VnString& text);

VnString vn_worker_flag_string(int bits);
int vn_worker_flag_int(const VnString& text);

VnString vn_supervisor_flag_string(int bits);
int vn_supervisor_flag_int(const VnString& text);

VnString vn_supervisor_language_flag_string(int bits);
int vn_supervisor_language_flag_int(const VnString& text);

VnString vn_supervisor_log_flag_string(int bits);
int vn_supervisor_log_flag_int(const VnString& text);

VnString vn_supervisor_manifest_flag_string(int bits);
int vn_supervisor_manifest_flag_int(const VnString& text);

VnString vn_client_flag_string(int bits);
int vn_client_flag_int(const VnString& text);

VnString vn_database_flag_string(int bits);
int vn_database_flag_int(const VnString& text);

VnString vn_job_flag_string(int bits);
int vn_job_flag_int(const VnString& text);
// True for an integer text, and for a comma list in which every item names a
// job flag.
bool vn_job_flag_valid(const VnString& text);

VnString vn_permission_flag_string(int bits);
int vn_permission_flag_int(const VnString& text);

VnString vn_preempt_policy_string(VnPreemptPolicy value);
int vn_preempt_policy_int(const VnString& text);
VnString vn_smart_share_mode_string(VnSmartShareMode value);
int vn_smart_share_mode_int(const VnString& text);
VnString vn_worker_exec_mode_string(VnWorkerExecMode value);
int vn_worker_exec_mode_int(const VnString& text);

// Sort comparison of two file paths by modification time, newest first: 1
// when a is older than b, -1 when newer, 0 when equal (a path that cannot be
// examined counts as time 0).
int vn_daemon_filecmp(const VnString* a, const VnString* b);
