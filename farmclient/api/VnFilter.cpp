/*
 * Builds filters from a name, a sign and values, and turns a separated list text into one filter
 * with several values. Each value becomes a VnField, whose constructor may take a sign of its own
 * off the text, apart from the filter's sign_.
 */
#include "api/VnFilter.h"

#include <memory>

namespace {
enum : short { kNameField = 1, kNegField = 3, kFieldsField = 4, kSignField = 5 };
const char kDefaultSign[] = "=";
}  // namespace

VnFilter::VnFilter() : sign_(kDefaultSign) {}

VnFilter::VnFilter(const VnString& name) : name_(name), sign_(kDefaultSign) {}

// A value such as ">5" puts ">" into the new VnField, while the filter's own sign_ stays "=".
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
    copyFields(other);
}

const VnFieldTable& VnFilter::wireFields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnFilter, kNameField, name_, "name"),
                                     VN_FIELD(VnFilter, kNegField, neg_, "neg"),
                                     VN_FIELD(VnFilter, kFieldsField, fields_, "fields"),
                                     VN_FIELD(VnFilter, kSignField, sign_, "sign"),
                                 });
    return table;
}

VnFilter* vnfilterparam(const VnString& name, const VnString& text) {
    if (text.length() == 0) {
        return nullptr;
    }
    // A text of separators alone still gives a filter, one without values. The unique_ptr frees it
    // if adding a value throws.
    std::unique_ptr<VnFilter> filter(new VnFilter(name));
    const char* bytes = text.value();
    const int n = text.length();
    int start = 0;
    // The loop goes one step past the last byte, so that the end of the text closes the last item
    // as a separator would; testing i == n first keeps bytes[n] from being read. "a,,>b" gives "a"
    // at i = 1, nothing at i = 2, and "b" with sign ">" at i = 5.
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
