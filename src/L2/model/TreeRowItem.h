#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "exception/Assert.h"

namespace model {

// What the row items of the frame, instance and running-instance models
// share: the row's values, its children and its parent. Items are owned by
// shared pointers only and give their own shared pointer to indexes' users.
template <typename Item>
class TreeRowItem : public std::enable_shared_from_this<Item> {
public:
    TreeRowItem(const QList<QVariant>& values, const std::shared_ptr<Item>& parent)
        : values_(values), parent_(parent) {}

    std::shared_ptr<Item> child(int row) const {
        // The messages are made only on failure: these run for every cell read.
        if (row < 0 || row >= childCount()) {
            VN_ASSERT(row >= 0, QStringLiteral("Negative row requested"));
            VN_ASSERT(false, QStringLiteral("Requested row %1 but number of children is only %2")
                                 .arg(row)
                                 .arg(childCount()));
        }
        return children_.at(row);
    }
    int childCount() const { return children_.size(); }
    int columnCount() const { return values_.size(); }
    QVariant data(int column, int role = Qt::DisplayRole) const {
        Q_UNUSED(role)
        if (column < 0 || column >= columnCount()) {
            VN_ASSERT(column >= 0, QStringLiteral("Negative column requested"));
            VN_ASSERT(false, QStringLiteral(
                                 "Data requested for column %1 but number of columns is only %2")
                                 .arg(column)
                                 .arg(columnCount()));
        }
        return values_.at(column);
    }
    std::shared_ptr<Item> parentItem() const { return parent_.lock(); }
    int row() const {
        const std::shared_ptr<Item> parent = parentItem();
        if (!parent) {
            return 0;
        }
        const int found =
            parent->children_.indexOf(std::const_pointer_cast<Item>(this->shared_from_this()));
        VN_ASSERT(found >= 0, QStringLiteral("Negative row requested"));
        return found;
    }
    void appendChild(const std::shared_ptr<Item>& child) { children_.append(child); }
    // Sets one column's value; a column outside the row is left alone.
    void setData(int column, const QVariant& value) {
        if (column >= 0 && column < columnCount()) {
            values_[column] = value;
        }
    }
    void clear() { children_.clear(); }
    // The elapsed ticker's beat at which the row's running time was last
    // written (see ElapsedTicker::freshen).
    quint64 elapsedBeat() const { return elapsedBeat_; }
    void setElapsedBeat(quint64 beat) { elapsedBeat_ = beat; }
    // Takes the values and fields of a newer row of the same record, keeping
    // its own place (parent and children); true when its values changed.
    bool takeRow(const Item& newer) {
        const bool changed = values_ != newer.values_;
        QList<std::shared_ptr<Item>> children = std::move(children_);
        const std::weak_ptr<Item> parent = parent_;
        static_cast<Item&>(*this) = newer;
        children_ = std::move(children);
        parent_ = parent;
        return changed;
    }

protected:
    const QList<QVariant>& values() const { return values_; }

private:
    QList<std::shared_ptr<Item>> children_;
    QList<QVariant> values_;
    // Weak: a child must not keep its parent alive (no ownership cycle).
    std::weak_ptr<Item> parent_;
    quint64 elapsedBeat_ = 0;
};

}  // namespace model
