/*
 * Implements the file record and the static helpers for single files on top of POSIX calls. Every
 * open goes through openNoWait; the loads that follow links add a regular-file check in
 * openRegular, while the owned pair runs its own checks on the open descriptor. Whole-file reads
 * share readAll and writes share writeAll, which deal with interrupted and partial transfers. A
 * record's read() fills its three fields only after the whole content has arrived. The one piece
 * of shared mutable state is the counter behind uniquefile().
 */
#include "core/VnFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Atomic, so threads calling uniquefile() at the same time still draw different numbers.
std::atomic<int> g_uniqueCounter{0};

constexpr int kChunk = 1024;

// Opens without ever waiting for a peer (a FIFO without a writer or reader,
// a terminal), then switches back to blocking reads and writes.
int openNoWait(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        // With O_NONBLOCK a FIFO opened for writing without a reader fails at once instead of
        // hanging. O_CLOEXEC keeps the descriptor from leaking into programs started by exec.
        fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        // F_SETFL replaces the whole set of status flags, so the current ones are fetched first;
        // otherwise O_APPEND would be lost for append().
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0) {
            ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        }
    }
    return fd;
}

// A regular file opened for reading, or -1.
int openRegular(const VnString& path, int extraFlags = 0) {
    const int fd = openNoWait(path.value(), O_RDONLY | extraFlags);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    // Checking the descriptor rather than the path guarantees that the file tested is the one that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* data, long long n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, static_cast<size_t>(n));
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write() may take only part of the data: if 4096 of 5000 bytes go out, the next round
        // sends the remaining 904.
        data += w;
        n -= w;
    }
    return true;
}

// Reads the whole file behind fd in chunks; false on a read error or when it
// holds more than VnFile::kMaxLoad bytes.
bool readAll(int fd, VnString& out) {
    std::vector<char> bytes;
    char chunk[kChunk];
    for (;;) {
        const ssize_t r = ::read(fd, chunk, sizeof chunk);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (r == 0) {
            break;
        }
        // Tested before inserting, so memory use stays bounded and exactly kMaxLoad bytes still
        // pass. The limit also keeps the later cast of the size to int lossless.
        if (static_cast<long long>(bytes.size()) + r > VnFile::kMaxLoad) {
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + r);
    }
    // out is touched only once reading has succeeded; on failure the caller's string keeps its old
    // value.
    out = VnString();
    if (!bytes.empty()) {
        out.copy(bytes.data(), static_cast<int>(bytes.size()));
    }
    return true;
}

bool ownedByMe(const struct stat& st) {
    return st.st_uid == ::geteuid();
}

}  // namespace

VnFile::VnFile() = default;

VnFile::VnFile(const VnString& path) {
    read(path);
}

VnFile::VnFile(const VnFile& other)
    : VnPack(other), name_(other.name_), source_(other.source_), data_(other.data_) {}

VnFile& VnFile::operator=(const VnFile& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnFile::~VnFile() = default;

void VnFile::copy(const VnFile& other) {
    copyFields(other);
}

// Wire order 0, 2, 1: name, source, data.
const VnFieldTable& VnFile::fields() {
    // Built on first use and deliberately never freed, so the reference stays valid even while
    // other statics are being destroyed at exit.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnFile, 0, name_, "name"),
                                     VN_FIELD(VnFile, 2, source_, "source"),
                                     VN_FIELD(VnFile, 1, data_, "data"),
                                 });
    return table;
}

bool VnFile::read(const VnString& path) {
    const int fd = openRegular(path);
    if (fd < 0) {
        return false;
    }
    VnString content;
    const bool ok = readAll(fd, content);
    ::close(fd);
    if (!ok) {
        return false;
    }
    data_ = content;
    name_ = filename(path);
    source_ = path;
    return true;
}

bool VnFile::exists(const VnString& path) {
    struct stat st;
    return ::stat(path.value(), &st) == 0 && S_ISREG(st.st_mode);
}

// Returns 0 for a failed stat as well as for an empty file, so the result alone can't tell them
// apart.
long long VnFile::size(const VnString& path) {
    struct stat st;
    return ::stat(path.value(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

int VnFile::modified(const VnString& path) {
    struct stat st;
    return ::stat(path.value(), &st) == 0 ? static_cast<int>(st.st_mtime) : 0;
}

// An empty result can mean a missing file, a failed or oversized read, or a file that really is
// empty.
VnString VnFile::load(const VnString& path) {
    VnString out;
    const int fd = openRegular(path);
    if (fd < 0) {
        return out;
    }
    if (!readAll(fd, out)) {
        out = VnString();
    }
    ::close(fd);
    return out;
}

// For a 10-byte file, pos -4 and count 3 start at 6, append bytes 6 to 8 and return 9. Asking for
// exactly the remaining bytes returns 10, because the end is noticed only when a read yields
// nothing; the next call then returns -1. With a negative count the -1 is the normal outcome, and
// the bytes are in out all the same.
int VnFile::loadpos(const VnString& path, int pos, int count, VnString& out) {
    const int fd = openRegular(path);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    const long long size = st.st_size;
    long long at = pos;
    if (pos < 0) {
        // In a 10-byte file -4 becomes 6, while -20 would become -10 and is clamped to the start.
        at = size + pos;
        if (at < 0) {
            at = 0;
        }
    }
    // The output string can hold only so much; reading stops there as if
    // count had been reached, and the caller can go on from the result.
    long long room = kMaxLoad - out.length();
    if (room < 0) {
        room = 0;
    }
    bool toEnd = count < 0;
    long long want = count;
    // A read to the end that can't fit becomes a bounded one, so it returns a position to continue
    // from instead of -1.
    if (toEnd && size - at > room) {
        toEnd = false;
        want = room;
    } else if (!toEnd && want > room) {
        want = room;
    }
    long long got = 0;
    bool hitEnd = false;
    char chunk[kChunk];
    while (toEnd || got < want) {
        long long ask = kChunk;
        if (!toEnd && want - got < ask) {
            ask = want - got;
        }
        // pread takes an explicit offset, so a short read simply continues at at + got without any
        // seek.
        const ssize_t r = ::pread(fd, chunk, static_cast<size_t>(ask), at + got);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A read error is reported like the end of the file; bytes appended before it stay in
            // out.
            hitEnd = true;
            break;
        }
        if (r == 0) {
            hitEnd = true;
            break;
        }
        out.append(chunk, static_cast<int>(r));
        got += r;
    }
    ::close(fd);
    if (hitEnd) {
        return -1;
    }
    const long long end = at + got;
    return end > 0x7fffffffLL ? -1 : static_cast<int>(end);
}

bool VnFile::save(const VnString& path, const VnString& text) {
    const int fd = openNoWait(path.value(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool ok = writeAll(fd, text.value(), text.length());
    // close() stands first so that it runs even after a failed write, and its own error counts
    // because some file systems report write failures only there.
    return ::close(fd) == 0 && ok;
}

void VnFile::append(const VnString& path, const VnString& text) {
    const int fd = openNoWait(path.value(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) {
        return;
    }
    writeAll(fd, text.value(), text.length());
    ::close(fd);
}

bool VnFile::touch(const VnString& path) {
    // utimensat needs an existing file, so a missing one is created empty first; its null times
    // argument then sets both timestamps to now.
    if (!exists(path)) {
        const int fd = openNoWait(path.value(), O_WRONLY | O_CREAT, 0666);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ::utimensat(AT_FDCWD, path.value(), nullptr, 0);
    return true;
}

// Tests by really opening for writing: existing content is kept, but a missing file is created and
// stays behind empty.
bool VnFile::writable(const VnString& path) {
    const int fd = openNoWait(path.value(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool VnFile::remove(const VnString& path) {
    return ::unlink(path.value()) == 0;
}

bool VnFile::chown(const VnString& path, uid_t uid, gid_t gid) {
    // The leading :: selects the system call; without it the name would resolve to this member
    // function.
    return ::chown(path.value(), uid, gid) == 0;
}

bool VnFile::chmod(const VnString& path, mode_t mode) {
    return ::chmod(path.value(), mode) == 0;
}

bool VnFile::loadowned(const VnString& path, VnString& out) {
    const int fd = openNoWait(path.value(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    VnString content;
    // The order matters: st is valid only after fstat succeeds, and no content is read before type
    // and owner have passed.
    const bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ownedByMe(st) && readAll(fd, content);
    ::close(fd);
    if (ok) {
        out = content;
    }
    return ok;
}

bool VnFile::saveowned(const VnString& path, const VnString& text) {
    // O_TRUNC is left out on purpose: it would empty the file before its type and owner are known.
    // ftruncate does that job after the checks.
    const int fd = openNoWait(path.value(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ownedByMe(st) &&
              ::ftruncate(fd, 0) == 0 && writeAll(fd, text.value(), text.length());
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
}

VnString VnFile::filename(const VnString& path) {
    const char* p = path.value();
    const char* slash = std::strrchr(p, '/');
    // "/tmp/a.txt" gives "a.txt", a path without a slash comes back whole, and one ending in a
    // slash gives an empty name.
    return slash ? VnString(slash + 1) : path;
}

VnString VnFile::dirbase(const VnString& path) {
    const char* p = path.value();
    const char* slash = std::strrchr(p, '/');
    // "/tmp/a.txt" gives "/tmp", but both "a.txt" and "/a.txt" give an empty string, so the root
    // folder is not distinguished from no folder.
    if (!slash || slash == p) {
        return VnString();
    }
    return VnString(p, static_cast<int>(slash - p));
}

// Only builds a name and creates nothing. In process 4321 the first call gives "vorn4321u0.tmp"
// and the second "vorn4321u1.tmp".
VnString VnFile::uniquefile() {
    const int n = g_uniqueCounter.fetch_add(1);
    VnString out("vorn");
    out += static_cast<int>(::getpid());
    out += "u";
    out += n;
    out += ".tmp";
    return out;
}
