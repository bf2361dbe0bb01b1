/*
 * Opens a frame file and bounds what reading it can cost in time and bytes. open() takes only
 * regular files up to a size limit; read() checks for an earlier failure, the time and the byte
 * budget before it touches the file. Once a failure is recorded, later reads of one byte or more
 * return -1. The mutex guards the failure and the bytes spent.
 */
#include "image/FrameFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace image {

namespace {

// Each FrameFile copies this when it is made, so a new limit applies only to files opened
// afterwards.
std::atomic<qint64> timeLimitMs{15000};

using ReadHook = std::function<void(const FrameFile&)>;

struct ReadHookSlot {
    std::mutex mutex;
    std::shared_ptr<const ReadHook> hook;
};

ReadHookSlot& readHookSlot() {
    // Never destroyed: pool threads may still read while static objects go.
    static ReadHookSlot* slot = new ReadHookSlot();
    return *slot;
}

void beforeRead(const FrameFile& file) {
    ReadHookSlot& slot = readHookSlot();
    std::shared_ptr<const ReadHook> hook;
    {
        // Only the pointer is copied under the lock: the hook runs outside it, and the copy keeps
        // it alive if another thread replaces it meanwhile.
        std::lock_guard<std::mutex> lock(slot.mutex);
        hook = slot.hook;
    }
    if (hook) {
        (*hook)(file);
    }
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

// A 10 MB file may be read for 41 MB in all. The clock starts here, so the limit covers the
// object's whole life, not a single read.
FrameFile::FrameFile(int fd, const QString& path, qint64 size)
    : fd_(fd),
      path_(path),
      size_(size),
      // Decoders re-read headers and seek about; a damaged file must not
      // make one read it over and over.
      budget_(4 * size + (qint64(1) << 20)),
      limitMs_(timeLimitMs.load()) {
    clock_.start();
}

FrameFile::~FrameFile() {
    ::close(fd_);
}

std::unique_ptr<FrameFile> FrameFile::open(const QString& path, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why) {
            *why = reason;
        }
        return nullptr;
    };
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // Not rendered yet is no fault of the file.
        return refuse(error == ENOENT || error == ENOTDIR ? QString() : systemError(error));
    }
    // Asked of the descriptor, not the path, so the answers concern the file that was opened even
    // if the path now names another.
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        // Saved first, because close() may change errno.
        const int error = errno;
        ::close(fd);
        return refuse(systemError(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return refuse(S_ISDIR(status.st_mode) ? QStringLiteral("it is a folder")
                                              : QStringLiteral("it is not a regular file"));
    }
    if (status.st_size > maxFrameFileBytes) {
        ::close(fd);
        return refuse(QStringLiteral("it is larger than %1 MB").arg(maxFrameFileBytes >> 20));
    }
    // Non-blocking mode was needed for the open alone.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    // From here the destructor closes the descriptor; the refusals above had to do it themselves.
    return std::unique_ptr<FrameFile>(new FrameFile(fd, path, qint64(status.st_size)));
}

qint64 FrameFile::read(void* data, qint64 bytes, qint64 offset) {
    if (bytes <= 0) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_.isEmpty()) {
            return -1;
        }
    }
    beforeRead(*this);
    // Checked after the hook, so time spent in the hook counts too.
    if (timedOut()) {
        fail(QStringLiteral("reading it took longer than %1 s").arg(limitMs_ / 1000.0));
        return -1;
    }
    if (offset < 0 || offset >= size_) {
        return 0;
    }
    // At offset 90 of a 100-byte file, a request for 50 bytes becomes 10.
    const qint64 wanted = std::min(bytes, size_ - offset);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Test and charge share one lock, so two threads cannot both take the last of the budget.
        // failure_ is set directly because fail() would lock the same mutex again.
        if (spent_ + wanted > budget_) {
            failure_ = QStringLiteral("the reader read past %1 MB of it").arg(budget_ >> 20);
            return -1;
        }
        spent_ += wanted;
    }
    qint64 done = 0;
    while (done < wanted) {
        // pread() may deliver less than asked, so the loop goes on from the bytes already there.
        const ssize_t got = ::pread(fd_, static_cast<char*>(data) + done, size_t(wanted - done),
                                    off_t(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail(systemError(errno));
            // Bytes read before the error are still handed over; the recorded failure makes the
            // next read return -1.
            return done > 0 ? done : -1;
        }
        if (got == 0) {
            break;  // shortened since it was opened
        }
        done += got;
    }
    return done;
}

bool FrameFile::timedOut() const {
    return clock_.elapsed() > limitMs_;
}

QString FrameFile::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void FrameFile::fail(const QString& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_.isEmpty()) {
        failure_ = why;
    }
}

std::chrono::milliseconds FrameFile::timeLimit() {
    return std::chrono::milliseconds(timeLimitMs.load());
}

void FrameFile::setTimeLimit(std::chrono::milliseconds limit) {
    timeLimitMs = qint64(limit.count());
}

void FrameFile::setReadHook(std::function<void(const FrameFile&)> hook) {
    ReadHookSlot& slot = readHookSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // An empty function removes the hook; a read that has already copied the old one still calls
    // it.
    slot.hook = hook ? std::make_shared<const ReadHook>(std::move(hook)) : nullptr;
}

}  // namespace image
