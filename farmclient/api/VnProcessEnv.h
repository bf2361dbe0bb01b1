#pragma once

// The environment of the running job's process as the running-job side of
// the API sees it: the variables it reads (job and instance ids), the ones it
// sets for the job's commands (frame numbers, exit codes) and the ones every
// command it starts inherits.
//
// By default this is the process environment itself. A program that hosts a
// job without being started for it (tests, a development shell) can put a
// private environment record in its place; reads, writes and child
// processes then all go through that record and the process's own variables
// stay untouched.
//
// Threads: every access is serialised by one lock, so the library's own
// setenv calls never race each other or its own reads.

#include <string>
#include <vector>

#include "core/VnString.h"

class VnEnv;

class VnProcessEnv {
public:
    VnProcessEnv() = delete;

    // The value of a variable, empty when it is not set.
    static VnString value(const VnString& name);
    static bool exists(const VnString& name);
    // Sets a variable, replacing any earlier value.
    static void set(const VnString& name, const VnString& value);
    // Replaces the record's variables, file-creation mask and working
    // directory by the environment's, as VnEnv::setToEnv does (the record's
    // mounts stay).
    static void capture(VnEnv& out);
    // "NAME=value" entries for the environment of a child process.
    static std::vector<std::string> entries();

    // From now on a copy of the record stands in for the process
    // environment; null returns to the process's own.
    static void use(const VnEnv* replacement);
    static bool replaced();
};
