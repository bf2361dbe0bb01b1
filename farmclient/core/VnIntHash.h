#pragma once

#include "core/VnDataHash.h"

// Integers by text key (type code 176, XML "int_hash").
class VnIntHash : public VnDataHash<int> {
public:
    enum { kType = 176 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("int_hash"); }
};
