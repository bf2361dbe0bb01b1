/*
 * Turns user ids into lower-case login names through the reentrant user database lookup, enlarging
 * the scratch buffer until the entry fits, and keeps the name of the process's own account after
 * the first request.
 */
#include "util/SystemUtil.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace util {

QString usernameForUid(unsigned int uid) {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    size_t size = suggested > 0 ? static_cast<size_t>(suggested) : 1024;
    // getpwuid_r: the plain getpwuid shares one static buffer between threads.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd* found = nullptr;
        const int rc =
            getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE) {
            // Starting from the 1024 fallback, the eight attempts reach from 1 KiB to 16 MiB.
            size *= 4;
            continue;
        }
        // An id without an entry gives rc 0 and a null found, so the return code alone is not
        // enough.
        if (rc != 0 || found == nullptr || found->pw_name == nullptr) {
            return QString();
        }
        // pw_name points into buffer, so the text is copied out before the buffer goes away.
        return QString::fromUtf8(found->pw_name).toLower();
    }
    return QString();
}

QString username() {
    static const QString name = usernameForUid(static_cast<unsigned int>(getuid()));
    return name;
}

}  // namespace util
