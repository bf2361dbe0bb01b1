#include "type/VornItem.h"

#include <algorithm>

#include "type/Duration.h"
#include "type/VornJob.h"

namespace type {

namespace {

// Columns of the job list that hold values computed on this side.
constexpr int kEtaColumn = 6;
constexpr int kAverageColumn = 9;

QString durationText(double seconds) {
    return ::type::wholeSecondsAsTime(seconds);
}

}  // namespace

VornItem::VornItem(const QVector<QVariant>& data, const std::shared_ptr<VornItem>& parent)
    : itemData_(data), parentItem_(parent), parentNode_(parent.get()), level_(isLevelData(data)) {
    leafCount_ = ownLeafCount();
}

bool VornItem::isLevelData(const QVector<QVariant>& data) {
    if (data.isEmpty() || !data.at(0).isValid()) {
        return false;
    }
    return data.size() == 1 || !data.at(1).isValid();
}

const std::shared_ptr<VornItem>& VornItem::child(int row) const {
    static const std::shared_ptr<VornItem> none;
    if (row < 0 || row >= childCount()) {
        return none;
    }
    return children_[static_cast<size_t>(row)];
}

const QVariant& VornItem::data(int column) const {
    static const QVariant invalid;
    if (column < 0 || column >= columnCount()) {
        return invalid;
    }
    return itemData_.at(column);
}

bool VornItem::setData(int column, const QVariant& value) {
    if (column < 0 || column >= columnCount()) {
        return false;
    }
    itemData_[column] = value;
    ++revision_;
    return true;
}

void VornItem::setElement(const std::shared_ptr<VornElement>& element) {
    QVariant eta;
    double averageTime = 0;
    if (const VornJob* old = element_ ? element_->asJob() : nullptr) {
        eta = old->eta;
        averageTime = old->averageTime;
    }
    element_ = element;
    VornJob* job = element_ ? element_->asJob() : nullptr;
    if (!eta.isValid() || !job) {
        return;
    }
    // The estimate stays the number of seconds the job list computed. A job
    // with no work item running has nothing left to estimate (it finished,
    // or waits): its old estimate does not stay behind. The list computes an
    // estimate only when the row is picked, so a finished job would show the
    // seconds left at its last look ("4s") for good, and be grouped by it.
    bool isNumber = false;
    const double seconds = eta.toDouble(&isNumber);
    if (isNumber && seconds > 0 && job->todoTally.running > 0) {
        setData(kEtaColumn, durationText(seconds));
        job->eta = eta;
    } else {
        setData(kEtaColumn, QStringLiteral("--"));
        job->eta = QStringLiteral("--");
    }
    if (averageTime > 0) {
        setData(kAverageColumn, durationText(averageTime));
        job->averageTime = averageTime;
    } else {
        setData(kAverageColumn, QStringLiteral("--"));
        job->averageTime = 0;
    }
}

int VornItem::indexOf(const std::shared_ptr<VornItem>& child) const {
    return indexOf(child.get());
}

int VornItem::indexOf(const VornItem* child) const {
    if (!child) {
        return -1;
    }
    const int count = childCount();
    const int hint = std::min(std::max(child->rowHint_, 0), std::max(count - 1, 0));
    // Outwards from the hint: rows removed or inserted above a child move it
    // by a few places only.
    for (int distance = 0; distance < count; ++distance) {
        const int below = hint + distance;
        const int above = hint - distance;
        if (below >= count && above < 0) {
            break;
        }
        if (below < count && children_[static_cast<size_t>(below)].get() == child) {
            child->rowHint_ = below;
            return below;
        }
        if (distance > 0 && above >= 0 && children_[static_cast<size_t>(above)].get() == child) {
            child->rowHint_ = above;
            return above;
        }
    }
    return -1;
}

int VornItem::childNumber() const {
    const std::shared_ptr<VornItem> parent = parentItem_.lock();
    if (!parent) {
        return 0;
    }
    return parent->indexOf(std::const_pointer_cast<VornItem>(shared_from_this()));
}

int VornItem::rowInParent() const {
    const VornItem* parent = parentNode();
    return parent ? parent->indexOf(this) : 0;
}

bool VornItem::appendChild(const std::shared_ptr<VornItem>& child) {
    if (!child) {
        return false;
    }
    std::shared_ptr<VornItem> self = shared_from_this();
    children_.push_back(child);
    child->rowHint_ = childCount() - 1;
    child->setParent(self);
    childrenChanged(childCount() > 1, 0, child->leafCount_);
    return true;
}

void VornItem::appendChildren(std::vector<std::shared_ptr<VornItem>> children) {
    const bool hadChildren = !children_.empty();
    const std::shared_ptr<VornItem> self = shared_from_this();
    children_.reserve(children_.size() + children.size());
    int added = 0;
    bool any = false;
    for (std::shared_ptr<VornItem>& child : children) {
        if (!child) {
            continue;
        }
        child->rowHint_ = childCount();
        child->setParent(self);
        added += child->leafCount_;
        children_.push_back(std::move(child));
        any = true;
    }
    if (any) {
        childrenChanged(hadChildren, 0, added);
    }
}

bool VornItem::insertChildren(int position, int count, int columns) {
    if (position < 0 || position > childCount()) {
        return false;
    }
    const std::shared_ptr<VornItem> self = shared_from_this();
    const QVector<QVariant> values(std::max(columns, 0));
    std::vector<std::shared_ptr<VornItem>> added;
    for (int i = 0; i < count; ++i) {
        added.push_back(std::make_shared<VornItem>(values, self));
    }
    const bool hadChildren = !children_.empty();
    children_.insert(children_.begin() + position, added.begin(), added.end());
    int addedCount = 0;
    for (const auto& child : added) {
        addedCount += child->leafCount_;
    }
    childrenChanged(hadChildren, 0, addedCount);
    return true;
}

void VornItem::removeChildren() {
    if (children_.empty()) {
        return;
    }
    children_.clear();
    childrenChanged(true, 0, 0);
}

bool VornItem::removeChildren(int position, int count) {
    if (position < 0 || count < 0 || qint64(position) + count > childCount()) {
        return false;
    }
    int removed = 0;
    for (int row = position; row < position + count; ++row) {
        removed += children_[static_cast<size_t>(row)]->leafCount_;
    }
    children_.erase(children_.begin() + position, children_.begin() + position + count);
    childrenChanged(true, removed, 0);
    return true;
}

void VornItem::removeChild(const std::shared_ptr<VornItem>& child) {
    const auto kept = std::remove(children_.begin(), children_.end(), child);
    const int removed = static_cast<int>(children_.end() - kept) * (child ? child->leafCount_ : 0);
    if (kept == children_.end()) {
        return;
    }
    children_.erase(kept, children_.end());
    childrenChanged(true, removed, 0);
}

bool VornItem::insertColumns(int position, int columns) {
    if (position < 0 || position > columnCount()) {
        return false;
    }
    if (columns > 0) {
        itemData_.insert(position, columns, QVariant());
        ++revision_;
    }
    for (const auto& child : children_) {
        child->insertColumns(position, columns);
    }
    return true;
}

bool VornItem::removeColumns(int position, int columns) {
    if (position < 0 || columns < 0 || qint64(position) + columns > columnCount()) {
        return false;
    }
    itemData_.remove(position, columns);
    ++revision_;
    for (const auto& child : children_) {
        child->removeColumns(position, columns);
    }
    return true;
}

int VornItem::descendantCount() const {
    // Only nodes that shared pointers own take part in a tree.
    (void)shared_from_this();
    return leafCount_;
}

void VornItem::childrenChanged(bool hadChildren, int removed, int added) {
    // A node without children counts itself; one with children counts theirs.
    int count = 0;
    if (children_.empty()) {
        count = ownLeafCount();
    } else if (!hadChildren) {
        count = added;
    } else {
        count = leafCount_ - removed + added;
    }
    addToLeafCount(count - leafCount_);
}

void VornItem::addToLeafCount(int delta) {
    VornItem* node = this;
    while (delta != 0) {
        node->leafCount_ += delta;
        // A parent counts the node only while it lists it (a node taken out
        // may still name the parent it had).
        auto* parent =
            const_cast<VornItem*>(node->parentItem_.expired() ? nullptr : node->parentNode_);
        if (parent == nullptr || parent->indexOf(node) < 0) {
            break;
        }
        // The parent had children before and has them still: the same difference.
        node = parent;
    }
}

}  // namespace type
