/*
 * Names a farm variable in full and lists the members that travel. fullname() takes the class word
 * from the table in VnVariableId, whose readfullname() takes the text apart again.
 */
#include "model/VnVariable.h"

#include "core/VnFieldTable.h"

VnVariable::~VnVariable() = default;

void VnVariable::copy(const VnVariable& other) {
    copyFields(other);
}

const VnFieldTable& VnVariable::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnVariable, 1, pid_, "pid"),
                                     VN_FIELD(VnVariable, 2, name_, "name"),
                                     VN_FIELD(VnVariable, 3, value_, "value"),
                                     VN_FIELD(VnVariable, 4, cls_, "cls"),
                                     VN_FIELD(VnVariable, 5, lastupdate_, "last_update"),
                                 });
    return table;
}

VnString VnVariable::fullname() const {
    VnString text("");
    // The owner part goes out first, so pid 12, class 1 and name "frame" give "12-job.frame"; a
    // global one starts at the class word, whatever its pid.
    if (cls_ != VnVariableId::kGlobal) {
        text += pid_;
        text += "-";
    }
    text += clsstring();
    text += ".";
    text += name_;
    return text;
}

std::ostream& operator<<(std::ostream& os, const VnVariable& v) {
    return os << v.value();
}
