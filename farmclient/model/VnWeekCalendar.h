#pragma once

#include <vector>

#include "model/VnValue.h"

// The text of the current hour of the week from a 7 x 24 grid (cell index
// day * 24 + hour, day 0 Sunday, local time). The settings are 24 rows
// "hour 'sun' 'mon' ... 'sat'".
class VnWeekCalendar : public VnValue {
public:
    static constexpr int kCells = 7 * 24;

    VnWeekCalendar();
    // Copies the value text only; the cells start empty.
    VnWeekCalendar(const VnWeekCalendar& other);
    VnWeekCalendar& operator=(const VnWeekCalendar& other);
    ~VnWeekCalendar() override;

    void refresh(VnStringHash& properties) override;
    void parse(const VnString& text) override;
    VnString compose() const override;
    VnString cls() const override { return VnString("weekcalendar"); }

    // The cell, or an empty text for an index outside the grid (an hour
    // outside 0-23 reaches into a neighbouring day).
    const VnString& get(int day, int hour) const;
    void set(int day, int hour, const VnString& text);
    // One line per day listing the hours whose cell is "1".
    VnString parse_lock() const;

    // Day number of a VnTime::day() text; 0 for anything unknown.
    static int daynumber(const VnString& day);

private:
    std::vector<VnString> cells_;
    VnString spare_;
};
