/*
 * Converts a callback id between its two integers and its text form and describes its wire fields.
 * Both stream operators print through value(), so they show the same text.
 */
#include "model/VnCallbackId.h"

#include "core/VnDebug.h"
#include "model/VnJobId.h"

VnString VnCallbackId::value() const {
    VnString out(id_);
    // Callid 0 is an ordinary callback, hence the >= 0 test below; -1, or anything under -2,
    // leaves just the id.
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
    // The split must run first, since it fills the tail that callid_ is then worked out from.
    id_ = _vn_id_split(text, '^', tail);
    callid_ = _vn_id_second(tail);
}

const VnFieldTable& VnCallbackId::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnCallbackId, 1, id_, "id"),
                                     VN_FIELD(VnCallbackId, 2, callid_, "callid"),
                                 });
    return table;
}

std::ostream& operator<<(std::ostream& os, const VnCallbackId& c) {
    return os << c.value().value();
}

VnDebug& operator<<(VnDebug& d, const VnCallbackId& c) {
    return d << c.value();
}
