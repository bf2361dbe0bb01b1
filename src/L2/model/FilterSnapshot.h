#pragma once

#include <QHash>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace type {
class VornItem;
}  // namespace type

namespace model {

// The texts of a tree's searched cells, side by side: for every node, the
// cells of the filter columns as ASCII lower case bytes (text cells of ASCII
// characters only, and integers as their digits), in one array, so that a
// filter pass reads one array instead of every node's values scattered over
// the heap. A cell of any other kind is marked so: the filter asks the node.
//
// Nodes find their row through the slot they keep (VornItem::slotOf), or,
// when another copy over the same nodes has set theirs since, by lookup in a
// table made at the first such question (a copy alone over its nodes never
// pays for it). The
// owner keeps the copy in step with the tree: a node whose values change is
// refreshed, new nodes are added, removed ones released; each costs what
// changed. The bytes of replaced texts are reclaimed once they outweigh the
// live ones. GUI thread only.
class FilterSnapshot {
public:
    enum class Kind : std::uint8_t {
        // Not kept: ask the node.
        Other,
        // ASCII text, in lower case.
        Text,
        // An integer, as its decimal digits.
        Integer,
    };
    struct Cell {
        const char* data = nullptr;
        int size = 0;
        Kind kind = Kind::Other;
    };

    // The columns kept; empties the copy.
    void setColumns(const QList<int>& columns);
    const QList<int>& columns() const { return columns_; }
    // Where the column sits among the kept ones, -1 when it is not kept.
    int positionOf(int column) const {
        return column >= 0 && column < static_cast<int>(positions_.size())
                   ? positions_[static_cast<std::size_t>(column)]
                   : -1;
    }

    // Forgets every row; isBuilt() is false until the next rebuild.
    void clear();
    bool isBuilt() const { return built_; }
    // Takes every node below the root (not the root itself). A node that
    // had a row before and whose values have not changed since
    // (VornItem::revision) keeps its cells, copied over; the others' are
    // read again, each node asked for some rows ahead of its turn.
    void rebuild(const type::VornItem& root);
    // Reads the node's values again; adds the node, below the parent's row
    // (-1: a top-level node), when it has no row.
    void refresh(const type::VornItem& node, int parentSlot);
    // As refresh, for the node and every node below it.
    void refreshBelow(const type::VornItem& node, int parentSlot);
    // Gives up the rows of the node and every node below it.
    void releaseBelow(const type::VornItem& node);

    // The node's row, -1 when it has none.
    int slotOf(const type::VornItem& node) const;
    Cell cell(int slot, int position) const {
        const Place& place = places_[static_cast<std::size_t>(slot) * columnCount_ +
                                     static_cast<std::size_t>(position)];
        return Cell{text_.data() + place.offset, static_cast<int>(place.size), place.kind};
    }
    // The node had no valid second value (a level row's shape).
    bool levelLike(int slot) const { return levelLike_[static_cast<std::size_t>(slot)] != 0; }
    // The node is a grouping level (VornItem::isLevel).
    bool level(int slot) const { return level_[static_cast<std::size_t>(slot)] != 0; }
    // The row of the node's parent, -1 for a top-level node.
    int parentSlot(int slot) const { return parents_[static_cast<std::size_t>(slot)]; }
    // The node of a row; null for a row given up.
    const type::VornItem* node(int slot) const { return nodes_[static_cast<std::size_t>(slot)]; }
    // Rows given out so far, in use or given up (slots run below it).
    int slotCount() const { return static_cast<int>(nodes_.size()); }

    // Rows in use and bytes of text held, live and replaced (for tests).
    std::size_t rowCount() const { return nodes_.size() - free_.size(); }
    std::size_t textBytes() const { return text_.size(); }

private:
    struct Place {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        Kind kind = Kind::Other;
    };

    // Gives the node (known to have no row) a row; answers it.
    int add(const type::VornItem& node, int parentSlot);
    // What the copy held before a rebuild.
    struct Previous {
        std::vector<const type::VornItem*> nodes;
        std::vector<std::uint8_t> levelLike;
        std::vector<std::uint32_t> revisions;
        std::vector<Place> places;
        std::vector<char> text;
    };
    // Gives the node a row without reading its cells (rebuild fills them after).
    int place(const type::VornItem& node, int parentSlot);
    // Places every node below the node; `reused` gets, by row, the row of
    // the previous copy whose cells are still the node's, or -1.
    void placeBelow(const type::VornItem& node, int slot, const Previous& previous,
                    std::vector<int>* reused);
    void copyCells(int slot, const Previous& previous, int from);
    void fill(int slot, const type::VornItem& node);
    // Empties the arrays, keeping their room.
    void empty();
    // Makes the lookup table of every row, for a node whose own slot names
    // another copy.
    void makeLookup() const;
    void release(int slot);
    void compactIfWasteful();

    QList<int> columns_;
    // By column: its place among columns_, -1 when not kept.
    std::vector<int> positions_;
    std::size_t columnCount_ = 0;
    std::vector<const type::VornItem*> nodes_;
    // Every node's row, once made (lookedUp_): the nodes' own slots answer
    // without it while no other copy has set theirs.
    mutable QHash<const type::VornItem*, int> slots_;
    mutable bool lookedUp_ = false;
    std::vector<std::uint8_t> levelLike_;
    std::vector<std::uint8_t> level_;
    std::vector<int> parents_;
    // The node's VornItem::revision when its cells were read.
    std::vector<std::uint32_t> revisions_;
    // columns_.size() places per row.
    std::vector<Place> places_;
    std::vector<char> text_;
    std::vector<int> free_;
    std::size_t waste_ = 0;
    bool built_ = false;
};

}  // namespace model
