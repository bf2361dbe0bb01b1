/*
 * Picks the current hour's text out of a weekly grid and converts that grid to and from settings
 * text. parse() fills cells through set(), refresh() reads the cell for the present day and hour
 * into value_, and compose() writes rows in the form parse() reads. The text runs by hour and then
 * day, while the cells are stored by day and then hour.
 */
#include "model/VnWeekCalendar.h"

#include "config/VnExpression.h"
#include "core/VnStringList.h"
#include "core/VnTime.h"

namespace {

const char* const kDayLabels[] = {"Sunday : ",   "Monday : ", "Tuesday : ", "Wednesday : ",
                                  "Thursday : ", "Friday : ", "Saturday : "};

// Labels of hours 0 to 23 as the lock listing has always written them.
const char* const kHourLabels[] = {
    "12 to 1pm,", "1 to 2pm,", "2 to 3pm,", "3 to 4pm,",  "4 to 5pm,",   "5 to 6pm,",
    "6 to 7pm,",  "7 to 8pm,", "8 to 9pm,", "9 to 10pm,", "10 to 11pm,", "11 to 12am,",
    "12 to 1am,", "1 to 2am,", "2 to 3am,", "3 to 4am,",  "4 to 5am,",   "5 to 6am,",
    "6 to 7am,",  "7 to 8am,", "8 to 9am,", "9 to 10am,", "10 to 11am,", "11 to 12pm,"};

}  // namespace

VnWeekCalendar::VnWeekCalendar() : cells_(kCells, VnString("")) {}

VnWeekCalendar::VnWeekCalendar(const VnWeekCalendar& other)
    : VnValue(other), cells_(kCells, VnString("")) {}

VnWeekCalendar& VnWeekCalendar::operator=(const VnWeekCalendar& other) {
    // The target's own cells stay; only the value text is taken over.
    VnValue::copy(other);
    return *this;
}

VnWeekCalendar::~VnWeekCalendar() = default;

const VnString& VnWeekCalendar::get(int day, int hour) const {
    // Computed in long long so that a huge day cannot overflow before the range check. Monday at
    // hour 9 is 1 * 24 + 9 = 33.
    const long long i = static_cast<long long>(day) * 24 + hour;
    return i >= 0 && i < kCells ? cells_[static_cast<size_t>(i)] : spare_;
}

void VnWeekCalendar::set(int day, int hour, const VnString& text) {
    const long long i = static_cast<long long>(day) * 24 + hour;
    if (i >= 0 && i < kCells) {
        cells_[static_cast<size_t>(i)] = text;
    }
}

VnString VnWeekCalendar::compose() const {
    VnString out("");
    for (int hour = 0; hour < 24; ++hour) {
        out += hour;
        out += " ";
        for (int day = 0; day < 7; ++day) {
            // The quotes mark the place of an empty cell, so later days keep their column.
            out += "'";
            out += get(day, hour);
            out += "' ";
        }
        out += "\n";
    }
    return out;
}

void VnWeekCalendar::parse(const VnString& text) {
    VnStringList tokens;
    VnExpression::tokenize(text, tokens);
    const int n = tokens.length();
    int i = 0;
    while (i < n) {
        const VnString& t = *tokens.get(i);
        ++i;
        // Skips stray words until a number starts a row.
        if (!t.isinteger()) {
            continue;
        }
        const int hour = t.integervalue();
        // Takes the next seven tokens as they come, so a row needs all seven cells, or the next
        // row's hour would land in a cell. Hours without a row keep their earlier text.
        for (int day = 0; day < 7 && i < n; ++day, ++i) {
            set(day, hour, *tokens.get(i));
        }
    }
}

int VnWeekCalendar::daynumber(const VnString& day) {
    // The spelling must match VnTime::day() exactly, hence "Tues" and "Thurs".
    const char* const names[] = {"Sun", "Mon", "Tues", "Wed", "Thurs", "Fri", "Sat"};
    for (int i = 0; i < 7; ++i) {
        if (day == VnString(names[i])) {
            return i;
        }
    }
    return 0;
}

void VnWeekCalendar::refresh(VnStringHash&) {
    VnTime now;
    now.setToNow();
    value_ = get(daynumber(now.day()), now.hour());
}

VnString VnWeekCalendar::parse_lock() const {
    const VnString one("1");
    VnString out("");
    for (int day = 0; day < 7; ++day) {
        bool any = false;
        for (int hour = 0; hour < 24; ++hour) {
            if (get(day, hour) == one) {
                if (!any) {
                    out += kDayLabels[day];
                    any = true;
                }
                out += kHourLabels[hour];
            }
        }
        // Written for a day without hours too, so the result has seven lines.
        out += "\n";
    }
    return out;
}
