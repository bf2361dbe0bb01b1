#include "model/VnWorkId.h"

#include "core/VnDebug.h"
#include "model/VnJobId.h"

VnString VnWorkId::value() const {
    VnString out(id_);
    if (name_.length() > 0) {
        out += ':';
        out += name_;
    }
    return out;
}

void VnWorkId::value(const VnString& text) {
    VnString tail;
    id_ = _vn_id_split(text, ':', tail);
    name_ = tail;
}

void VnWorkId::encode() {
    store(1, id_);
    store(2, name_);
    store(3, workid_);
}

void VnWorkId::decode() {
    restore(1, id_);
    restore(2, name_);
    restore(3, workid_);
}

void VnWorkId::encodeXML() {
    static const VnString kId("id");
    static const VnString kName("name");
    static const VnString kWorkid("work_id");
    storeXML(kId, id_);
    storeXML(kName, name_);
    storeXML(kWorkid, workid_);
}

void VnWorkId::decodeXML() {
    static const VnString kId("id");
    static const VnString kName("name");
    static const VnString kWorkid("work_id");
    restoreXML(kId, id_);
    restoreXML(kName, name_);
    restoreXML(kWorkid, workid_);
}

std::ostream& operator<<(std::ostream& os, const VnWorkId& w) {
    return os << w.value().value();
}

VnDebug& operator<<(VnDebug& d, const VnWorkId& w) {
    return d << w.value();
}
