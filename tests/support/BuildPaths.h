#pragma once

// Places of the checkout and of the build that tests use (the schema files,
// the farm program, the Python files, the screenshot folder ...). The build
// names them relative to its own root, the folder holding CMakeCache.txt, so
// that no compiled test holds an absolute path: a test compiled in one clone
// then hashes alike in a clone elsewhere and the compiler cache serves it.
// The root is found when the test runs, from where the running program lies
// (every test program is built inside the build tree).

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef QT_CORE_LIB
#include <QString>
#endif

namespace vntest {

inline const std::string& buildRoot() {
    static const std::string root = [] {
        char exe[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            std::string dir(exe, static_cast<size_t>(n));
            // A build tree is a few folders deep; the loop ends at / anyway.
            for (size_t slash = dir.rfind('/'); slash != std::string::npos && slash > 0;
                 slash = dir.rfind('/')) {
                dir.resize(slash);
                if (::access((dir + "/CMakeCache.txt").c_str(), F_OK) == 0) {
                    return dir;
                }
            }
        }
        std::fprintf(stderr, "tests: this program does not lie inside a build tree\n");
        std::abort();
    }();
    return root;
}

// A place the build names relative to its root (a compile definition).
inline std::string builtPath(const char* relative) {
    return buildRoot() + "/" + relative;
}

#ifdef QT_CORE_LIB
inline QString qBuiltPath(const char* relative) {
    return QString::fromStdString(builtPath(relative));
}
#endif

}  // namespace vntest
