#pragma once

#include <memory>

#include "config/VnExpression.h"
#include "core/VnBaseHash.h"
#include "core/VnBaseList.h"
#include "core/VnString.h"
#include "core/VnStringList.h"

// The comma-list text forms shared by the resource, reservation and property
// containers: each item is one element's full text ("class.name=value").
namespace vn_text_items {

// Replaces the list's elements by one per item of the text, in text order.
template <typename T>
void revert(VnBaseList<T>& list, const VnString& text) {
    list.clear();
    VnStringList items;
    VnExpression::split(text, items);
    for (int i = 0; i < items.length(); ++i) {
        list.push(new T(*items.get(i)));
    }
}

// Replaces the hash's elements by one per item, keyed by resource name; a
// later item replaces an earlier one of the same name.
template <typename T>
void revert(VnBaseHash<T>& hash, const VnString& text) {
    hash.clear();
    VnStringList items;
    VnExpression::split(text, items);
    for (int i = 0; i < items.length(); ++i) {
        std::unique_ptr<T> e(new T(*items.get(i)));
        const VnString key = e->resname();
        hash.set(e.release(), key);
    }
}

// The elements' texts joined by ",", in list order.
template <typename T>
VnString join(const VnBaseList<T>& list, VnString (T::*text)() const) {
    VnString out("");
    bool first = true;
    for (int i = 0; i < list.length(); ++i) {
        const T* e = list.get(i);
        if (e == nullptr) {
            continue;
        }
        if (!first) {
            out += ",";
        }
        first = false;
        out += (e->*text)();
    }
    return out;
}

// The same in slot order.
template <typename T>
VnString join(const VnBaseHash<T>& hash, VnString (T::*text)() const) {
    VnString out("");
    bool first = true;
    for (int s = 0; s < hash.slotCount(); ++s) {
        const T* e = hash.keyAt(s) != nullptr ? hash.valueAt(s) : nullptr;
        if (e == nullptr) {
            continue;
        }
        if (!first) {
            out += ",";
        }
        first = false;
        out += (e->*text)();
    }
    return out;
}

// First element whose name (without class) equals the text.
template <typename T>
T* find(const VnBaseList<T>& list, const VnString& name) {
    for (int i = 0; i < list.length(); ++i) {
        T* e = list.get(i);
        if (e != nullptr && e->name() == name) {
            return e;
        }
    }
    return nullptr;
}

}  // namespace vn_text_items
