#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnStringHash.h"

// Expands "$NAME" and "$(any name)" references in a text from a table of
// named values, asking an optional look-up function for names the table
// lacks. The error record keeps its placeholder values here and expands its
// message text through parse().
class VnMacro : public VnPack {
public:
    enum { kType = 98 };
    // Writes the value of name into out and returns true when it knows it.
    using Lookup = bool (*)(const VnString& name, VnString& out);

    VnMacro();
    // A new copy takes the table only; it has no look-up function.
    VnMacro(const VnMacro& other);
    // Assignment takes the table and keeps this macro's own look-up function.
    VnMacro& operator=(const VnMacro& other);
    ~VnMacro() override;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("macro"); }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }

    void copy(const VnMacro& other);
    void set(const VnString& name, const VnString& value);
    bool get(const VnString& name, VnString& out) const;
    void set(Lookup lookup) { lookup_ = lookup; }
    VnString parse(const VnString& text) const;

    const VnStringHash& values() const { return values_; }

private:
    void _expand(const VnString& name, VnString& out) const;

    VnStringHash values_;
    Lookup lookup_ = nullptr;
};
