/*
 * Lists directories, tests paths, and creates, measures or deletes directory trees. The
 * constructor takes one snapshot of the names, which length() and get() serve without touching the
 * disk again. remove() and size() open the top directory and pass its descriptor to a recursive
 * walker, which owns it from then on and reaches entries relative to it. Both forms of make()
 * create directories through makeOne().
 */
#include "core/VnDir.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr mode_t kDirMode = 0777;

bool isDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The caller owns the returned descriptor; a negative value means failure. O_NOFOLLOW makes the
// open fail if the entry has become a link since it was examined.
int openSubdir(int parent, const char* name) {
    int fd;
    do {
        fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Empties the directory behind fd (which this call closes). Failures are
// ignored; the walk goes on with the next entry.
void removeContents(int fd, int depth) {
    // On success the stream takes over fd, and closedir() closes it at the end; only the failure
    // path closes it by hand.
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    // Collect the names first: removing while reading may skip entries.
    std::vector<VnString> names;
    while (struct dirent* e = ::readdir(d)) {
        if (!isDotEntry(e->d_name)) {
            names.emplace_back(e->d_name);
        }
    }
    const int dfd = ::dirfd(d);
    for (const VnString& name : names) {
        struct stat st;
        // The entry itself is examined, so a link to a directory counts as a non-directory and is
        // unlinked while its target stays.
        if (::fstatat(dfd, name.value(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // The top directory has depth 0. Below the limit a subdirectory is not emptied, so its
            // removal succeeds only if it was empty already; otherwise it and its parents stay.
            if (depth < VnDir::kMaxDepth) {
                const int sub = openSubdir(dfd, name.value());
                if (sub >= 0) {
                    removeContents(sub, depth + 1);
                }
            }
            ::unlinkat(dfd, name.value(), AT_REMOVEDIR);
        } else {
            ::unlinkat(dfd, name.value(), 0);
        }
    }
    ::closedir(d);
}

// Takes over fd as removeContents() does. The starting directory's own size is not included.
long long treeSize(int fd, int depth) {
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return 0;
    }
    const int dfd = ::dirfd(d);
    long long total = 0;
    while (struct dirent* e = ::readdir(d)) {
        if (isDotEntry(e->d_name)) {
            continue;
        }
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (depth < VnDir::kMaxDepth) {
                const int sub = openSubdir(dfd, e->d_name);
                if (sub >= 0) {
                    total += treeSize(sub, depth + 1);
                }
            }
        }
        // Directories reach this line too: a subdirectory of 4096 bytes holding one file of 100
        // bytes adds 4196.
        total += st.st_size;
    }
    ::closedir(d);
    return total;
}

// mkdir with the full mode: the umask must not narrow it, so the mode is set
// again, but only on a directory this call created.
bool makeOne(const char* path) {
    // With a umask of 022, mkdir() alone would leave 0755.
    if (::mkdir(path, kDirMode) != 0) {
        return false;
    }
    ::chmod(path, kDirMode);
    return true;
}

}  // namespace

// A path that cannot be opened gives an empty listing, not an error.
VnDir::VnDir(const VnString& path) : path_(path) {
    DIR* d = ::opendir(path_.value());
    if (!d) {
        return;
    }
    while (struct dirent* e = ::readdir(d)) {
        entries_.emplace_back(e->d_name);
    }
    ::closedir(d);
}

VnDir::~VnDir() = default;

int VnDir::length() const {
    return static_cast<int>(entries_.size());
}

// The pointer refers into entries_, so it must not outlive this object.
const VnString* VnDir::get(int i) const {
    if (i < 0 || i >= length()) {
        return nullptr;
    }
    return &entries_[static_cast<size_t>(i)];
}

// Parents are not created, and an existing directory gives false, unlike the static make().
bool VnDir::make(int /*mode*/) {
    return makeOne(path_.value());
}

bool VnDir::remove() {
    int fd;
    do {
        fd = ::open(path_.value(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // A missing path, a plain file and a link all end here, so the result does not tell whether
    // anything was removed.
    if (fd < 0) {
        return true;
    }
    removeContents(fd, 0);
    if (isdir(path_) && !islink(path_)) {
        ::rmdir(path_.value());
    }
    return true;
}

bool VnDir::isdir(const VnString& path) {
    struct stat st;
    return ::stat(path.value(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool VnDir::isfile(const VnString& path) {
    struct stat st;
    return ::stat(path.value(), &st) == 0 && S_ISREG(st.st_mode);
}

bool VnDir::islink(const VnString& path) {
    struct stat st;
    return ::lstat(path.value(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Higher bits are masked off: 01777 passes, 0775 does not.
bool VnDir::fullaccess(const VnString& path) {
    struct stat st;
    return ::stat(path.value(), &st) == 0 && (st.st_mode & 0777) == 0777;
}

long long VnDir::size(const VnString& path) {
    int fd;
    do {
        // Without O_NOFOLLOW, a path that is itself a link is measured at its target.
        fd = ::open(path.value(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return 0;
    }
    return treeSize(fd, 0);
}

bool VnDir::make(const VnString& path, int /*mode*/) {
    const char* p = path.value();
    if (*p == '\0') {
        return false;
    }
    // Each prefix ending before a "/" (empty components skipped), then the
    // whole path; an absolute path keeps its leading "/".
    VnString prefix;
    const int n = path.length();
    int i = 0;
    if (p[0] == '/') {
        prefix += '/';
        i = 1;
    }
    while (i < n) {
        int j = i;
        while (j < n && p[j] != '/') {
            ++j;
        }
        if (j > i) {
            // For "/a//b/" the prefix grows from "/" to "/a" to "/a/b"; this test keeps the root
            // from becoming "//a".
            if (prefix.length() > 0 && prefix.get(prefix.length() - 1) != '/') {
                prefix += '/';
            }
            prefix.append(p + i, j - i);
            if (!isdir(prefix)) {
                makeOne(prefix.value());
            }
        }
        i = j + 1;
    }
    // Failures in the loop are not reported there. This final test decides, so a directory that
    // another process created meanwhile still counts as success.
    return isdir(path);
}
