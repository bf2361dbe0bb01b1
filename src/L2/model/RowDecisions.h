#pragma once

#include <QHash>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace model {

// A yes or no for each row of a tree, kept parent by parent: the rows of
// one parent sit side by side in one flat list, so that filling it for a
// whole tree makes a handful of allocations (one per parent row, none per
// row) and asking a parent's rows in order reads neighbouring bytes.
// Parents are only keys; nothing is read through them. GUI thread only.
class RowDecisions {
public:
    enum class Answer { Unknown, No, Yes };

    // Empties the list and gives its memory back.
    void clear();
    // Room for `rows` rows without growing.
    void reserve(std::size_t rows);
    // Makes room for the `count` rows of `parent` (a parent added again
    // gets new room) and answers the place of its first row, for set().
    std::size_t addParent(const void* parent, int count);
    // Sets the answer of the row at `place` (from addParent plus the row).
    void set(std::size_t place, bool yes);
    // The answer of the parent's row; Unknown for a parent or row not
    // added or not set.
    Answer find(const void* parent, int row) const;
    bool isEmpty() const { return parents_.isEmpty(); }

private:
    struct Rows {
        std::size_t first = 0;
        int count = 0;
    };

    QHash<const void*, Rows> parents_;
    // The parent asked last: the proxy asks a parent's rows one after another.
    mutable const void* lastParent_ = nullptr;
    mutable Rows lastRows_;
    mutable bool lastFound_ = false;
    // 0: not set, 1: no, 2: yes.
    std::vector<std::uint8_t> answers_;
};

}  // namespace model
