/*
 * Keeps farm time as int seconds counted from kEpoch and converts it to and from text. "Now" is
 * the local clock plus an offset held in one process-wide state behind a mutex. The offset comes
 * from a per-user file on first use, from a conversation with the supervisor, or from a given
 * reference time; a process that is itself the reference keeps it at 0. Text goes out through
 * ascii() and comes back through tokenize() and parse(), which rely on the same layout.
 */
#include "core/VnTime.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>

#include "config/VnDefaults.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "core/VnFile.h"
#include "core/VnStringList.h"

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[7] = {"Sun", "Mon", "Tues", "Wed", "Thurs", "Fri", "Sat"};

std::time_t systemClock() {
    return std::time(nullptr);
}

// The supervisor's answer to an empty request of tag 107, through the
// client conversations.
bool askSupervisor(const VnString& host, VnTime& reply, bool& hasTime) {
    return VnClient::supervisorTime(host, reply, hasTime);
}

// The process-wide clock state. Several threads may ask for "now" at once;
// the offset file is read by the first of them only.
struct ClockState {
    std::mutex mutex;
    int offset = 0;
    bool loaded = false;
    bool reference = false;
    VnTime::Clock clock = systemClock;
    VnTime::ServerQuery query = askSupervisor;
    // The built-in temporary directory ("/tmp"); tests point it elsewhere.
    VnString tempdir{vn_default_string(VN_DEFAULT_TMP_DIR)};
};

ClockState& state() {
    // Never deleted, so code that still runs while static objects are destroyed can ask for the
    // time.
    static ClockState* const s = new ClockState();
    return *s;
}

// The caller holds the state's mutex. The clock function is called under it, so a replacement
// clock must not call back into the VnTime functions that lock, or it deadlocks.
int localClockLocked(const ClockState& s) {
    return static_cast<int>(static_cast<long long>(s.clock()) - VnTime::kEpoch);
}

VnString currentUserName() {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) != 0 || !found) {
        return VnString();
    }
    return VnString(found->pw_name);
}

VnString offsetFileLocked(const ClockState& s) {
    // The user name keeps users of one temporary directory from sharing an offset file. If the
    // user is not found, the name part is empty.
    return s.tempdir + "/time_" + currentUserName() + ".tmp";
}

struct tm localTm(long long unix) {
    struct tm out;
    std::memset(&out, 0, sizeof out);
    const std::time_t t = static_cast<std::time_t>(unix);
    localtime_r(&t, &out);
    return out;
}

}  // namespace

VnTime::VnTime(int value, int epoch) : value_(value) {
    // With epoch nonzero, value is taken as Unix seconds and converted; with 0 it is already farm
    // time and stored as it is.
    if (epoch != 0) {
        unixvalue(static_cast<long long>(value));
    }
}

VnTime::VnTime(const VnTime& other) : VnPack(other), value_(other.value_) {}

VnTime& VnTime::operator=(const VnTime& other) {
    if (this != &other) {
        VnPack::operator=(other);
        value_ = other.value_;
    }
    return *this;
}

VnTime::~VnTime() = default;

const VnFieldTable& VnTime::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnTime, 1, value_, "value"),
                                 });
    return table;
}

void VnTime::setToLocalClock() {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    value_ = localClockLocked(s);
}

void VnTime::setToNow() {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    // The file is tried once: loaded is set whatever the load gave, and a sync sets it too, so a
    // measured offset is not replaced by the file's. The reference process never reads it.
    if (!s.loaded && !s.reference) {
        VnString text;
        VnFile::loadowned(offsetFileLocked(s), text);
        s.offset = text.integervalue();
        s.loaded = true;
    }
    value_ = localClockLocked(s) + s.offset;
}

int VnTime::measuredOffset(int t0, int t1, int s) {
    // 64-bit and truncating towards zero, as the supervisor's own clients do.
    const long long off = (static_cast<long long>(t1) - t0) / 2 + s - t0;
    // The sum can leave the int range, so it is clamped before the cast: an offset of 3000000000
    // becomes INT_MAX.
    if (off > INT_MAX) {
        return INT_MAX;
    }
    if (off < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(off);
}

bool VnTime::syncToServer() {
    return syncToServer(VnString());
}

bool VnTime::syncToServer(const VnString& host) {
    ClockState& s = state();
    ServerQuery query;
    int t0;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        // The old offset is dropped before the supervisor is asked. During the conversation, and
        // after a failed one, "now" is the plain local clock.
        s.offset = 0;
        s.loaded = true;
        if (s.reference) {
            return true;
        }
        // Copied under the lock, because serverquery() may replace it while the conversation runs.
        query = s.query;
        t0 = localClockLocked(s);
    }
    // The conversation runs without the lock: it may take the whole
    // conversation time-out.
    VnTime reply;
    bool hasTime = false;
    if (!query(host, reply, hasTime)) {
        VnDebug& d = *vn_debug_obj();
        d.lock();
        d << "ERROR: couldn't obtain time from supervisor."
          << "\n";
        d.unlock();
        return false;
    }
    std::lock_guard<std::mutex> guard(s.mutex);
    // A reply without a time still counts as success; the offset then stays 0 and the file is not
    // written.
    if (hasTime) {
        const int t1 = localClockLocked(s);
        s.offset = measuredOffset(t0, t1, reply.value());
        VnFile::saveowned(offsetFileLocked(s), VnString(s.offset));
    }
    return true;
}

void VnTime::syncToDatabase(const VnTime& reference) {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.reference) {
        return;
    }
    // Makes "now" equal the reference at this moment: reference 500 and local clock 480 give
    // offset 20. It holds for this process only and is not saved to the file.
    s.offset = static_cast<int>(static_cast<long long>(reference.value()) - localClockLocked(s));
    s.loaded = true;
}

void VnTime::setAsReference() {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.offset = 0;
    s.loaded = true;
    // From here on the sync functions leave the offset at 0, until resetClock() clears the flag.
    s.reference = true;
}

int VnTime::diff() {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    // Gives the offset in memory and does not read the file, so it is 0 until setToNow() or a sync
    // has set one.
    return s.offset;
}

void VnTime::sleep_seconds(int n) {
    if (n > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(n));
    }
}

void VnTime::sleep_milliseconds(int n) {
    if (n > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(n));
    }
}

void VnTime::tempdir(const VnString& dir) {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    // An offset already loaded stays in use; the new directory's file is read only after
    // resetClock().
    s.tempdir = dir;
}

VnString VnTime::tempdir() {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.tempdir;
}

VnString VnTime::offsetfile() {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return offsetFileLocked(s);
}

void VnTime::clock(Clock c) {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.clock = c ? c : systemClock;
}

void VnTime::serverquery(ServerQuery q) {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.query = q ? q : askSupervisor;
}

void VnTime::resetClock() {
    ClockState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    // The next setToNow() reads the offset file again. Clock function, server query and temporary
    // directory are kept.
    s.offset = 0;
    s.loaded = false;
    s.reference = false;
}

VnString VnTime::ascii() const {
    // Value 0 stands for no time. parse() refuses the text "None", as it has fewer than four
    // tokens.
    if (value_ == 0) {
        return VnString("None");
    }
    const struct tm t = localTm(unixvalue());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %d, %04d %d:%02d:%02d", kMonths[t.tm_mon % 12], t.tm_mday,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return VnString(buf);
}

VnString VnTime::counter() const {
    const int n = value_;
    VnString out;
    // The value is read as a duration, and the one decimal is cut, not rounded: 119 gives "119 s",
    // 150 gives "2.5 m" (30 / 6 = 5), 7199 gives "119.9 m" and 9000 gives "2.5 h".
    if (n < 120) {
        out += n;
        out += " s";
    } else if (n < 7200) {
        out += n / 60;
        out += ".";
        out += (n % 60) / 6;
        out += " m";
    } else {
        out += n / 3600;
        out += ".";
        out += (n % 3600) / 360;
        out += " h";
    }
    return out;
}

int VnTime::hour() const {
    return localTm(unixvalue()).tm_hour;
}

VnString VnTime::day() const {
    return VnString(kDays[localTm(unixvalue()).tm_wday % 7]);
}

void VnTime::tokenize(const VnString& text, std::vector<VnString>& tokens) {
    VnString current;
    const auto flush = [&] {
        if (current.length() > 0) {
            tokens.push_back(current);
            current = VnString();
        }
    };
    const char* p = text.value();
    const int n = text.length();
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            flush();
        } else if (c == ',' || c == ':') {
            flush();
            tokens.emplace_back(&p[i], 1);
        } else {
            current += c;
        }
    }
    flush();
}

bool VnTime::ascii(const VnString& text) {
    return parse(text, false);
}

bool VnTime::ascii_utc(const VnString& text) {
    return parse(text, true);
}

bool VnTime::parse(const VnString& text, bool utc) {
    std::vector<VnString> tok;
    tokenize(text, tok);
    if (tok.size() < 4) {
        return false;
    }
    int month = 0;
    for (int m = 0; m < 12; ++m) {
        if (tok[0] == VnString(kMonths[m])) {
            month = m;
            break;
        }
    }
    if (tok[2] != VnString(",")) {
        return false;
    }
    // Missing tokens count as 0, so a date without a time means midnight.
    const auto field = [&](size_t i) { return i < tok.size() ? tok[i].integervalue() : 0; };
    const int year = field(3);
    // Far outside the farm's range (1932 to 2068); also keeps tm_year from
    // overflowing.
    if (year < -100000 || year > 100000) {
        return false;
    }
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_mon = month;
    t.tm_mday = field(1);
    t.tm_year = year - 1900;
    t.tm_hour = field(4);
    t.tm_min = field(6);
    t.tm_sec = field(8);
    // Local times are read with the system's daylight-saving rule for that
    // date, so that the text of ascii() reads back to the same second in
    // summer too.
    t.tm_isdst = -1;
    // -1 is also a valid result, one second before the Unix epoch. Only errno tells it from a
    // failure, so it must be cleared first.
    errno = 0;
    const std::time_t unix = utc ? ::timegm(&t) : std::mktime(&t);
    if (unix == static_cast<std::time_t>(-1) && errno == EOVERFLOW) {
        return false;
    }
    const long long v = static_cast<long long>(unix) - kEpoch;
    if (v < INT_MIN || v > INT_MAX) {
        return false;
    }
    // Written only after every check has passed; a refused text leaves the object unchanged.
    value_ = static_cast<int>(v);
    return true;
}

std::ostream& operator<<(std::ostream& os, const VnTime& t) {
    return os << t.ascii();
}

VnDebug& operator<<(VnDebug& d, const VnTime& t) {
    return d << t.ascii();
}

void vn_time_tokenize(const VnString& text, VnStringList& list) {
    std::vector<VnString> tokens;
    VnTime::tokenize(text, tokens);
    for (const VnString& t : tokens) {
        // The list owns its elements, so each token is copied to the heap. Elements already in the
        // list are not removed here.
        list.push(new VnString(t));
    }
}
