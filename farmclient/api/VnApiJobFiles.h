#pragma once

// Job defaults, job types and job files.
//
// Before a job is submitted it is completed with defaults: first the
// submitting client's settings, then the definition of its job type, and
// finally the process environment it carries to the workers. Values the
// submitter set always win. Jobs are also written to files and read back
// (binary or XML form), which the development environment of the running
// side uses.

#include "core/VnString.h"

class VnClientConfig;
class VnJob;
class VnStringList;

// Completes the job, and first each of its child jobs, with the client
// settings read afresh, its job type's definition found along the usual
// search path and the process environment (VnProcessEnv). Nothing for null.
void _vn_jobinit(VnJob* job, const VnString& path);
// The same with the settings given and the job type looked up along
// `typesearchpath` (see VnJobConfig::searchpath).
void _vn_jobinit(VnJob* job, const VnString& path, const VnClientConfig& settings,
                 const VnString& typesearchpath);

// Appends the names of the available job types and returns how many names
// the list holds afterwards (including those it held before).
int vnjobtypeavailable(const VnString& path, VnStringList& list);
int vnjobtypeavailable(const VnString& path, VnStringList& list, const VnClientConfig& settings);

// One option of a job type's definition; resolved against the type's
// directory when `resolve` is set. Empty when the type or option is missing.
VnString vnjobconfig(const VnString& type, const VnString& option, unsigned char resolve);
VnString vnjobconfig(const VnString& type, const VnString& option, unsigned char resolve,
                     const VnString& typesearchpath);

// Kinds of job files.
enum VnJobFileKind { VN_JOB_FILE_AUTO = 0, VN_JOB_FILE_BINARY = 1, VN_JOB_FILE_XML = 2 };

// Writes the job to the file (kind 2: XML form, any other: binary form),
// readable by its owner only since a job may hold its password. Returns the
// bytes written, 0 when the file cannot be written.
int vnarchivejob(const VnString& path, VnJob& job, int kind);
// Reads a job from the file: kind 2 the XML form; kind 0 the binary form,
// else the first job of an XML job list, else one job in XML form; any other
// kind the binary form. Returns the bytes read, 0 on failure.
int vnrecoverjob(const VnString& path, VnJob& job, int kind);
