#include "core/VnDbField.h"

VnDbField::VnDbField() : data_("0") {}

VnDbField::VnDbField(const VnString& name, int datatype, const VnString& data)
    : name_(name), datatype_(datatype), data_(data) {}

VnDbField::VnDbField(const VnDbField& other)
    : VnPack(other), name_(other.name_), datatype_(other.datatype_), data_(other.data_) {}

VnDbField& VnDbField::operator=(const VnDbField& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnDbField::~VnDbField() = default;

void VnDbField::copy(const VnDbField& other) {
    if (this == &other)
        return;
    name_ = other.name_;
    datatype_ = other.datatype_;
    data_ = other.data_;
}

void VnDbField::encode() {
    store(1, name_);
    store(2, datatype_);
    store(3, data_);
}

void VnDbField::decode() {
    restore(1, name_);
    restore(2, datatype_);
    restore(3, data_);
}

void VnDbField::encodeXML() {
    storeXML("name", name_);
    storeXML("datatype", datatype_);
    storeXML("data", data_);
}

void VnDbField::decodeXML() {
    restoreXML("name", name_);
    restoreXML("datatype", datatype_);
    restoreXML("data", data_);
}
