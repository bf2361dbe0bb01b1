/*
 * Files the object and text children of a parsed XML node under unique keys, so children that
 * share a name all stay reachable; copying a node carries over none of them.
 */
#include "core/VnPackObj.h"

VnPackObjHash::~VnPackObjHash() = default;

VnPackObj::VnPackObj() = default;

VnPackObj::VnPackObj(const VnPackObj&) : VnBase() {}

VnPackObj& VnPackObj::operator=(const VnPackObj&) {
    return *this;
}

VnPackObj::~VnPackObj() = default;

namespace {

template <typename T>
VnString freeKey(const VnBaseHash<T>& hash, const VnString& name,
                 std::unordered_map<std::string, int>& suffix) {
    if (hash.get(name) == nullptr) {
        return name;
    }
    // The counter outlives the call: a third child named a resumes at 1, finds a1 taken and gets
    // a2.
    int& k = suffix[std::string(name.value(), static_cast<size_t>(name.length()))];
    if (k < 1) {
        k = 1;
    }
    VnString key;
    for (;; ++k) {
        key = name;
        key += k;
        if (hash.get(key) == nullptr) {
            return key;
        }
    }
}

}  // namespace

void VnPackObj::fileElement(const VnString& name, VnPackObj* child) {
    elements_.set(child, freeKey(elements_, name, elementSuffix_));
}

void VnPackObj::fileVariable(const VnString& name, VnString* text) {
    variables_.set(text, freeKey(variables_, name, variableSuffix_));
}
