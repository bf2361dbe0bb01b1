#pragma once

#include "core/VnList.h"
#include "model/VnProperty.h"

// A worker's properties in text order (type code 91, XML "property_list").
class VnPropertyList : public VnList<VnProperty> {
public:
    enum { kType = 91 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("property_list"); }

    void revert(const VnString& text);
    VnString convert() const;
    VnString simpleconvert() const;
    VnProperty* find(const VnString& name) const;
};
