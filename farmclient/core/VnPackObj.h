#pragma once

#include <string>
#include <unordered_map>

#include "core/VnBase.h"
#include "core/VnBaseHash.h"
#include "core/VnBaseList.h"
#include "core/VnString.h"

class VnPackObj;

// Object children of a parsed XML node, by element name. Not serialisable.
class VnPackObjHash : public VnBaseHash<VnPackObj> {
public:
    ~VnPackObjHash() override;
};

// One "object" element of a parsed XML document: its object children and
// its scalar children by element name. The first of several children with
// one name is filed under the plain name, the following ones under the name
// with 1, 2, ... appended (the first free key). Destroying a node destroys
// its subtree; the reader limits the depth of that tree.
class VnPackObj : public VnBase {
public:
    enum { kType = 156 };

    VnPackObj();
    VnPackObj(const VnPackObj&);             // copies nothing
    VnPackObj& operator=(const VnPackObj&);  // copies nothing
    ~VnPackObj() override;

    int type() const override { return kType; }
    virtual void copy(const VnPackObj&) {}

    VnPackObjHash& elements() { return elements_; }
    const VnPackObjHash& elements() const { return elements_; }
    VnBaseHash<VnString>& variables() { return variables_; }
    const VnBaseHash<VnString>& variables() const { return variables_; }
    VnString& cache() { return cache_; }
    VnString& name() { return name_; }

    // True when a child object or a text of that name exists.
    bool has(const VnString& name) const {
        return elements_.get(name) != nullptr || variables_.get(name) != nullptr;
    }

    // File a child (adopted) under name, numbered when the name is taken.
    void fileElement(const VnString& name, VnPackObj* child);
    void fileVariable(const VnString& name, VnString* text);

private:
    VnPackObjHash elements_;
    VnBaseHash<VnString> variables_;
    VnString cache_;
    VnString name_;
    // Next suffix to try per name: the first free key only moves up, since
    // keys are never removed, so resuming keeps filing linear.
    std::unordered_map<std::string, int> elementSuffix_;
    std::unordered_map<std::string, int> variableSuffix_;
};

// The XML reader's stack of nodes.
class VnPackObjList : public VnBaseList<VnPackObj> {};
