#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace vn_detail {

// Element classes copy their value with copy(const T&); a class without one
// falls back to assignment.
template <typename T, typename = void>
struct HasCopy : std::false_type {};
template <typename T>
struct HasCopy<T, std::void_t<decltype(std::declval<T&>().copy(std::declval<const T&>()))>>
    : std::true_type {};

template <typename T>
void copyValue(T& to, const T& from) {
    if constexpr (HasCopy<T>::value) {
        to.copy(from);
    } else {
        to = from;
    }
}

}  // namespace vn_detail

// Ordered container of owned element pointers. The elements are the slots
// firstIndex..lastIndex; positions in the interface count from the first
// element. clear() and destruction delete the elements; remove, pop and
// shift hand one to the caller; get lends one; forget() empties the list
// without deleting (for lists of borrowed pointers). Copying is deep.
// A list belongs to one thread at a time.
template <typename T>
class VnBaseList {
public:
    VnBaseList() = default;
    VnBaseList(const VnBaseList& other) { copy(other); }
    VnBaseList& operator=(const VnBaseList& other) {
        if (&other != this) {
            copy(other);
        }
        return *this;
    }
    virtual ~VnBaseList() {
        clear();
        delete[] items_;
        items_ = nullptr;
        capacity_ = 0;
    }

    // Appends the element, which the list then owns. Capacities run
    // 1, 3, 7, 15, ... (2n + 1).
    bool push(T* element) {
        if (lastIndex_ + 1 >= capacity_) {
            grow();
        }
        items_[++lastIndex_] = element;
        return true;
    }

    // Deletes every element; keeps the slot array.
    void clear() {
        for (int i = firstIndex_; i <= lastIndex_; ++i) {
            T* e = items_[i];
            items_[i] = nullptr;
            delete e;
        }
        lastIndex_ = -1;
        firstIndex_ = 0;
    }

    // Clears, then appends a deep copy of each element of other, in order.
    void copy(const VnBaseList& other) {
        if (&other == this) {
            return;
        }
        clear();
        const int n = other.length();
        for (int i = 0; i < n; ++i) {
            const T* src = other.get(i);
            T* e = new T();
            if (src != nullptr) {
                try {
                    vn_detail::copyValue(*e, *src);
                } catch (...) {
                    delete e;
                    throw;
                }
            }
            push(e);
        }
    }

    // Detaches the element at the position and closes the gap.
    T* remove(int position) {
        if (position < 0 || position >= length()) {
            return nullptr;
        }
        const int slot = firstIndex_ + position;
        T* e = items_[slot];
        for (int i = slot; i < lastIndex_; ++i) {
            items_[i] = items_[i + 1];
        }
        items_[lastIndex_] = nullptr;
        --lastIndex_;
        return e;
    }

    // Puts the pointer at the position without deleting the one there.
    bool set(T* element, int position) {
        if (position < 0 || position >= length()) {
            return false;
        }
        items_[firstIndex_ + position] = element;
        return true;
    }

    int length() const { return lastIndex_ - firstIndex_ + 1; }

    T* get(int position) const {
        if (position < 0 || position >= length()) {
            return nullptr;
        }
        return items_[firstIndex_ + position];
    }

    T* pop() {
        if (length() <= 0) {
            return nullptr;
        }
        T* e = items_[lastIndex_];
        items_[lastIndex_] = nullptr;
        --lastIndex_;
        return e;
    }

    T* shift() {
        if (length() <= 0) {
            return nullptr;
        }
        T* e = items_[firstIndex_];
        items_[firstIndex_] = nullptr;
        ++firstIndex_;
        return e;
    }

    // Empties the list without deleting anything.
    void forget() {
        for (int i = firstIndex_; i <= lastIndex_; ++i) {
            items_[i] = nullptr;
        }
        lastIndex_ = -1;
        firstIndex_ = 0;
    }

    int capacity() const { return capacity_; }

private:
    void grow() {
        constexpr int kMaxCapacity = 0x7fffffff;
        if (capacity_ >= kMaxCapacity) {
            throw std::bad_array_new_length();
        }
        const long long want = 2LL * capacity_ + 1;
        const int newCapacity = want > kMaxCapacity ? kMaxCapacity : static_cast<int>(want);
        // Slots outside firstIndex..lastIndex are never read: no zeroing.
        T** fresh = new T*[static_cast<size_t>(newCapacity)];
        for (int i = firstIndex_; i <= lastIndex_; ++i) {
            fresh[i] = items_[i];
        }
        delete[] items_;
        items_ = fresh;
        capacity_ = newCapacity;
    }

    T** items_ = nullptr;
    int capacity_ = 0;
    int lastIndex_ = -1;
    int firstIndex_ = 0;
};
