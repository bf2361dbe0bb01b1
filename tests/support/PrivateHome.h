#pragma once

// A private home for a whole test binary: HOME and the XDG folders point
// into a private temporary folder, so that nothing a test does (settings
// files, caches) reaches the user's own. Make one static instance per
// binary, so that it is in place before main and before Qt first reads
// those folders:
//
//   static vntest::PrivateHome home;

#include <stdlib.h>

#include <string>

#include "TempFolder.h"

namespace vntest {

class PrivateHome {
public:
    PrivateHome() : folder_("vnhome") {
        const std::string& home = folder_.path();
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder_.mkdirs("config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", folder_.mkdirs("data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", folder_.mkdirs("cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder_.mkdirs("runtime").c_str(), 1);
    }
    const std::string& path() const { return folder_.path(); }

private:
    TempFolder folder_;
};

}  // namespace vntest
