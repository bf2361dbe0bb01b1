#pragma once

#include "core/VnList.h"
#include "model/VnResource.h"

// A worker's resources in text order (type code 11, XML "resource_list").
class VnResourceList : public VnList<VnResource> {
public:
    enum { kType = 11 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("resource_list"); }

    // Replaces the elements by those of a resources text.
    void revert(const VnString& text);
    VnString convert() const;
    VnString simpleconvert() const;
    VnResource* find(const VnString& name) const;
};
