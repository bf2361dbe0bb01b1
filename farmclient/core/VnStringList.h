#pragma once

#include "core/VnList.h"
#include "core/VnString.h"

// Owning list of strings (type code 55, XML "string_list"). Elements travel
// as string fields 10 and as text "item" elements.
class VnStringList : public VnList<VnString> {
public:
    enum { kType = 55 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("string_list"); }

    // Position of the first element equal to s, or -1.
    int find(const VnString& s) const;
    // Sorts in place (quicksort, middle pivot; equal elements in no set order).
    void sort(int (*compare)(const VnString*, const VnString*));
    void sort();
    // The elements in order with sep between them.
    VnString join(const VnString& sep) const;
};

// Ascending byte order: 1 when a > b, -1 when a < b, else 0.
int vn_string_sort_func(const VnString* a, const VnString* b);
