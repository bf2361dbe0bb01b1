/*
 * Converts job ids between their text form and the number pair, and gives the pair its wire
 * fields. Reading splits the text at the first dot and then interprets the tail; writing reverses
 * this, so "12.*" becomes 12 and -2 and prints as "12.*" again.
 */
#include "model/VnJobId.h"

#include "core/VnDebug.h"

int _vn_id_split(const VnString& text, char separator, VnString& tail) {
    const char* p = text.value();
    const int n = text.length();
    int cut = 0;
    while (cut < n && p[cut] != separator) {
        ++cut;
    }
    const int id = VnString(p, cut).integervalue();
    // For "12.3" cut is 2 and the tail is "3"; for "12." or "12" nothing follows, so the caller's
    // old tail is cleared.
    if (cut + 1 < n) {
        tail = VnString(p + cut + 1, n - cut - 1);
    } else {
        tail = VnString();
    }
    return id;
}

int _vn_id_second(const VnString& tail) {
    if (tail.length() == 0) {
        return -1;
    }
    if (tail.length() == 1 && tail.value()[0] == '*') {
        return -2;
    }
    return tail.integervalue();
}

VnString VnJobId::value() const {
    VnString out(id_);
    // A subid of -1 matches neither branch, so a whole job prints as its bare id.
    if (subid_ == kEveryInstance) {
        out += ".*";
    } else if (subid_ >= 0) {
        out += '.';
        out += subid_;
    }
    return out;
}

void VnJobId::value(const VnString& text) {
    VnString tail;
    id_ = _vn_id_split(text, '.', tail);
    subid_ = _vn_id_second(tail);
}

const VnFieldTable& VnJobId::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnJobId, 1, id_, "id"),
                                     VN_FIELD(VnJobId, 2, subid_, "sub_id"),
                                 });
    return table;
}

std::ostream& operator<<(std::ostream& os, const VnJobId& j) {
    return os << j.value().value();
}

VnDebug& operator<<(VnDebug& d, const VnJobId& j) {
    return d << j.value();
}
