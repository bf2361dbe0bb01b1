/*
 * Builds value objects from settings text and gives the plain text kind its behaviour, which the
 * monitors override. parsevalue() cuts off the first word, newvalue() picks the class for it, and
 * the object's own parse() gets the first token of the rest. A monitor's refresh() later puts the
 * current result in value_, which operator<< prints.
 */
#include "model/VnValue.h"

#include <climits>
#include <memory>

#include "config/VnExpression.h"
#include "core/VnFieldTable.h"
#include "core/VnStringList.h"
#include "model/VnLoadMonitor.h"
#include "model/VnScreenSaver.h"
#include "model/VnWatchDog.h"
#include "model/VnWeekCalendar.h"

VnValue::~VnValue() = default;

const VnFieldTable& VnValue::fields() {
    // Built on the first call and never deleted, so the reference stays good even while other
    // statics are destroyed at exit.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnValue, 1, value_, "value"),
                                 });
    return table;
}

void VnValue::refresh(VnStringHash&) {}

void VnValue::parse(const VnString& text) {
    value_ = text;
}

int VnValue::timeoutSeconds(const VnString& minutes, int current) {
    if (!minutes.isinteger()) {
        return current;
    }
    constexpr int kLongest = INT_MAX / 60;
    const int m = minutes.integervalue();
    // Caps before multiplying, as the product must fit an int: "30" gives 1800, "0" and "-5" give
    // 60, and 35791395 is cut to 35791394, giving 2147483640.
    return m <= 0 ? 60 : (m > kLongest ? kLongest : m) * 60;
}

VnString VnValue::compose() const {
    return value_;
}

VnString VnValue::cls() const {
    return VnString("value");
}

namespace {

inline bool isblank4(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

VnValue* newvalue(const VnString& kind) {
    if (kind == VnString("value")) {
        return new VnValue();
    }
    if (kind == VnString("weekcalendar")) {
        return new VnWeekCalendar();
    }
    if (kind == VnString("loadmonitor")) {
        return new VnLoadMonitor();
    }
    if (kind == VnString("watchdog")) {
        return new VnWatchDog();
    }
    if (kind == VnString("screensaver")) {
        return new VnScreenSaver();
    }
    return nullptr;
}

}  // namespace

VnValue* parsevalue(const VnString& text) {
    const char* s = text.value();
    const int n = text.length();
    int i = 0;
    while (i < n && isblank4(s[i])) {
        ++i;
    }
    const int start = i;
    while (i < n && !isblank4(s[i])) {
        ++i;
    }
    if (i == start) {
        return nullptr;
    }
    // Held here until release(), so an exception while the settings are read still frees the
    // object.
    std::unique_ptr<VnValue> v(newvalue(VnString(s + start, i - start)));
    if (!v) {
        return nullptr;
    }
    VnStringList tokens;
    VnExpression::valuetokenize(VnString(s + i, n - i), tokens);
    // Without a token parse() is skipped and the object keeps its defaults, so "watchdog" alone
    // stays at 1800 seconds.
    if (tokens.length() > 0) {
        v->parse(*tokens.get(0));
    }
    return v.release();
}

std::ostream& operator<<(std::ostream& os, const VnValue& v) {
    return os << v.value();
}
