/*
 * Adds binary and XML serialisation to the string-keyed hash. The encoders walk the slots and skip
 * empty ones, so entries travel in slot order; the decoders put each pair back through set() and
 * do not clear the table first. A concrete subclass supplies only type() and typeXML().
 */
#pragma once

#include "core/VnPack.h"
#include "core/VnPackObj.h"
#include "core/VnSimpleHash.h"
#include "core/VnString.h"

// The serialisable form of VnSimpleHash: field 1 (int) = entry count, then
// per occupied slot field 10 (key, string) and field 30 (value). In XML a
// "key" and an "element" child per entry. T is a plain value the object
// stream knows (int).
template <typename T>
class VnDataHash : public VnSimpleHash<T>, public VnPack {
public:
    VnDataHash() = default;
    // Only the entries are copied; the VnPack part starts fresh.
    VnDataHash(const VnDataHash& other) : VnSimpleHash<T>(other), VnPack() {}
    VnDataHash& operator=(const VnDataHash& other) {
        VnSimpleHash<T>::operator=(other);
        return *this;
    }
    ~VnDataHash() override = default;

    int type() const override = 0;
    VnString typeXML() const override = 0;

    void encode() override {
        // this-> is required because the base class depends on T and plain names would not be
        // looked up there.
        store(1, this->length());
        const int n = this->slotCount();
        for (int s = 0; s < n; ++s) {
            const VnString* key = this->keyAt(s);
            if (key != nullptr) {
                store(10, *key);
                store(30, this->valueAt(s));
            }
        }
    }

    void decode() override {
        int count = 0;
        restore(1, count);
        // The count only tells empty from filled. The loop below runs until no tag is left, so a
        // wrong count cannot size anything.
        if (count <= 0) {
            return;
        }
        while (_readtag()) {
            // Charged before the entry is built, so input with a huge number of entries stops at
            // the budget; entries stored until then remain.
            if (!VnDecodeBudget::charge(static_cast<long long>(sizeof(VnString) + sizeof(T)))) {
                dropRest();
                return;
            }
            VnString key;
            restore(10, key);
            _yank();
            T value{};  // a missing value field stores the zero value
            const bool hasValue = _readtag();
            if (hasValue) {
                restore(30, value);
            }
            this->set(value, key);
            // A tag is consumed only if one was read, which keeps _readtag() and _yank() paired
            // when the last value is missing.
            if (hasValue) {
                _yank();
            }
        }
    }

    void encodeXML() override {
        static const VnString kKey("key");
        static const VnString kElement("element");
        const int n = this->slotCount();
        for (int s = 0; s < n; ++s) {
            const VnString* key = this->keyAt(s);
            if (key != nullptr) {
                storeXML(kKey, *key);
                storeXML(kElement, this->valueAt(s));
            }
        }
    }

    void decodeXML() override {
        const VnPackObj* node = xmlNode();
        if (node == nullptr) {
            return;
        }
        VnString keyName("key");
        VnString elementName("element");
        for (int k = 0;; ++k) {
            if (k > 0) {
                // Reset before the number is appended; otherwise key1 would grow to key12 instead
                // of becoming key2.
                keyName = "key";
                keyName += k;
                elementName = "element";
                elementName += k;
            }
            // The first missing number ends the list: without key3, a key4 is not read.
            if (!node->has(keyName)) {
                break;
            }
            VnString key;
            restoreXML(keyName, key);
            T value{};
            restoreXML(elementName, value);
            this->set(value, key);
        }
    }
};
