#pragma once
// A map that remembers the order its keys were inserted in. Both parts are
// implicitly shared Qt containers, so copies are cheap and independent.
//
// A key inserted twice appears twice in the order while the map holds the
// last value; remove() takes out every occurrence. Iteration follows the
// order, looking each key up in the map.
#include <QList>
#include <QMap>

namespace type {

template <class K, class V>
class OrderedMap {
public:
    void insert(const K& key, const V& value) {
        order_.append(key);
        values_.insert(key, value);
    }
    void remove(const K& key) {
        values_.remove(key);
        order_.removeAll(key);
    }
    bool contains(const K& key) const { return values_.contains(key); }
    V value(const K& key, const V& fallback = V()) const { return values_.value(key, fallback); }
    /// The value under the key, inserted default-constructed when missing
    /// (the key then also joins the order).
    V& operator[](const K& key) {
        if (!values_.contains(key)) {
            order_.append(key);
        }
        return values_[key];
    }
    const QList<K>& keys() const { return order_; }
    const QMap<K, V>& values() const { return values_; }
    bool isEmpty() const { return order_.isEmpty(); }
    int size() const { return order_.size(); }
    void clear() {
        order_.clear();
        values_.clear();
    }

    class const_iterator {
    public:
        const_iterator(const OrderedMap* map, int index) : map_(map), index_(index) {}
        const K& key() const { return map_->order_.at(index_); }
        V value() const { return map_->values_.value(key()); }
        V operator*() const { return value(); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return index_ != other.index_; }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const OrderedMap* map_;
        int index_;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, order_.size()); }

private:
    QMap<K, V> values_;
    QList<K> order_;
};

}  // namespace type
