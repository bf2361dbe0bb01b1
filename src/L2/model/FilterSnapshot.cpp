/*
 * Lowers the texts of a tree's chosen columns into one byte array and keeps that copy in step with
 * the tree. A node gets a slot, which indexes the parallel row arrays; its cells are columnCount_
 * consecutive places, holding offsets and sizes into text_. setColumns() comes first, then
 * rebuild(), which hands out the slots in tree order before it copies or reads cells. After that
 * refresh() and releaseBelow() change only the rows concerned; before a rebuild they do nothing.
 * Replaced bytes stay in text_, counted in waste_, until compaction closes the gaps.
 */
#include "model/FilterSnapshot.h"

#include <QString>
#include <QVariant>
#include <algorithm>

#include "model/FilterEvaluator.h"
#include "model/SearchedText.h"
#include "type/VornItem.h"

namespace model {

// With columns 4, 2, 4, positions_ becomes -1, -1, 1, -1, 0: the first occurrence gives column 4
// its position, while the repeat still takes up a place in each row. The rows are cleared because
// places_ is laid out by columnCount_, and old places would be read with the wrong stride.
void FilterSnapshot::setColumns(const QList<int>& columns) {
    columns_ = columns;
    columnCount_ = static_cast<std::size_t>(columns.size());
    positions_.clear();
    for (int i = 0; i < columns.size(); ++i) {
        const int column = columns.at(i);
        if (column < 0) {
            continue;
        }
        if (static_cast<std::size_t>(column) >= positions_.size()) {
            positions_.resize(static_cast<std::size_t>(column) + 1, -1);
        }
        if (positions_[static_cast<std::size_t>(column)] < 0) {
            positions_[static_cast<std::size_t>(column)] = i;
        }
    }
    clear();
}

void FilterSnapshot::clear() {
    // Swapping with a new vector gives the memory back, where empty() keeps it. The nodes still
    // hold their old slots; slotOf() turns those down because it checks them against nodes_.
    std::vector<const type::VornItem*>().swap(nodes_);
    slots_.clear();
    lookedUp_ = false;
    std::vector<std::uint8_t>().swap(levelLike_);
    std::vector<std::uint8_t>().swap(level_);
    std::vector<int>().swap(parents_);
    std::vector<std::uint32_t>().swap(revisions_);
    std::vector<Place>().swap(places_);
    std::vector<char>().swap(text_);
    std::vector<int>().swap(free_);
    waste_ = 0;
    built_ = false;
}

void FilterSnapshot::empty() {
    nodes_.clear();
    slots_.clear();
    lookedUp_ = false;
    levelLike_.clear();
    level_.clear();
    parents_.clear();
    revisions_.clear();
    places_.clear();
    text_.clear();
    free_.clear();
    waste_ = 0;
}

void FilterSnapshot::rebuild(const type::VornItem& root) {
    Previous previous;
    // The old arrays move out whole, so that rows can be compared and cells copied while the new
    // arrays fill.
    if (built_) {
        previous.nodes.swap(nodes_);
        previous.levelLike.swap(levelLike_);
        previous.revisions.swap(revisions_);
        previous.places.swap(places_);
        previous.text.swap(text_);
    }
    empty();
    built_ = true;
    // The leaves and, roughly, the level rows above them.
    const std::size_t rows = static_cast<std::size_t>(root.descendantCount()) * 17 / 16 + 16;
    nodes_.reserve(rows);
    levelLike_.reserve(rows);
    level_.reserve(rows);
    parents_.reserve(rows);
    revisions_.reserve(rows);
    places_.reserve(rows * columnCount_);
    // An estimate of 8 bytes per cell: 1600 descendants give 1600 * 17 / 16 + 16 = 1716 rows, and
    // with three columns 41184 bytes. A low guess costs a reallocation, not a wrong result.
    text_.reserve(std::max(previous.text.size(), rows * columnCount_ * 8));
    std::vector<int> reused;
    reused.reserve(rows);
    placeBelow(root, -1, previous, &reused);
    // The cells in the rows' order, so that a filter pass reads the texts
    // from one end to the other; the nodes read are asked for some rows
    // ahead (their values, then their texts), as they lie scattered over
    // the heap.
    constexpr std::size_t kNodesAhead = 16;
    constexpr std::size_t kValuesAhead = 8;
    constexpr std::size_t kTextsAhead = 4;
    // Starts at 1 because fill() reads column 1 for levelLike_ even when that column is not kept.
    int lastColumn = 1;
    for (int column : columns_) {
        lastColumn = std::max(lastColumn, column);
    }
    const std::size_t count = nodes_.size();
    // The rows read next, for the hints.
    std::vector<std::size_t> toRead;
    for (std::size_t slot = 0; slot < count; ++slot) {
        if (reused[slot] < 0) {
            toRead.push_back(slot);
        }
    }
    std::size_t next = 0;
    for (std::size_t slot = 0; slot < count; ++slot) {
        if (reused[slot] >= 0) {
            copyCells(static_cast<int>(slot), previous, reused[slot]);
            continue;
        }
        // The row at index 16 of toRead has its node asked for at next 0, its values at 8 and its
        // texts at 12, so each hint can build on the one before. The distances count rows to read,
        // not slots, since copied rows touch no node.
        if (next + kNodesAhead < toRead.size()) {
            type::VornItem::prefetch(nodes_[toRead[next + kNodesAhead]]);
        }
        if (next + kValuesAhead < toRead.size()) {
            nodes_[toRead[next + kValuesAhead]]->prefetchValues();
        }
        if (next + kTextsAhead < toRead.size()) {
            nodes_[toRead[next + kTextsAhead]]->prefetchTexts(0, lastColumn);
        }
        ++next;
        fill(static_cast<int>(slot), *nodes_[slot]);
    }
}

void FilterSnapshot::placeBelow(const type::VornItem& node, int slot, const Previous& previous,
                                std::vector<int>* reused) {
    const int count = node.childCount();
    constexpr int kAhead = 8;
    for (int row = 0; row < count; ++row) {
        if (row + kAhead < count) {
            type::VornItem::prefetch(node.child(row + kAhead).get());
        }
        const type::VornItem* child = node.child(row).get();
        if (!child) {
            continue;
        }
        // The node's slot names its row of the previous copy when this copy
        // gave it last.
        const int before = child->slotOf(this);
        // The slot is only a claim: the old row must also point to this child and carry its
        // present revision before its cells are reused.
        const bool same = before >= 0 && static_cast<std::size_t>(before) < previous.nodes.size() &&
                          previous.nodes[static_cast<std::size_t>(before)] == child &&
                          previous.revisions[static_cast<std::size_t>(before)] == child->revision();
        // The child's old slot had to be read before this call, as place() overwrites it.
        const int at = place(*child, slot);
        // free_ is empty during a rebuild, so place() appends and this entry lands at the index of
        // the row just given.
        reused->push_back(same ? before : -1);
        placeBelow(*child, at, previous, reused);
    }
}

void FilterSnapshot::copyCells(int slot, const Previous& previous, int from) {
    const std::size_t to = static_cast<std::size_t>(slot);
    const std::size_t source = static_cast<std::size_t>(from);
    levelLike_[to] = previous.levelLike[source];
    revisions_[to] = previous.revisions[source];
    for (std::size_t i = 0; i < columnCount_; ++i) {
        const Place& old = previous.places[source * columnCount_ + i];
        Place& place = places_[to * columnCount_ + i];
        // Only the offset is new, as the bytes are the same. level_ and parents_ are not copied:
        // place() has already set them from the present tree.
        place.offset = static_cast<std::uint32_t>(text_.size());
        place.size = old.size;
        place.kind = old.kind;
        text_.insert(text_.end(), previous.text.begin() + old.offset,
                     previous.text.begin() + old.offset + old.size);
    }
}

int FilterSnapshot::add(const type::VornItem& node, int parentSlot) {
    const int slot = place(node, parentSlot);
    fill(slot, node);
    return slot;
}

// A released slot is taken before the arrays grow, so a child may later sit at a lower slot than
// its parent. The cells, levelLike_ and the revision mean nothing until fill() or copyCells() has
// run for the slot.
int FilterSnapshot::place(const type::VornItem& node, int parentSlot) {
    int slot = 0;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<int>(nodes_.size());
        nodes_.push_back(nullptr);
        levelLike_.push_back(0);
        level_.push_back(0);
        parents_.push_back(-1);
        revisions_.push_back(0);
        places_.resize(places_.size() + columnCount_);
    }
    nodes_[static_cast<std::size_t>(slot)] = &node;
    // A table already made must learn of the new row, or slotOf() would miss it once another copy
    // sets the node's slot.
    if (lookedUp_) {
        slots_.insert(&node, slot);
    }
    parents_[static_cast<std::size_t>(slot)] = parentSlot;
    level_[static_cast<std::size_t>(slot)] = node.isLevel() ? 1 : 0;
    node.setSlot(this, slot);
    return slot;
}

// Released rows are null and stay out. Once lookedUp_ is set, place() and release() keep the table
// current, so it lasts until the rows are emptied.
void FilterSnapshot::makeLookup() const {
    slots_.clear();
    slots_.reserve(static_cast<int>(nodes_.size()));
    for (std::size_t slot = 0; slot < nodes_.size(); ++slot) {
        if (nodes_[slot]) {
            slots_.insert(nodes_[slot], static_cast<int>(slot));
        }
    }
    lookedUp_ = true;
}

int FilterSnapshot::slotOf(const type::VornItem& node) const {
    const int slot = node.slotOf(this);
    if (slot >= 0 && static_cast<std::size_t>(slot) < nodes_.size() &&
        nodes_[static_cast<std::size_t>(slot)] == &node) {
        return slot;
    }
    // Every row this copy gives sets the node's slot: a node that names
    // this copy, or none, has no other row here. Only a node whose slot
    // another copy has set since needs the table.
    if (node.slotOwner() == this || node.slotOwner() == nullptr) {
        return -1;
    }
    if (!lookedUp_) {
        makeLookup();
    }
    const auto found = slots_.constFind(&node);
    if (found == slots_.cend()) {
        return -1;
    }
    // Takes the node's slot over for this copy, so that the next question is answered without the
    // table.
    node.setSlot(this, found.value());
    return found.value();
}

void FilterSnapshot::refresh(const type::VornItem& node, int parentSlot) {
    if (!built_) {
        return;
    }
    const int slot = slotOf(node);
    if (slot < 0) {
        add(node, parentSlot);
        return;
    }
    // The old sizes are counted before fill() overwrites the places, their only record. An
    // existing row keeps its parent and level flag; parentSlot matters only to a new one.
    const std::size_t first = static_cast<std::size_t>(slot) * columnCount_;
    for (std::size_t i = 0; i < columnCount_; ++i) {
        waste_ += places_[first + i].size;
    }
    fill(slot, node);
    compactIfWasteful();
}

// Appends at the end of text_ and leaves old bytes where they are. With text_ at 10 bytes, a cell
// "Abc" is stored as abc with offset 10 and size 3; an integer 42 after it gets offset 13 and size
// 2.
void FilterSnapshot::fill(int slot, const type::VornItem& node) {
    levelLike_[static_cast<std::size_t>(slot)] = node.data(1).isValid() ? 0 : 1;
    revisions_[static_cast<std::size_t>(slot)] = node.revision();
    const std::size_t first = static_cast<std::size_t>(slot) * columns_.size();
    for (int i = 0; i < columns_.size(); ++i) {
        Place& place = places_[first + static_cast<std::size_t>(i)];
        const QVariant& value = node.data(columns_.at(i));
        // The reset leaves Kind::Other standing for a cell that neither branch below takes.
        place = Place();
        place.offset = static_cast<std::uint32_t>(text_.size());
        if (value.userType() == QMetaType::QString) {
            if (searched::appendAsciiLower(*static_cast<const QString*>(value.constData()),
                                           &text_)) {
                place.kind = Kind::Text;
            }
        } else if (filter::FilterEvaluator::isInteger(value)) {
            searched::appendInteger(value, &text_);
            place.kind = Kind::Integer;
        }
        place.size = static_cast<std::uint32_t>(text_.size() - place.offset);
    }
}

void FilterSnapshot::refreshBelow(const type::VornItem& node, int parentSlot) {
    // The node goes first, so that it has a slot to pass on when its children are added.
    refresh(node, parentSlot);
    const int slot = slotOf(node);
    const int count = node.childCount();
    for (int row = 0; row < count; ++row) {
        if (const type::VornItem* child = node.child(row).get()) {
            refreshBelow(*child, slot);
        }
    }
}

void FilterSnapshot::release(int slot) {
    const std::size_t first = static_cast<std::size_t>(slot) * columns_.size();
    for (int i = 0; i < columns_.size(); ++i) {
        Place& place = places_[first + static_cast<std::size_t>(i)];
        waste_ += place.size;
        // An emptied place adds no bytes when compaction walks the places, those of released rows
        // included.
        place = Place();
    }
    if (lookedUp_) {
        // The table is keyed by node, so the entry must go before nodes_ loses the pointer.
        slots_.remove(nodes_[static_cast<std::size_t>(slot)]);
    }
    nodes_[static_cast<std::size_t>(slot)] = nullptr;
    parents_[static_cast<std::size_t>(slot)] = -1;
    free_.push_back(slot);
}

void FilterSnapshot::releaseBelow(const type::VornItem& node) {
    if (!built_) {
        return;
    }
    const int slot = slotOf(node);
    if (slot >= 0) {
        release(slot);
        // Names this copy as the owner with no row, so slotOf() answers -1 at once without making
        // the table.
        node.setSlot(this, -1);
    }
    const int count = node.childCount();
    for (int row = 0; row < count; ++row) {
        if (const type::VornItem* child = node.child(row).get()) {
            releaseBelow(*child);
        }
    }
    compactIfWasteful();
}

// With 10000 bytes held, 4999 wasted ones are left alone and 5000 start the copy. Below 4096
// wasted bytes nothing happens, whatever their share.
void FilterSnapshot::compactIfWasteful() {
    // Replaced texts are reclaimed when they are most of the array: the
    // copy costs what the live texts weigh, at most once per as many bytes
    // replaced.
    if (waste_ < 4096 || waste_ * 2 < text_.size()) {
        return;
    }
    std::vector<char> kept;
    // The sizes of the places and waste_ add up to text_.size(), so this is the room the live
    // texts need.
    kept.reserve(text_.size() - waste_);
    for (Place& place : places_) {
        const std::uint32_t offset = static_cast<std::uint32_t>(kept.size());
        kept.insert(kept.end(), text_.begin() + place.offset,
                    text_.begin() + place.offset + place.size);
        // Slots stay valid, as only offsets change, but the data pointer of a Cell taken earlier
        // does not survive the swap below.
        place.offset = offset;
    }
    text_.swap(kept);
    waste_ = 0;
}

}  // namespace model
