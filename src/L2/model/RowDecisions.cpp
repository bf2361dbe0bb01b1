/*
 * Keeps yes/no answers in one flat byte list, each parent owning a contiguous run of it.
 * addParent() records a run's start and length, set() writes by flat place, and find() turns
 * parent and row back into a byte, remembering its last lookup, misses included.
 */
#include "model/RowDecisions.h"

#include <algorithm>

namespace model {

void RowDecisions::clear() {
    parents_.clear();
    lastParent_ = nullptr;
    lastFound_ = false;
    std::vector<std::uint8_t>().swap(answers_);
}

void RowDecisions::reserve(std::size_t rows) {
    answers_.reserve(rows);
}

std::size_t RowDecisions::addParent(const void* parent, int count) {
    Rows rows;
    rows.first = answers_.size();
    rows.count = std::max(count, 0);
    // After a parent of 3 rows, the next one starts at place 3, so its row 1 is place 4.
    answers_.resize(answers_.size() + static_cast<std::size_t>(rows.count), 0);
    parents_.insert(parent, rows);
    // The remembered lookup would still give the old run, or a miss.
    if (parent == lastParent_) {
        lastParent_ = nullptr;
        lastFound_ = false;
    }
    return rows.first;
}

void RowDecisions::set(std::size_t place, bool yes) {
    if (place < answers_.size()) {
        answers_[place] = yes ? 2 : 1;
    }
}

RowDecisions::Answer RowDecisions::find(const void* parent, int row) const {
    if (parent != lastParent_ || parents_.isEmpty()) {
        const auto found = parents_.constFind(parent);
        lastParent_ = parent;
        lastFound_ = found != parents_.cend();
        lastRows_ = lastFound_ ? found.value() : Rows();
    }
    if (!lastFound_ || row < 0 || row >= lastRows_.count) {
        return Answer::Unknown;
    }
    switch (answers_[lastRows_.first + static_cast<std::size_t>(row)]) {
        case 1:
            return Answer::No;
        case 2:
            return Answer::Yes;
        default:
            return Answer::Unknown;
    }
}

}  // namespace model
