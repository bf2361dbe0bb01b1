#pragma once

#include "core/VnHash.h"
#include "model/VnResource.h"

// A worker's resources by resource name (type code 67, XML
// "resource_hash"), with the booking of reservation texts on them.
class VnResourceHash : public VnHash<VnResource> {
public:
    enum { kType = 67 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("resource_hash"); }

    void revert(const VnString& text);
    // Full texts in slot order.
    VnString convert() const;
    VnString simpleconvert() const;
    // Sets used to 0 everywhere.
    void reset();

    // Every reservation of the text finds its resource and fits it (check:
    // in what is free; works: in the total). An empty text fits.
    bool check(const VnString& reservations) const;
    bool works(const VnString& reservations) const;
    // Books (releases) each reservation on its resource; reservations
    // without a resource are skipped.
    void accept(const VnString& reservations);
    void release(const VnString& reservations);
};
