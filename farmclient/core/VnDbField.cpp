/*
 * Keeps a database column as name, type code and text, and describes these three members once in a
 * field table, which fieldTable() hands to the base class.
 */
#include "core/VnDbField.h"

VnDbField::VnDbField() : data_("0") {}

VnDbField::VnDbField(const VnString& name, int datatype, const VnString& data)
    : name_(name), datatype_(datatype), data_(data) {}

VnDbField::VnDbField(const VnDbField& other)
    : VnPack(other), name_(other.name_), datatype_(other.datatype_), data_(other.data_) {}

VnDbField& VnDbField::operator=(const VnDbField& other) {
    if (this != &other) {
        // copy() covers only the table's fields, so the base part is assigned separately.
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnDbField::~VnDbField() = default;

void VnDbField::copy(const VnDbField& other) {
    copyFields(other);
}

const VnFieldTable& VnDbField::fields() {
    // Allocated once and never destroyed, so it stays usable during static destruction.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnDbField, 1, name_, "name"),
                                     VN_FIELD(VnDbField, 2, datatype_, "datatype"),
                                     VN_FIELD(VnDbField, 3, data_, "data"),
                                 });
    return table;
}
