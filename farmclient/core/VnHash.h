#pragma once

#include <memory>

#include "core/VnBaseHash.h"
#include "core/VnPack.h"
#include "core/VnPackObj.h"
#include "core/VnString.h"

// An owning string-keyed hash that travels in the binary object stream and
// the XML form. Only named subclasses (VN_NAMED_HASH below) are instantiated.
//
// Binary form: field 1 (int) = entry count, then per occupied slot in slot
// order field 10 (the key, a string) and field 30 (the value: an object, or
// a string for VnString values). XML form: "key" and "element" children per
// entry. Reading adds to what the table holds; an equal key replaces.
template <typename T>
class VnHash : public VnBaseHash<T>, public VnPack {
public:
    VnHash() = default;
    VnHash(const VnHash& other) : VnBaseHash<T>(other), VnPack() {}
    VnHash& operator=(const VnHash& other) {
        VnBaseHash<T>::operator=(other);
        return *this;
    }
    ~VnHash() override = default;

    int type() const override = 0;
    VnString typeXML() const override = 0;

    void encode() override {
        store(1, this->length());
        const int n = this->slotCount();
        for (int s = 0; s < n; ++s) {
            const VnString* key = this->keyAt(s);
            T* value = this->valueAt(s);
            if (key != nullptr && value != nullptr) {
                store(10, *key);
                store(30, *value);
            }
        }
    }

    void decode() override {
        int count = 0;
        restore(1, count);
        if (count <= 0) {
            return;
        }
        while (_readtag()) {
            if (!VnDecodeBudget::charge(static_cast<long long>(sizeof(VnString) + sizeof(T)))) {
                dropRest();
                return;
            }
            std::unique_ptr<VnString> key(new VnString());
            restore(10, *key);
            _yank();
            std::unique_ptr<T> value(new T());
            const bool hasValue = _readtag();
            if (hasValue) {
                restore(30, *value);
            }
            this->set(value.release(), key.release());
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
            T* value = this->valueAt(s);
            if (key != nullptr && value != nullptr) {
                storeXML(kKey, *key);
                storeXML(kElement, *value);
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
                keyName = "key";
                keyName += k;
                elementName = "element";
                elementName += k;
            }
            if (!node->has(keyName)) {
                break;
            }
            std::unique_ptr<VnString> key(new VnString());
            restoreXML(keyName, *key);
            std::unique_ptr<T> value(new T());
            restoreXML(elementName, *value);
            this->set(value.release(), key.release());
        }
    }
};

// Declares a named hash: VN_NAMED_HASH(VnPropertyHash, VnProperty, 92, "property_hash");
#define VN_NAMED_HASH(Name, Element, Code, XmlName)                     \
    class Name : public VnHash<Element> {                               \
    public:                                                             \
        enum { kType = Code };                                          \
        int type() const override { return kType; }                     \
        VnString typeXML() const override { return VnString(XmlName); } \
    }
