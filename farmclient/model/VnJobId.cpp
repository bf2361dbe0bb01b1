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

void VnJobId::encode() {
    store(1, id_);
    store(2, subid_);
}

void VnJobId::decode() {
    restore(1, id_);
    restore(2, subid_);
}

void VnJobId::encodeXML() {
    static const VnString kId("id");
    static const VnString kSubid("sub_id");
    storeXML(kId, id_);
    storeXML(kSubid, subid_);
}

void VnJobId::decodeXML() {
    static const VnString kId("id");
    static const VnString kSubid("sub_id");
    restoreXML(kId, id_);
    restoreXML(kSubid, subid_);
}

std::ostream& operator<<(std::ostream& os, const VnJobId& j) {
    return os << j.value().value();
}

VnDebug& operator<<(VnDebug& d, const VnJobId& j) {
    return d << j.value();
}
