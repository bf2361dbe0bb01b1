/*
 * Maps status codes to names and back through one table, and answers whether a status matches a
 * word. name() and code() scan that table in opposite directions; the value() pair and the stream
 * operators build on them. equals() tries the status's own name first and then the group words.
 */
#include "model/VnStatus.h"

#include <cstring>

#include "core/VnDebug.h"

namespace {

struct StatusName {
    int code;
    const char* name;
};

// One row per named code in VnStatus::Code; a code added there reads as "none" until it has a row
// here.
constexpr StatusName kNames[] = {
    {VnStatus::kNone, "none"},
    {VnStatus::kSaved, "saved"},
    {VnStatus::kComplete, "complete"},
    {VnStatus::kWarning, "warning"},
    {VnStatus::kFailed, "failed"},
    {VnStatus::kKilled, "killed"},
    {VnStatus::kDying, "dying"},
    {VnStatus::kExiting, "exiting"},
    {VnStatus::kRegistering, "registering"},
    {VnStatus::kBlocked, "blocked"},
    {VnStatus::kPaused, "paused"},
    {VnStatus::kSuspended, "suspended"},
    {VnStatus::kPending, "pending"},
    {VnStatus::kWaiting, "waiting"},
    {VnStatus::kBadlogin, "badlogin"},
    {VnStatus::kRunning, "running"},
};

}  // namespace

const char* VnStatus::name(int code) {
    for (const StatusName& n : kNames) {
        if (n.code == code) {
            return n.name;
        }
    }
    return "none";
}

int VnStatus::code(const VnString& name) {
    for (const StatusName& n : kNames) {
        // The length is compared first, so memcmp stays within both strings and "run" does not
        // match "running".
        if (name.length() == static_cast<int>(std::strlen(n.name)) &&
            std::memcmp(name.value(), n.name, name.length()) == 0) {
            return n.code;
        }
    }
    return kNone;
}

void VnStatus::value(const VnString& name) {
    code_ = code(name);
}

VnString VnStatus::value() const {
    return VnString(name(code_));
}

bool VnStatus::assigned() const {
    // A subset of the active codes: kPending (0x140) and kBlocked (0x110) are active but not
    // assigned.
    return code_ == kDying || code_ == kExiting || code_ == kWaiting || code_ == kSuspended ||
           code_ == kRunning;
}

bool VnStatus::equals(const VnString& word) const {
    // Code 7 has no row, so it matches "none" here, and "done" below because bit 0x100 is clear.
    if (word == VnString(name(code_))) {
        return true;
    }
    if (word == VnString("done")) {
        return done();
    }
    if (word == VnString("active")) {
        return active();
    }
    if (word == VnString("assigned")) {
        return assigned();
    }
    return false;
}

const VnFieldTable& VnStatus::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnStatus, 1, code_, "value"),
                                 });
    return table;
}

std::ostream& operator<<(std::ostream& os, const VnStatus& s) {
    return os << VnStatus::name(s.integervalue());
}

VnDebug& operator<<(VnDebug& d, const VnStatus& s) {
    return d << VnStatus::name(s.integervalue());
}
