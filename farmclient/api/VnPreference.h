#pragma once

#include "core/VnPack.h"
#include "core/VnString.h"

// One central preference row, or the pattern that selects rows: what kind of
// preference, the entity it belongs to, its level (tier), preset and user,
// and whether the row is mandated.
class VnPreference : public VnPack {
public:
    enum { kType = 204 };

    VnPreference() = default;
    VnPreference(const VnPreference& other);
    VnPreference& operator=(const VnPreference& other);
    ~VnPreference() override;

    void copy(const VnPreference& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("preference"); }

    const VnString& preftype() const { return type_; }
    void preftype(const VnString& v) { type_ = v; }
    const VnString& entity_path() const { return entityPath_; }
    void entity_path(const VnString& v) { entityPath_ = v; }
    const VnString& entity_value() const { return entityValue_; }
    void entity_value(const VnString& v) { entityValue_ = v; }
    const VnString& tier() const { return tier_; }
    void tier(const VnString& v) { tier_ = v; }
    const VnString& preset() const { return preset_; }
    void preset(const VnString& v) { preset_ = v; }
    const VnString& user() const { return user_; }
    void user(const VnString& v) { user_ = v; }
    unsigned char mandate() const { return mandate_; }
    void mandate(unsigned char v) { mandate_ = v; }

private:
    VnString type_;
    VnString entityPath_;
    VnString entityValue_;
    VnString tier_;
    VnString preset_;
    VnString user_;
    unsigned char mandate_ = 0;
};
