#pragma once

#include <QVariant>
#include <algorithm>
#include <vector>

namespace model {

// A strict weak ordering of any two cell values or keys, so that sorting is
// defined whatever a list holds: invalid values first, then numbers (texts
// that read as numbers included) by value, then date-times, then times,
// then every other value by its text (case-sensitive). Within one kind it
// orders as type::lessThan does.
bool orderedLess(const QVariant& left, const QVariant& right);

// What orderedLess reads of a value before it compares: its kind and, for a
// number, its value. Worked out once for a value that is compared often
// (a text read as a number costs more than the comparison itself).
struct OrderedValue {
    explicit OrderedValue(const QVariant& value);
    const QVariant* value;  // the value itself, which must outlive this
    int kind = 0;
    double number = 0;
};
// As orderedLess of the two values.
bool orderedLess(const OrderedValue& left, const OrderedValue& right);
// Whether orderedLess orders the value among the texts (after every
// number, date-time and time).
bool orderedAsText(const QVariant& value);

// Sorts `order` (indices of values) stably by `less` and gives each index
// its place in `places`, counting on from `place` (the last place given, -1
// for none): the next place wherever a value is less than the one before
// it. Returns the last place given.
template <typename Less>
int placeInOrder(std::vector<int>& order, Less less, std::vector<int>& places, int place = -1) {
    std::stable_sort(order.begin(), order.end(), less);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || less(order[i - 1], order[i])) {
            ++place;
        }
        places[static_cast<std::size_t>(order[i])] = place;
    }
    return place;
}

// The place of each value in the order orderedLess gives them: 0 for the
// least, the same place for values neither of which is less than the
// other, the next place for the next greater value. The texts among the
// values (most cells of a list) are sorted from one block that holds them
// all rather than where each text lies in memory.
std::vector<int> orderedPlaces(const std::vector<QVariant>& values);

}  // namespace model
