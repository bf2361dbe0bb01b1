#pragma once

#include <cstdint>
#include <new>

#include "core/VnBaseList.h"
#include "core/VnHashKey.h"
#include "core/VnString.h"

// Owning table from string keys to element pointers, open addressing from
// 17 slots. Storing hands key and value over; replacing an entry deletes the
// old key and value; clearing or destroying deletes everything. There is no
// removal of single entries; iteration follows slot order.
//
// Probe rule: step 0 is the home slot hash % n, step i >= 1 looks at
// (hash + (2 << (i % 32))) % n, for i < n / 2. When a key does not fit the
// table grows to 4n + 1 + r slots (r in 0..99) and retries.
// The slot arrays are made at the first insertion: most tables of a decoded
// record (a job's environment and path map) stay empty, and a reply of
// 100,000 jobs should not carry 400,000 empty arrays.
// A table belongs to one thread at a time.
template <typename T>
class VnBaseHash {
public:
    static constexpr int kInitialSlots = 17;

    VnBaseHash() : slots_(kInitialSlots) {}
    VnBaseHash(const VnBaseHash& other) { copyFrom(other); }
    VnBaseHash& operator=(const VnBaseHash& other) {
        if (&other != this) {
            copy(other);
        }
        return *this;
    }
    virtual ~VnBaseHash() {
        clear();
        release();
    }

    // Adopts value and key. False only for a table without slots.
    bool set(T* value, VnString* key) {
        if (slots_ < 1) {
            return false;
        }
        while (!_set(value, key)) {
            resize();
        }
        return true;
    }
    // Adopts the value; stores it under a copy of the key.
    bool set(T* value, const VnString& key) { return set(value, new VnString(key)); }

    T* get(const VnString& key) const {
        if (count_ == 0 || slots_ < 2 || keys_ == nullptr) {
            return nullptr;
        }
        const uint32_t h = _key(key);
        const int steps = slots_ / 2;
        for (int i = 0; i < steps; ++i) {
            const int s = vn_hash_slot(h, i, slots_);
            if (keys_[s] == nullptr) {
                return nullptr;
            }
            if (*keys_[s] == key) {
                return values_[s];
            }
        }
        return nullptr;
    }

    // Clears out, then appends the table's own key pointers in slot order.
    // They stay owned by the table: empty out with forget().
    void keys(VnBaseList<VnString>& out) const {
        out.clear();
        for (int i = 0; keys_ != nullptr && i < slots_; ++i) {
            if (keys_[i] != nullptr) {
                out.push(keys_[i]);
            }
        }
    }
    void values(VnBaseList<T>& out) const {
        out.clear();
        for (int i = 0; keys_ != nullptr && i < slots_; ++i) {
            if (keys_[i] != nullptr) {
                out.push(values_[i]);
            }
        }
    }

    // Deletes every key and value; keeps the slot arrays.
    void clear() {
        for (int i = 0; keys_ != nullptr && i < slots_; ++i) {
            delete values_[i];
            delete keys_[i];
            values_[i] = nullptr;
            keys_[i] = nullptr;
        }
        count_ = 0;
    }

    // Empties a table whose values belong to someone else: keys are deleted,
    // values are not.
    void forget() {
        for (int i = 0; keys_ != nullptr && i < slots_; ++i) {
            values_[i] = nullptr;
            delete keys_[i];
            keys_[i] = nullptr;
        }
        count_ = 0;
    }

    // Deep copy of other into the same slots.
    void copy(const VnBaseHash& other) {
        if (&other == this) {
            return;
        }
        clear();
        release();
        copyFrom(other);
    }

    int length() const { return count_; }
    int slotCount() const { return slots_; }
    // Slot access in slot order (null for an empty slot); for iteration.
    const VnString* keyAt(int slot) const {
        return keys_ != nullptr && slot >= 0 && slot < slots_ ? keys_[slot] : nullptr;
    }
    T* valueAt(int slot) const {
        return values_ != nullptr && slot >= 0 && slot < slots_ ? values_[slot] : nullptr;
    }

    // One insertion attempt without growth.
    bool _set(T* value, VnString* key) {
        if (slots_ < 2) {
            return false;
        }
        if (keys_ == nullptr) {
            allocate(slots_);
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
                if (values_[s] != value) {
                    delete values_[s];
                }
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

    // Grows the table and re-inserts every entry (pointers are moved).
    void resize() {
        if (keys_ == nullptr) {
            allocate(slots_ > 0 ? slots_ : kInitialSlots);
            return;
        }
        VnString** oldKeys = keys_;
        T** oldValues = values_;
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
    void allocate(int n) {
        keys_ = new VnString*[static_cast<size_t>(n)]();
        try {
            values_ = new T*[static_cast<size_t>(n)]();
        } catch (...) {
            delete[] keys_;
            keys_ = nullptr;
            throw;
        }
        slots_ = n;
        count_ = 0;
    }
    void release() {
        delete[] keys_;
        delete[] values_;
        keys_ = nullptr;
        values_ = nullptr;
        slots_ = 0;
        count_ = 0;
    }
    void copyFrom(const VnBaseHash& other) {
        if (other.keys_ == nullptr) {
            // Nothing stored yet: the same reserved size, still no arrays.
            slots_ = other.slots_;
            count_ = 0;
            return;
        }
        allocate(other.slots_);
        for (int i = 0; i < other.slots_; ++i) {
            if (other.keys_[i] == nullptr) {
                continue;
            }
            keys_[i] = new VnString(*other.keys_[i]);
            if (other.values_[i] != nullptr) {
                values_[i] = new T();
                vn_detail::copyValue(*values_[i], *other.values_[i]);
            }
        }
        count_ = other.count_;
    }

    VnString** keys_ = nullptr;
    T** values_ = nullptr;
    int slots_ = 0;
    int count_ = 0;
};
