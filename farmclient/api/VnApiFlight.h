#pragma once

// Flight checks and the process launcher of the running-job side.
//
// A job names commands to run before and after each of its instances and
// each of its agenda items; a worker adds its own check programs in
// directories of its configuration. The job's commands are shell command
// lines written by the submitter and run as they stand through a shell
// started from an argument vector (never a command line assembled here).
// The worker's check files are programs: each runs directly with its path as
// the one argument, so a file name can never be read as shell syntax.

#include "core/VnString.h"
#include "core/VnStringList.h"

class VnConfig;
class VnJob;

enum VnFlightCheckType {
    VN_INSTANCE_PREFLIGHT = 0,
    VN_INSTANCE_POSTFLIGHT = 1,
    VN_AGENDA_PREFLIGHT = 2,
    VN_AGENDA_POSTFLIGHT = 3
};

// The check files of the worker on this machine for the type: every
// executable regular file in the type's sub-directory of each directory named
// by its "worker_flight_check_path" option. Entries ".", ".." and text files
// (names ending in ".txt", any case: notes such as README.txt) are skipped.
VnStringList _vn_get_worker_flight_checks(VnFlightCheckType type);
// The same from a worker configuration section already at hand.
VnStringList _vn_get_worker_flight_checks(VnFlightCheckType type, const VnConfig& worker);

// Runs the job's commands for the type, then the worker's check files; 0, or
// the result of the first one that failed (the rest are not run).
int _vn_run_flight_checks(const VnJob& job, VnFlightCheckType type);
int _vn_run_flight_checks(const VnJob& job, VnFlightCheckType type, const VnConfig& worker);

// Runs one command line through a shell ("/bin/sh" when the shell is empty;
// with the login flag the shell is named "-<name>"), waits for it and sets
// "VN_SYSTEM_EXIT_CODE" to the result: 0, the exit status, or -1 when the
// process could not be created, waited for, or was stopped or ended by a
// signal.
int vnsystem(const VnString& shell, unsigned char login, const VnString& command);
int vnsystem(const VnString& shell, const VnString& command);
int vnsystem(const VnString& command);

int _vnsystem_unix(const VnString& shell, unsigned char login, const VnString& command);
// No launcher on that platform: always -1.
int _vnsystem_win32(const VnString& shell, unsigned char login, const VnString& command);

// Runs one program file without a shell (a script without "#!" line is handed
// to /bin/sh as a file, never as command text) and sets "VN_SYSTEM_EXIT_CODE"
// as vnsystem does.
int _vn_run_check_file(const VnString& path);
