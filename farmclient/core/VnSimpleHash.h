/*
 * Places keys by open addressing: two parallel arrays hold key pointers and values, and a null key
 * marks a free slot. set() tries _set and grows the table with resize() for as long as the key
 * finds no place within half of the slots; get() and contains() follow the same probe order
 * through find(). Keys are not taken out one by one, only all together, and find() relies on this
 * when it stops at the first free slot.
 */
#pragma once

#include <cstdint>
#include <new>

#include "core/VnBaseList.h"
#include "core/VnHashKey.h"
#include "core/VnString.h"

// String-keyed table of plain values (VnSimpleHash<int>) with the probing
// and growth of VnBaseHash. The table owns its keys.
template <typename T>
class VnSimpleHash {
public:
    static constexpr int kInitialSlots = 17;

    VnSimpleHash() { allocate(kInitialSlots); }
    VnSimpleHash(const VnSimpleHash& other) { copyFrom(other); }
    VnSimpleHash& operator=(const VnSimpleHash& other) {
        if (&other != this) {
            copy(other);
        }
        return *this;
    }
    virtual ~VnSimpleHash() {
        clear();
        release();
    }

    // Stores the value under the key (adopted), replacing an earlier value.
    bool set(T value, VnString* key) {
        if (slots_ < 1) {
            return false;
        }
        while (!_set(value, key)) {
            resize();
        }
        return true;
    }
    bool set(T value, const VnString& key) { return set(value, new VnString(key)); }

    // The stored value in out; false (out untouched) when the key is absent.
    bool get(const VnString& key, T& out) const {
        const int s = find(key);
        if (s < 0) {
            return false;
        }
        out = values_[s];
        return true;
    }
    bool contains(const VnString& key) const { return find(key) >= 0; }

    void clear() {
        for (int i = 0; i < slots_; ++i) {
            delete keys_[i];
            keys_[i] = nullptr;
        }
        count_ = 0;
    }

    void copy(const VnSimpleHash& other) {
        if (&other == this) {
            return;
        }
        clear();
        release();
        copyFrom(other);
    }

    // Clears out, then appends the table's own key pointers (still owned by
    // the table: empty out with forget()).
    void keys(VnBaseList<VnString>& out) const {
        out.clear();
        for (int i = 0; i < slots_; ++i) {
            if (keys_[i] != nullptr) {
                out.push(keys_[i]);
            }
        }
    }

    int length() const { return count_; }
    int slotCount() const { return slots_; }
    const VnString* keyAt(int slot) const {
        return slot >= 0 && slot < slots_ ? keys_[slot] : nullptr;
    }
    // There is no range check: slot must lie in 0 to slotCount() - 1, and the value means
    // something only where keyAt() gives a key.
    T valueAt(int slot) const { return values_[slot]; }

    // Looks at slots_ / 2 places, so 8 of the first 17. When all of them hold other keys it
    // returns false, and the key has not been adopted.
    bool _set(T value, VnString* key) {
        if (slots_ < 2) {
            return false;
        }
        const uint32_t h = _key(*key);
        const int steps = slots_ / 2;
        for (int i = 0; i < steps; ++i) {
            const int s = vn_hash_slot(h, i, slots_);
            if (keys_[s] == nullptr) {
                keys_[s] = key;
                values_[s] = value;
                ++count_;
                return true;
            }
            if (*keys_[s] == *key) {
                // Storing under the very key object already in the slot must not delete it.
                if (keys_[s] != key) {
                    delete keys_[s];
                }
                keys_[s] = key;
                values_[s] = value;
                return true;
            }
        }
        return false;
    }

    // From 17 slots the first try is 4 * 17 + 1 = 69 plus the addend. Only pointers move to the
    // new arrays, so a size at which some key finds no place is dropped by release() and the next
    // one is filled from the old arrays again.
    void resize() {
        VnString** oldKeys = keys_;
        T* oldValues = values_;
        const int oldSlots = slots_;
        long long n = oldSlots;
        for (;;) {
            const long long want = 4 * n + 1 + vn_hash_random_addend();
            if (want > 0x7fffffffLL) {
                throw std::bad_alloc();
            }
            keys_ = nullptr;
            values_ = nullptr;
            allocate(static_cast<int>(want));
            bool fits = true;
            for (int i = 0; i < oldSlots && fits; ++i) {
                if (oldKeys[i] != nullptr) {
                    fits = _set(oldValues[i], oldKeys[i]);
                }
            }
            if (fits) {
                break;
            }
            release();
            n = want;
        }
        delete[] oldKeys;
        delete[] oldValues;
    }

    uint32_t _key(const VnString& key) const { return vn_hash_key(key); }

private:
    int find(const VnString& key) const {
        if (count_ == 0 || slots_ < 2) {
            return -1;
        }
        const uint32_t h = _key(key);
        // The number of steps must match _set, or a stored key could be missed.
        const int steps = slots_ / 2;
        for (int i = 0; i < steps; ++i) {
            const int s = vn_hash_slot(h, i, slots_);
            if (keys_[s] == nullptr) {
                return -1;
            }
            if (*keys_[s] == key) {
                return s;
            }
        }
        return -1;
    }
    // Overwrites keys_ and values_ without freeing them, so the old arrays must be released or set
    // aside first.
    void allocate(int n) {
        keys_ = new VnString*[static_cast<size_t>(n)]();
        try {
            values_ = new T[static_cast<size_t>(n)]();
        } catch (...) {
            delete[] keys_;
            keys_ = nullptr;
            throw;
        }
        slots_ = n;
        count_ = 0;
    }
    // Frees the arrays but not the keys they point to: clear() has to run before it, unless the
    // keys live on in other arrays as in resize().
    void release() {
        delete[] keys_;
        delete[] values_;
        keys_ = nullptr;
        values_ = nullptr;
        slots_ = 0;
        count_ = 0;
    }
    void copyFrom(const VnSimpleHash& other) {
        // With the same slot count a key's probe order is the same, so each entry can keep its
        // slot and needs no new hashing.
        allocate(other.slots_);
        for (int i = 0; i < other.slots_; ++i) {
            if (other.keys_[i] != nullptr) {
                keys_[i] = new VnString(*other.keys_[i]);
                values_[i] = other.values_[i];
            }
        }
        count_ = other.count_;
    }

    VnString** keys_ = nullptr;
    T* values_ = nullptr;
    int slots_ = 0;
    int count_ = 0;
};
