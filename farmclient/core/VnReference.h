#pragma once

#include "core/VnPack.h"
#include "core/VnString.h"

// A reference-counted resolver shared by the nodes of an expression tree:
// every node handed the resolver counts it once, and the node that brings
// the count below 1 deletes it. A concrete resolver says which names may be
// used and which of them are variables; the base resolves a name to itself.
// The count is not guarded: trees sharing one resolver belong to one thread.
class VnReference : public VnPack {
public:
    enum { kType = 180 };

    VnReference() = default;
    // A copy is a new resolver: it starts with its own count of 0.
    VnReference(const VnReference& other) : VnPack(other) {}
    VnReference& operator=(const VnReference&) { return *this; }
    ~VnReference() override = default;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("reference"); }
    // A resolver has no package form.
    void encode() override {}
    void decode() override {}
    void encodeXML() override {}
    void decodeXML() override {}

    void increment() { ++count_; }
    void decrement() { --count_; }
    int count() const { return count_; }

    virtual void value(const VnString& name, VnString& out) { out = name; }
    virtual bool valid(const VnString& name) = 0;
    virtual bool variable(const VnString& name) = 0;

private:
    int count_ = 0;
};
