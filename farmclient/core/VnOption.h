#pragma once

#include "core/VnPack.h"
#include "core/VnString.h"

// One named option: a numeric tag chosen by its owner, a name, a value and
// whether the option was given. It travels as an object without fields.
class VnOption : public VnPack {
public:
    enum { kType = 53 };

    VnOption();
    VnOption(int tag, const VnString& name);
    VnOption(const VnOption& other);
    VnOption& operator=(const VnOption& other);
    ~VnOption() override;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("option"); }
    // No member is serialised.
    void encode() override {}
    void decode() override {}
    void encodeXML() override {}
    void decodeXML() override {}

    int tag() const { return tag_; }
    const VnString& name() const { return name_; }
    void name(const VnString& name) { name_ = name; }
    const VnString& value() const { return value_; }
    void value(const VnString& value) { value_ = value; }
    bool exists() const { return exists_; }
    void exists(bool given) { exists_ = given; }

    // Length of text when it is a non-empty prefix of the name (the whole
    // name included), else 0: lets users abbreviate option names.
    int match(const VnString& text) const;

private:
    int tag_ = 0;
    VnString name_;
    VnString value_;
    bool exists_ = false;
};
