#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// What the farm notes of the requests it was sent, for a test to look back
// on (reports, fired events, administrative words, listeners): the newest
// kNewestRecords of each. A client that sends them for days grew the farm
// by every one; a test looks at its last few.
constexpr std::size_t kNewestRecords = 10000;

// Appends the record; past the bound by a quarter, the oldest go down to
// it (a quarter at a time: dropping the first moves every other record).
template <typename T, typename Record>
void _farmsim_note(std::vector<T>& records, Record&& record) {
    records.push_back(std::forward<Record>(record));
    if (records.size() > kNewestRecords + kNewestRecords / 4) {
        records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(kNewestRecords));
    }
}
