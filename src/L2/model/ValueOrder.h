#pragma once

#include <QVariant>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// Whether orderedLess orders the value among the texts.
bool orderedAsText(const OrderedValue& value);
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

// A text as orderedLess orders it among texts (QString's order: UTF-16
// units one by one, a text before every longer one it begins), for sorting
// many of them: compared four units at a time where its units stand in a
// block, followed by zeros to a whole chunk of four (`chunksOf`); the
// block must outlive the key. Equal texts are ordered by index. Texts of
// 2^32 units or more are not for it.
class TextKey {
public:
    TextKey() = default;
    TextKey(const char16_t* units, std::size_t length, int index)
        : head_(chunkAt(units, 0)),
          next_(length >= 4 ? chunkAt(units, 1) : 0),
          units_(units),
          length_(static_cast<std::uint32_t>(length)),
          index_(index) {}

    // The chunks a text of `length` units takes in a block.
    static std::size_t chunksOf(std::size_t length) { return length / 4 + 1; }

    int index() const { return index_; }
    const char16_t* units() const { return units_; }
    std::size_t length() const { return length_; }
    bool sameText(const TextKey& other) const { return compare(other) == 0; }
    bool operator<(const TextKey& other) const {
        const int c = compare(other);
        return c != 0 ? c < 0 : index_ < other.index_;
    }

private:
    // Four units as one number that orders as the units do.
    static std::uint64_t chunkAt(const char16_t* units, std::size_t chunk) {
        std::uint64_t x = 0;
        std::memcpy(&x, units + chunk * 4, sizeof x);
        x = ((x & 0xffff0000ffff0000ull) >> 16) | ((x & 0x0000ffff0000ffffull) << 16);
        return (x >> 32) | (x << 32);
    }
    // Where one text ends, the other's units beyond it stand against
    // zeros: a unit above zero makes the shorter text the lesser, as
    // QString does; a zero unit is no difference, and the lengths decide.
    int compare(const TextKey& other) const {
        if (head_ != other.head_) {
            return head_ < other.head_ ? -1 : 1;
        }
        if (next_ != other.next_) {
            return next_ < other.next_ ? -1 : 1;
        }
        if (units_ == other.units_ && length_ == other.length_) {
            return 0;
        }
        const std::size_t chunks = chunksOf(std::min(length_, other.length_));
        for (std::size_t c = 2; c < chunks; ++c) {
            const std::uint64_t mine = chunkAt(units_, c);
            const std::uint64_t theirs = chunkAt(other.units_, c);
            if (mine != theirs) {
                return mine < theirs ? -1 : 1;
            }
        }
        return length_ == other.length_ ? 0 : (length_ < other.length_ ? -1 : 1);
    }

    // The first two chunks, which tell most texts apart without reading
    // the block (the second is 0 where the first holds the whole text).
    std::uint64_t head_ = 0;
    std::uint64_t next_ = 0;
    const char16_t* units_ = nullptr;
    std::uint32_t length_ = 0;
    int index_ = 0;
};

}  // namespace model
