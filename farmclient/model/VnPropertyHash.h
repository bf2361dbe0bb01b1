#pragma once

#include "core/VnHash.h"
#include "model/VnProperty.h"

// A worker's properties by resource name (type code 92, XML
// "property_hash").
class VnPropertyHash : public VnHash<VnProperty> {
public:
    enum { kType = 92 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("property_hash"); }

    void revert(const VnString& text);
    // Texts in slot order.
    VnString convert() const;
    VnString simpleconvert() const;
};
