#pragma once

#include "api/VnFieldList.h"
#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// A test on one field of the farm's records, evaluated by the supervisor:
// the field's name, a comparison sign ("=" unless set), a negation flag and
// the values to compare with. Queries, job commands and worker orders carry
// lists of them; the log functions steer chunked reads with "pos" and "len".
class VnFilter : public VnPack {
public:
    enum { kType = 20 };

    VnFilter();
    explicit VnFilter(const VnString& name);
    VnFilter(const VnString& name, const VnString& value);
    VnFilter(const VnString& name, const VnString& sign, const VnString& value);
    VnFilter(const VnFilter& other);
    VnFilter& operator=(const VnFilter& other);
    ~VnFilter() override;

    // Name, flag and sign copied; the values replaced by copies of other's.
    void copy(const VnFilter& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h); not named
    // fields(), which gives the field list.
    static const VnFieldTable& wireFields();
    const VnFieldTable* fieldTable() const override { return &wireFields(); }
    VnString typeXML() const override { return VnString("filter"); }

    const VnString& name() const { return name_; }
    void name(const VnString& text) { name_ = text; }
    VnString sign() const { return sign_; }
    void sign(const VnString& text) { sign_ = text; }
    unsigned char neg() const { return neg_; }
    void neg(unsigned char flag) { neg_ = flag; }
    // The filter's own values; what the caller pushes, the filter owns.
    VnFieldList& fields() { return fields_; }
    const VnFieldList& fields() const { return fields_; }

private:
    VnString name_;
    unsigned char neg_ = 0;
    VnFieldList fields_;
    VnString sign_;
};

// A filter on name with sign "=" whose values are the items of a list text
// (items end at a tab, a line feed or a comma; blanks stay in the items;
// empty items are skipped; each item may carry its own sign). Null for an
// empty text; the caller owns the result.
VnFilter* vnfilterparam(const VnString& name, const VnString& text);
