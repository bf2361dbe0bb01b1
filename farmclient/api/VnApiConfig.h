#pragma once

// Farm configuration: the supervisor's and a worker's configuration as
// sections, sending worker configurations to the supervisor, the local main
// configuration file, and the translation of configuration values and
// symbolic constants for people and scripts.

#include "config/VnConfig.h"
#include "core/VnString.h"

bool vnsupervisorconfig(VnConfig& out);
// The same with a time-out of its own for this one call (a value below 1:
// the client_timeout setting): the stored time-out is neither used nor
// changed, so other threads' calls keep theirs meanwhile.
bool vnsupervisorconfig(VnConfig& out, int timeoutMs);
bool vnworkerconfig(const VnString& worker, VnConfig& out);
// The worker's configuration with a time-out of its own for this one call,
// as vnsupervisorconfig(out, timeoutMs).
bool vnworkerconfig(const VnString& worker, VnConfig& out, int timeoutMs);
// True when the supervisor took the configurations: a refusal or an error
// reply (kept in vnerror()) gives false.
bool vnsendworkerconfig(VnConfigHash& configs);

// Loads the main configuration file (the one clients read their settings
// from) into out; true also when the file is missing (out is then invalid).
bool vnlocalconfig(VnConfig& out);

// The value of a symbolic command or admin action name; 0 for other names.
int vnCONST(const VnString& name);

// Flag bits to names (for an integer value) or names to bits (otherwise) for
// the flag parameters; empty for any other parameter.
VnString vn_flags_to_string_or_integer(const VnString& name, const VnString& value);
// The displayable counterpart of a configuration value: flags and the
// preemption and smart-share enumerations translated, others unchanged.
VnString vn_conf_param_to_string_or_integer(const VnString& name, const VnString& value);
// Prints the options, sorted by name, with their translations, to standard
// output.
void vndisplayconfig(const VnConfig& config);
// 1 when a sorts after b, -1 before, 0 equal.
int vn_cmp_strings(const VnString& a, const VnString& b);
