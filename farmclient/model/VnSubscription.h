#pragma once

#include "core/VnAddress.h"
#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// A listener registered with the supervisor: where to send what it
// subscribed to.
class VnSubscription : public VnPack {
public:
    enum { kType = 152 };

    VnSubscription() = default;
    VnSubscription(const VnSubscription& other);
    VnSubscription& operator=(const VnSubscription& other);
    ~VnSubscription() override = default;

    void copy(const VnSubscription& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("subscription"); }

    int port() const { return port_; }
    void port(int port) { port_ = port; }
    const VnAddress& address() const { return address_; }
    void address(const VnAddress& address) { address_ = address; }

private:
    VnAddress address_;
    int port_ = 0;
};
