/*
 * Converts a work item's id to and from text. Only id_ and name_ take part; workid_ is in the
 * field table but not in the text.
 */
#include "model/VnWorkId.h"

#include "core/VnDebug.h"
#include "model/VnJobId.h"

VnString VnWorkId::value() const {
    VnString out(id_);
    // Without a name the colon is left out too, so id 12 alone gives "12".
    if (name_.length() > 0) {
        out += ':';
        out += name_;
    }
    return out;
}

void VnWorkId::value(const VnString& text) {
    VnString tail;
    // The split returns the number and puts the rest in tail, so "12:frame0001" sets 12 and
    // "frame0001".
    id_ = _vn_id_split(text, ':', tail);
    name_ = tail;
}

const VnFieldTable& VnWorkId::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnWorkId, 1, id_, "id"),
                                     VN_FIELD(VnWorkId, 2, name_, "name"),
                                     VN_FIELD(VnWorkId, 3, workid_, "work_id"),
                                 });
    return table;
}

std::ostream& operator<<(std::ostream& os, const VnWorkId& w) {
    return os << w.value().value();
}

VnDebug& operator<<(VnDebug& d, const VnWorkId& w) {
    return d << w.value();
}
