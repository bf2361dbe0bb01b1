#pragma once

// The client library's built-in defaults, keyed by numeric parameter id,
// and the process-wide installation directory on which several of them are
// built. Nothing here reads the disk.
//
// The installation directory carries a level recording who set it: 0 the
// built-in value, 2 the main configuration file, 3 the VN_DIR environment
// variable, 4 an explicit API initialisation with a program path. Only a
// strictly higher level replaces the directory, so the environment wins over
// the file and the first value seen at a level stays.

#include "core/VnString.h"

// Parameter ids named elsewhere in the library.
enum VnDefaultId {
    VN_DEFAULT_VNDIR = 0,
    VN_DEFAULT_SUPERVISOR_LOGPATH = 8,
    VN_DEFAULT_SUPERVISOR_PORT = 10,
    VN_DEFAULT_LOG_FOLDER = 13,
    VN_DEFAULT_SUPERVISOR_CACHE_DIR = 32,
    VN_DEFAULT_SUPERVISOR_HTTP_PORT = 48,
    VN_DEFAULT_SUPERVISOR_SUB_PORT = 49,
    VN_DEFAULT_LOCAL_CONFIG = 101,
    VN_DEFAULT_WORKER_LOGPATH = 111,
    VN_DEFAULT_WORKER_TEMPLATE_PATH = 112,
    VN_DEFAULT_WORKER_PORT = 113,
    VN_DEFAULT_WORKER_LOGMODE = 117,
    VN_DEFAULT_CLIENT_CONFIG = 301,
    VN_DEFAULT_CLIENT_TEMPLATE_PATH = 302,
    VN_DEFAULT_TMP_DIR = 304,
    VN_DEFAULT_CLIENT_JOB_FLAGS = 305,
    VN_DEFAULT_CLIENT_TIMEOUT = 306
};

// Levels of vn_default_set_vndir.
enum VnDirLevel {
    VN_DIR_LEVEL_BUILTIN = 0,
    VN_DIR_LEVEL_FILE = 2,
    VN_DIR_LEVEL_ENVIRONMENT = 3,
    VN_DIR_LEVEL_API = 4
};

// The text default of a parameter id; an unknown id writes a warning record
// to the debug stream and gives the empty text.
VnString vn_default_string(int id);
// The integer default of a parameter id; 0 for an unknown id.
int vn_default_int(int id);

// The alternative table of a branded installation.
VnString vn_oem_default_string(int id);
int vn_oem_default_int(int id);

VnString vn_default_get_vndir();
void vn_default_set_vndir(const VnString& dir, int level);
// Puts the installation directory back to the built-in value at level 0;
// for tests and for programs that host several farm set-ups in turn.
void vn_default_reset_vndir();

// The two secret parameters (ids 202 and 506) have no built-in value: the
// installation supplies them, and until then they are empty.
void vn_default_set_secret(int id, const VnString& value);
