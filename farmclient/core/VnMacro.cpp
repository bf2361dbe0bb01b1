/*
 * Replaces "$" references in a text in a single pass, copying the plain runs between them
 * unchanged. Each name found goes to _expand, which tries the value table before the look-up
 * function. Inserted values are not scanned again, so a value that contains "$" cannot start a
 * further expansion.
 */
#include "core/VnMacro.h"

namespace {

bool isNameChar(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

VnMacro::VnMacro() = default;

VnMacro::VnMacro(const VnMacro& other) : VnPack(other) {
    values_.copy(other.values_);
}

VnMacro& VnMacro::operator=(const VnMacro& other) {
    if (this != &other) {
        VnPack::operator=(other);
        values_.copy(other.values_);
    }
    return *this;
}

VnMacro::~VnMacro() = default;

const VnFieldTable& VnMacro::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnMacro, 1, values_, "value"),
                                 });
    return table;
}

void VnMacro::copy(const VnMacro& other) {
    // Copies by the field table, which lists only the values, so the look-up function stays as it
    // was.
    copyFields(other);
}

void VnMacro::set(const VnString& name, const VnString& value) {
    values_.set(new VnString(value), name);
}

bool VnMacro::get(const VnString& name, VnString& out) const {
    // Asks the table alone, not the look-up function; out is left untouched when the name is
    // missing.
    const VnString* found = values_.get(name);
    if (found == nullptr)
        return false;
    out = *found;
    return true;
}

VnString VnMacro::parse(const VnString& text) const {
    VnString out;
    const int n = text.length();
    const char* bytes = text.value();
    int i = 0;
    while (i < n) {
        // Copy the plain run up to the next "$" in one append.
        int j = i;
        while (j < n && bytes[j] != '$')
            ++j;
        if (j > i)
            out.append(bytes + i, j - i);
        if (j >= n)
            break;
        i = j + 1;  // past the "$"
        VnString name;
        if (i < n && bytes[i] == '(') {
            // Without a closing ")" the rest of the text becomes the name and parsing ends there.
            int close = i + 1;
            while (close < n && bytes[close] != ')')
                ++close;
            name.copy(bytes + i + 1, close - i - 1);
            i = close < n ? close + 1 : n;
        } else {
            // The name may be empty, as in "$ 5": the "$" is dropped unless the empty name has a
            // value, and the space is kept as plain text.
            int end = i;
            while (end < n && isNameChar(static_cast<unsigned char>(bytes[end])))
                ++end;
            name.copy(bytes + i, end - i);
            i = end;
        }
        _expand(name, out);
    }
    return out;
}

void VnMacro::_expand(const VnString& name, VnString& out) const {
    const VnString* found = values_.get(name);
    if (found != nullptr) {
        out += *found;
        return;
    }
    // A name known to neither source adds nothing, so its reference vanishes from the result.
    if (lookup_ == nullptr)
        return;
    VnString looked;
    if (lookup_(name, looked))
        out += looked;
}
