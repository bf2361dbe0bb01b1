#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// One introduction text exchanged between peers.
class VnIntro : public VnPack {
public:
    enum { kType = 170 };

    VnIntro() = default;
    explicit VnIntro(const VnString& value) : value_(value) {}
    VnIntro(const VnIntro& other) : VnPack(other), value_(other.value_) {}
    VnIntro& operator=(const VnIntro& other);
    ~VnIntro() override;

    void copy(const VnIntro& other) { value_ = other.value_; }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("intro"); }

    const VnString& value() const { return value_; }
    void value(const VnString& v) { value_ = v; }

private:
    VnString value_;
};
