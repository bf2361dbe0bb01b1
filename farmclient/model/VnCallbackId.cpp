#include "model/VnCallbackId.h"

#include "core/VnDebug.h"
#include "model/VnJobId.h"

VnString VnCallbackId::value() const {
    VnString out(id_);
    if (callid_ == -2) {
        out += "^*";
    } else if (callid_ >= 0) {
        out += '^';
        out += callid_;
    }
    return out;
}

void VnCallbackId::value(const VnString& text) {
    VnString tail;
    id_ = _vn_id_split(text, '^', tail);
    callid_ = _vn_id_second(tail);
}

void VnCallbackId::encode() {
    store(1, id_);
    store(2, callid_);
}

void VnCallbackId::decode() {
    restore(1, id_);
    restore(2, callid_);
}

void VnCallbackId::encodeXML() {
    static const VnString kId("id");
    static const VnString kCallid("callid");
    storeXML(kId, id_);
    storeXML(kCallid, callid_);
}

void VnCallbackId::decodeXML() {
    static const VnString kId("id");
    static const VnString kCallid("callid");
    restoreXML(kId, id_);
    restoreXML(kCallid, callid_);
}

std::ostream& operator<<(std::ostream& os, const VnCallbackId& c) {
    return os << c.value().value();
}

VnDebug& operator<<(VnDebug& d, const VnCallbackId& c) {
    return d << c.value();
}
