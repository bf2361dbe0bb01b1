#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// One value of a query or filter: a field name in a query's field list, or
// a value to compare with in a filter. A leading comparison character
// ("~", "=", ">", "<", "%", "*") of the text given to value() is split off
// into the sign; other texts keep the sign they had.
class VnField : public VnPack {
public:
    enum { kType = 22 };

    VnField() = default;
    explicit VnField(const VnString& text) { value(text); }
    VnField(const VnField& other);
    VnField& operator=(const VnField& other);
    ~VnField() override;

    void copy(const VnField& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("field"); }

    const VnString& value() const { return value_; }
    // Sets the value by the sign rule above.
    void value(const VnString& text);
    VnString sign() const { return sign_; }
    void sign(const VnString& text) { sign_ = text; }

    // True for the characters that the value rule takes as a sign.
    static bool isSignChar(char c);

private:
    VnString value_;
    VnString sign_;
};
