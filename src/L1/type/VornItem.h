#pragma once

#include <QPersistentModelIndex>
#include <QString>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "type/VornElement.h"

namespace type {

// A node of the trees behind the item models: a row's column values, the
// shared job or worker record, the model index that shows it, its children
// and its parent. A node is a grouping level when its first value holds
// something and there is no valid second value.
//
// Nodes are always owned by shared pointers. A parent owns its children; a
// child refers to its parent weakly, so a dropped subtree is freed with its
// children in place and no reference cycle keeps it alive. GUI thread only.
class VornItem : public std::enable_shared_from_this<VornItem> {
public:
    VornItem(const QVector<QVariant>& data, const std::shared_ptr<VornItem>& parent);
    VornItem(const VornItem&) = delete;
    VornItem& operator=(const VornItem&) = delete;

    bool isLevel() const { return level_; }

    // The child at `row`, empty when out of range. The reference is the
    // node's own pointer: it stays valid until the children change, so a
    // caller that changes them keeps a copy.
    const std::shared_ptr<VornItem>& child(int row) const;
    int childCount() const { return static_cast<int>(children_.size()); }
    int columnCount() const { return itemData_.size(); }

    // The value at `column`, invalid when out of range. The reference stays
    // valid until the node's values change.
    const QVariant& data(int column) const;
    const QVector<QVariant>& data() const { return itemData_; }
    // Stores a value in an existing column; never adds one.
    bool setData(int column, const QVariant& value);
    // Counts the changes of the values (setData, columns inserted or
    // removed): a copy of the values taken at one count is current while
    // the count stays.
    std::uint32_t revision() const { return revision_; }

    // The parent, empty for a root or once the parent is gone.
    std::shared_ptr<VornItem> parent() const { return parentItem_.lock(); }
    // As parent(), without taking a share of it (no reference count
    // changes): valid while the parent is.
    const VornItem* parentNode() const { return parentItem_.expired() ? nullptr : parentNode_; }
    void setParent(const std::shared_ptr<VornItem>& parent) {
        parentItem_ = parent;
        parentNode_ = parent.get();
    }
    void resetParent() {
        parentItem_.reset();
        parentNode_ = nullptr;
    }

    const std::shared_ptr<VornElement>& element() const { return element_; }
    // Replaces the element. A job row carries its estimated time (column 6)
    // and average work-item time (column 9) over to the new job record, since
    // the farm does not send them. The estimate carried is a number of
    // seconds and stays one; any other estimate (a text, the farm's
    // completion time) and the estimate of a job without a running work item
    // become "--".
    void setElement(const std::shared_ptr<VornElement>& element);

    void setIndex(const QPersistentModelIndex& index) { index_ = index; }
    const QPersistentModelIndex& index() const { return index_; }

    // The child's row, -1 when it is not a child. Found near the row where
    // the child last stood.
    int indexOf(const std::shared_ptr<VornItem>& child) const;
    int indexOf(const VornItem* child) const;
    // The node's row in its parent, 0 without parent, -1 when the parent
    // does not list it.
    int childNumber() const;
    // As childNumber(), taking no share of the node or its parent (so it
    // asks nothing of how the node is owned).
    int rowInParent() const;

    bool appendChild(const std::shared_ptr<VornItem>& child);
    // As appendChild for each child in turn (null ones left out), the
    // counts above changed once for all of them.
    void appendChildren(std::vector<std::shared_ptr<VornItem>> children);
    bool insertChildren(int position, int count, int columns);
    void removeChildren();
    bool removeChildren(int position, int count);
    void removeChild(const std::shared_ptr<VornItem>& child);

    bool insertColumns(int position, int columns);
    bool removeColumns(int position, int columns);

    // The number of leaf rows below the node (a childless non-level counts 1,
    // a childless level 0). Kept up to date as children come and go, each
    // change passed up to the nodes above, so reading it costs nothing
    // however many rows lie below (level rows show it on every paint).
    int descendantCount() const;

    // A place that a model above the tree keeps for the node in a table of
    // its own (the filter proxy's copy of the searched cells): the slot
    // given by `owner`, -1 when `owner` gave none or another owner has
    // given one since.
    int slotOf(const void* owner) const { return slotOwner_ == owner ? slot_ : -1; }
    // The owner that gave the slot last, null when none has.
    const void* slotOwner() const { return slotOwner_; }
    void setSlot(const void* owner, int slot) const {
        slotOwner_ = owner;
        slot_ = slot;
    }

    // Hints for passes over many nodes, which read nodes scattered over the
    // heap: each asks the processor to start loading what a later step
    // reads (nothing changes, and a wrong hint costs only the load). The
    // node itself; its values (reads the node); the texts of the values
    // from `first` up to `last` (reads the values).
    static void prefetch(const VornItem* node) {
        __builtin_prefetch(node);
        __builtin_prefetch(reinterpret_cast<const char*>(node) + 64);
    }
    void prefetchValues() const {
        const char* values = reinterpret_cast<const char*>(itemData_.constData());
        __builtin_prefetch(values);
        __builtin_prefetch(values + 64);
    }
    void prefetchTexts(int first, int last) const {
        const int end = std::min(last + 1, columnCount());
        for (int column = std::max(first, 0); column < end; ++column) {
            const QVariant::DataPtr& value = itemData_.at(column).data_ptr();
            if (value.type == QMetaType::QString && !value.is_shared) {
                __builtin_prefetch(
                    const_cast<QString*>(reinterpret_cast<const QString*>(&value.data))
                        ->data_ptr());
            }
        }
    }

private:
    static bool isLevelData(const QVector<QVariant>& data);
    // What a childless node counts.
    int ownLeafCount() const { return level_ ? 0 : 1; }
    // Sets the count after a change of the children, `removed` and `added`
    // being the counts of the children that went and came, and passes the
    // difference up through every parent that lists the node.
    void childrenChanged(bool hadChildren, int removed, int added);
    void addToLeafCount(int delta);

    // Declared so that destruction releases the children first, then the
    // parent, element, index and values.
    QVector<QVariant> itemData_;
    QPersistentModelIndex index_;
    std::shared_ptr<VornElement> element_;
    std::weak_ptr<VornItem> parentItem_;
    // The parent that parentItem_ names, read only while it has not expired.
    const VornItem* parentNode_ = nullptr;
    std::vector<std::shared_ptr<VornItem>> children_;
    // Where the node last stood among its parent's children: finding a
    // child's row starts there, so it costs little however many siblings
    // the node has.
    mutable int rowHint_ = 0;
    // The descendant count, always current.
    int leafCount_ = 0;
    mutable const void* slotOwner_ = nullptr;
    mutable int slot_ = -1;
    std::uint32_t revision_ = 0;
    const bool level_;
};

}  // namespace type
