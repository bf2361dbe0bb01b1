#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// One column of a database row as the supervisor returns it: the column
// name, the supervisor's data type code (carried, not interpreted) and the
// value as text.
class VnDbField : public VnPack {
public:
    enum { kType = 201 };

    VnDbField();
    VnDbField(const VnString& name, int datatype, const VnString& data);
    VnDbField(const VnDbField& other);
    VnDbField& operator=(const VnDbField& other);
    ~VnDbField() override;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("db_field"); }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }

    void copy(const VnDbField& other);
    VnString name() const { return name_; }
    int datatype() const { return datatype_; }
    VnString data() const { return data_; }
    // The data read as a decimal integer.
    int integer() const { return data_.integervalue(); }

private:
    VnString name_;
    int datatype_ = 0;
    VnString data_;
};
