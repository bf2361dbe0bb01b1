#include "api/VnFilter.h"

#include <memory>

namespace {
enum : short { kNameField = 1, kNegField = 3, kFieldsField = 4, kSignField = 5 };
const char kDefaultSign[] = "=";
}  // namespace

VnFilter::VnFilter() : sign_(kDefaultSign) {}

VnFilter::VnFilter(const VnString& name) : name_(name), sign_(kDefaultSign) {}

VnFilter::VnFilter(const VnString& name, const VnString& value) : name_(name), sign_(kDefaultSign) {
    fields_.push(new VnField(value));
}

VnFilter::VnFilter(const VnString& name, const VnString& sign, const VnString& value)
    : name_(name), sign_(sign) {
    fields_.push(new VnField(value));
}

VnFilter::VnFilter(const VnFilter& other) : VnPack(other) {
    copy(other);
}

VnFilter& VnFilter::operator=(const VnFilter& other) {
    copy(other);
    return *this;
}

VnFilter::~VnFilter() = default;

void VnFilter::copy(const VnFilter& other) {
    if (&other == this) {
        return;
    }
    name_ = other.name_;
    neg_ = other.neg_;
    fields_.copy(other.fields_);
    sign_ = other.sign_;
}

void VnFilter::encode() {
    store(kNameField, name_);
    store(kNegField, neg_);
    store(kFieldsField, fields_);
    store(kSignField, sign_);
}

void VnFilter::decode() {
    restore(kNameField, name_);
    restore(kNegField, neg_);
    restore(kFieldsField, fields_);
    restore(kSignField, sign_);
}

void VnFilter::encodeXML() {
    storeXML("name", name_);
    storeXML("neg", neg_);
    storeXML("fields", fields_);
    storeXML("sign", sign_);
}

void VnFilter::decodeXML() {
    restoreXML("name", name_);
    restoreXML("neg", neg_);
    restoreXML("fields", fields_);
    restoreXML("sign", sign_);
}

VnFilter* vnfilterparam(const VnString& name, const VnString& text) {
    if (text.length() == 0) {
        return nullptr;
    }
    std::unique_ptr<VnFilter> filter(new VnFilter(name));
    const char* bytes = text.value();
    const int n = text.length();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        const bool end = i == n || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == ',';
        if (!end) {
            continue;
        }
        if (i > start) {
            filter->fields().push(new VnField(VnString(bytes + start, i - start)));
        }
        start = i + 1;
    }
    return filter.release();
}
