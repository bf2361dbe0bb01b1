#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// The older error form that peers still put into replies: a bare message.
class VnOldError : public VnPack {
public:
    enum { kType = 52 };

    VnOldError() = default;
    explicit VnOldError(const VnString& text) : value_(text) {}
    VnOldError(const VnOldError& other) : VnPack(other), value_(other.value_) {}
    VnOldError& operator=(const VnOldError& other);
    ~VnOldError() override;

    void copy(const VnOldError& other) { value_ = other.value_; }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("error"); }

    const VnString& value() const { return value_; }
    void value(const VnString& text) { value_ = text; }

private:
    VnString value_;
};
