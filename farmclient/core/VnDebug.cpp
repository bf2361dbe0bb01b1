/*
 * Writes diagnostic records to a file, or to standard output when no file name applies. A record
 * runs from lock() through mark() and the << operators to unlock(); the first write opens the
 * stream and unlock() closes it, so each record picks its file anew. Two locks work together:
 * mutex_ guards the fields for short moments, while owner_ and depth_ form a re-entrant lock that
 * holds other threads off for a whole record.
 */
#include "core/VnDebug.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/VnFile.h"
#include "core/VnStringList.h"

namespace {

// Every bit but 0x1000 (the noisiest optional records) at start-up.
std::atomic<int> g_verbosity{static_cast<int>(0xFFFFEFFFu)};

const char* const kMonths[12] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                 "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

std::time_t systemClock() {
    return std::time(nullptr);
}

}  // namespace

VnDebug::VnDebug() = default;

VnDebug::~VnDebug() {
    closeStream();
    delete filename_;
}

// A stream that is already open keeps its file; mode and name count when the next one is opened.
void VnDebug::mode(int m) {
    std::lock_guard<std::mutex> guard(mutex_);
    mode_ = m;
}

int VnDebug::mode() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return mode_;
}

void VnDebug::filename(const VnString& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    delete filename_;
    filename_ = new VnString(name);
}

VnString VnDebug::filename() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return filename_ ? *filename_ : VnString();
}

void VnDebug::clock(Clock c) {
    std::lock_guard<std::mutex> guard(mutex_);
    clock_ = c;
}

// The owning thread may enter again: lock() makes the depth 1, each write inside the record raises
// it to 2 and back, and unlock() brings it to 0.
void VnDebug::enter() {
    std::unique_lock<std::mutex> guard(mutex_);
    const std::thread::id me = std::this_thread::get_id();
    released_.wait(guard, [&] { return depth_ == 0 || owner_ == me; });
    owner_ = me;
    ++depth_;
}

void VnDebug::leave() {
    std::lock_guard<std::mutex> guard(mutex_);
    // The order of the tests matters: the depth is lowered only for the owner, and waiting threads
    // are woken only when it reaches 0.
    if (depth_ > 0 && owner_ == std::this_thread::get_id() && --depth_ == 0) {
        owner_ = std::thread::id();
        released_.notify_all();
    }
}

void VnDebug::lock() {
    enter();
}

void VnDebug::unlock() {
    std::lock_guard<std::mutex> guard(mutex_);
    // When no thread holds a record, the call still goes on and closes a stream left open by
    // writes made without lock().
    const std::thread::id me = std::this_thread::get_id();
    // A record that another thread holds is not ours to end.
    if (depth_ > 0 && owner_ != me) {
        return;
    }
    if (streamOpen_) {
        if (stream_) {
            std::fclose(stream_);
        } else {
            // Standard output belongs to the process, so it is flushed and not closed.
            std::fflush(stdout);
        }
        stream_ = nullptr;
        streamOpen_ = false;
    }
    if (depth_ > 0 && --depth_ == 0) {
        owner_ = std::thread::id();
        released_.notify_all();
    }
}

void VnDebug::closeStream() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stream_) {
        std::fclose(stream_);
    }
    stream_ = nullptr;
    streamOpen_ = false;
}

// Takes mutex_ itself, which is not recursive, so a caller must not hold it. An empty result means
// there is no file to write to.
VnString VnDebug::target(std::time_t when) const {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!filename_ || filename_->length() == 0) {
        return VnString();
    }
    if (mode_ == kPlain) {
        return *filename_;
    }
    if (mode_ == kWeekly) {
        struct tm local;
        if (!localtime_r(&when, &local)) {
            return *filename_ + ".0";
        }
        // Weeks are counted from the first of January: day 31 of the year, counting from 0, gives
        // 31 / 7 = 4 and the suffix .4. The highest day, 365, gives .52. The numbers repeat each
        // year, and an existing file is appended to.
        return *filename_ + "." + VnString(local.tm_yday / 7);
    }
    return VnString();
}

void VnDebug::write(const char* data, std::size_t n) {
    if (n == 0) {
        return;
    }
    enter();
    {
        std::unique_lock<std::mutex> guard(mutex_);
        if (!streamOpen_) {
            // The clock function runs while mutex_ is held, so it must not call back into this
            // object.
            const std::time_t now = (clock_ ? clock_ : systemClock)();
            // target() locks mutex_ itself, so holding it here would deadlock. The record lock
            // taken by enter() keeps other writers out in the meantime.
            guard.unlock();
            const VnString path = target(now);
            guard.lock();
            stream_ = nullptr;
            if (path.length() > 0) {
                // A file that does not open drops the record (stream_ stays
                // null while streamOpen_ is set).
                const int fd =
                    ::open(path.value(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    stream_ = ::fdopen(fd, "a");
                    if (!stream_) {
                        ::close(fd);
                    }
                }
                // Tells the two reasons for a null stream apart: no file name sends the text to
                // standard output, a failed open drops it until the stream is closed and tried
                // again.
                failed_ = stream_ == nullptr;
            } else {
                failed_ = false;
            }
            streamOpen_ = true;
        }
        if (stream_) {
            std::fwrite(data, 1, n, stream_);
        } else if (!failed_) {
            std::fwrite(data, 1, n, stdout);
        }
    }
    leave();
}

VnDebug& VnDebug::operator<<(const VnString& s) {
    write(s.value(), static_cast<std::size_t>(s.length()));
    return *this;
}

VnDebug& VnDebug::operator<<(const char* s) {
    if (s) {
        write(s, std::strlen(s));
    }
    return *this;
}

VnDebug& VnDebug::operator<<(char c) {
    write(&c, 1);
    return *this;
}

VnDebug& VnDebug::operator<<(int v) {
    // The longest value, -2147483648, takes 11 characters plus the terminator.
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%d", v);
    write(buf, static_cast<std::size_t>(n));
    return *this;
}

VnDebug& VnDebug::operator<<(unsigned int v) {
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%u", v);
    write(buf, static_cast<std::size_t>(n));
    return *this;
}

VnDebug& VnDebug::operator<<(long long v) {
    // The longest value, -9223372036854775808, takes 20 characters plus the terminator.
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%lld", v);
    write(buf, static_cast<std::size_t>(n));
    return *this;
}

VnDebug& VnDebug::operator<<(unsigned long v) {
    return *this << static_cast<unsigned long long>(v);
}

VnDebug& VnDebug::operator<<(unsigned long long v) {
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%llu", v);
    write(buf, static_cast<std::size_t>(n));
    return *this;
}

VnDebug& VnDebug::operator<<(float v) {
    // The six significant digits of a default-formatted output stream.
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    write(buf, static_cast<std::size_t>(n));
    return *this;
}

VnString VnDebug::prefix(std::time_t when, const VnString& host, long pid) {
    struct tm local;
    // Zeroed so that the fields are defined even if localtime_r fails.
    std::memset(&local, 0, sizeof local);
    localtime_r(&when, &local);
    char buf[96];
    // Hours are not padded but minutes and seconds are, as in 9:07:03.
    std::snprintf(buf, sizeof buf, "[%s%d, %04d %d:%02d:%02d] ", kMonths[local.tm_mon % 12],
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    VnString out(buf);
    out += host;
    std::snprintf(buf, sizeof buf, "[%ld]: ", pid);
    out += buf;
    return out;
}

VnDebug& VnDebug::mark() {
    char host[1024];
    if (::gethostname(host, sizeof host) != 0) {
        host[0] = '\0';
    }
    // A name that was cut to fit may come back without a terminator.
    host[sizeof host - 1] = '\0';
    std::time_t now;
    {
        // The guard ends with this block because the << below takes mutex_ again in write().
        std::lock_guard<std::mutex> guard(mutex_);
        now = (clock_ ? clock_ : systemClock)();
    }
    return *this << prefix(now, VnString(host), static_cast<long>(::getpid()));
}

VnDebug* vn_debug_obj() {
    // Made on first use and never destroyed, so records written from static
    // destructors of other units still find it.
    static VnDebug* const instance = new VnDebug();
    return instance;
}

void vn_debug_verbosity(int mask) {
    g_verbosity.store(mask);
}

int vn_debug_verb() {
    return g_verbosity.load();
}

void vn_debug_filename(const VnString& name, int mode) {
    VnDebug* d = vn_debug_obj();
    // The two setters lock separately, so a write from another thread can fall between them and
    // see the new mode with the old name.
    d->mode(mode);
    d->filename(name);
}

void vn_debug_logfiles(const VnString& base, VnStringList& list) {
    // Covers every suffix the weekly mode can produce, 0 to 52. The list comes out in number
    // order, which is not the order of age.
    for (int n = 0; n <= 52; ++n) {
        const VnString name = base + "." + VnString(n);
        if (VnFile::exists(name)) {
            list.push(new VnString(name));
        }
    }
}
