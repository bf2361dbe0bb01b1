/*
 * Converts the id of a farm variable to and from its two text forms. The short form holds pid and
 * name and loses the class; the full form holds all three. clsname() and clscode() are a pair and
 * must list the same words, since VnVariable uses them too.
 */
#include "model/VnVariableId.h"

#include "core/VnDebug.h"
#include "core/VnFieldTable.h"

VnVariableId::~VnVariableId() = default;

void VnVariableId::copy(const VnVariableId& other) {
    copyFields(other);
}

const VnFieldTable& VnVariableId::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnVariableId, 1, pid_, "pid"),
                                     VN_FIELD(VnVariableId, 2, name_, "name"),
                                     VN_FIELD(VnVariableId, 3, cls_, "cls"),
                                 });
    return table;
}

VnString VnVariableId::clsname(int cls) {
    switch (cls) {
        case kJob:
            return VnString("job");
        case kGlobal:
            return VnString("global");
        case kHost:
            return VnString("host");
        case kScoped:
            return VnString("scoped");
        default:
            return VnString("unknown");
    }
}

int VnVariableId::clscode(const VnString& text) {
    if (text == VnString("host")) {
        return kHost;
    }
    if (text == VnString("scoped")) {
        return kScoped;
    }
    if (text == VnString("global")) {
        return kGlobal;
    }
    if (text == VnString("job")) {
        return kJob;
    }
    // Any other word, the empty one included, becomes 0, which clsname() turns into "unknown".
    return kUnknown;
}

void VnVariableId::readfullname(const VnString& text, int& pid, int& cls, VnString& name) {
    const char* s = text.value();
    const int n = text.length();
    int i = 0;
    while (i < n && s[i] != '-' && s[i] != '.') {
        ++i;
    }
    VnString word(s, i);
    if (i < n) {
        ++i;  // the "-" or "."
    }
    // In "12-job.frame" the first word is "12", so a second scan up to the "." finds "job" and
    // leaves "frame". In "global.site" the first word is already the class. Later dashes and dots
    // stay in the name: "12-job.a.b-c" names "a.b-c".
    if (word.isinteger()) {
        pid = word.integervalue();
        const int start = i;
        while (i < n && s[i] != '.') {
            ++i;
        }
        word = VnString(s + start, i - start);
        if (i < n) {
            ++i;
        }
    }
    cls = clscode(word);
    name = VnString(s + i, n - i);
}

VnString VnVariableId::fullname() const {
    // A global id keeps its pid here, as in "5-global.site", which readfullname() can read as
    // well.
    VnString text(pid_);
    text += "-";
    text += clsstring();
    text += ".";
    text += name_;
    return text;
}

VnString VnVariableId::value() const {
    VnString text(pid_);
    if (name_ >= VnString("0")) {
        text += "_";
        text += name_;
    }
    return text;
}

void VnVariableId::value(const VnString& text) {
    const char* s = text.value();
    const int n = text.length();
    int i = 0;
    while (i < n && s[i] != '_') {
        ++i;
    }
    pid_ = VnString(s, i).integervalue();
    // "12_my_frame" splits at the first "_" into 12 and "my_frame", while "12" clears the name.
    // The class is left as it was.
    name_ = i < n ? VnString(s + i + 1, n - i - 1) : VnString("");
}

std::ostream& operator<<(std::ostream& os, const VnVariableId& v) {
    return os << v.value();
}

VnDebug& operator<<(VnDebug& d, const VnVariableId& v) {
    return d << v.value();
}
