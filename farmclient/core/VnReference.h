#pragma once

#include "core/VnPack.h"
#include "core/VnString.h"

// A reference-counted object handed to expression nodes: each node that
// holds it increments the count, and a node's destructor decrements it and
// deletes the reference when the count falls below 1. Its pack forms are
// empty. The count is atomic so references may be shared across threads.
class VnReference : public VnPack {
public:
    enum { kType = 180 };

    VnReference() = default;
    VnReference(const VnReference& other);             // the count is not copied
    VnReference& operator=(const VnReference& other);  // the count is not copied
    ~VnReference() override;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("reference"); }
    void encode() override {}
    void decode() override {}
    void encodeXML() override {}
    void decodeXML() override {}

    // Resolves a variable name for an expression; the base yields the name.
    virtual void value(const VnString& name, VnString& out);

    int increment();
    int decrement();
    int count() const;

private:
    int count_ = 0;
};
