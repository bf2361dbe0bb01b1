#include "model/VnEvent.h"

#include <cstring>

namespace {

struct CategoryRow {
    int code;
    const char* word;
    int bit;
};

// Category 32 (host) has no word: it is written by fullname() only.
constexpr CategoryRow kCategories[] = {
    {VnEvent::kJob, "job", 1},
    {VnEvent::kSubjob, "subjob", 2},
    {VnEvent::kWork, "work", 4},
    {VnEvent::kVariable, "variable", 32},
    {VnEvent::kClient, "client", 64},
    {VnEvent::kTime, "time", 128},
    {VnEvent::kRepeat, "repeat", 256},
    {VnEvent::kGlobal, "global", 1024},
    {VnEvent::kGlobalTime, "globaltime", 2048},
    {VnEvent::kGlobalRepeat, "globalrepeat", 4096},
};

const CategoryRow* byCode(int code) {
    for (const CategoryRow& r : kCategories) {
        if (r.code == code) {
            return &r;
        }
    }
    return nullptr;
}

// Reads "-"-separated fields of a text one at a time.
class FieldReader {
public:
    explicit FieldReader(const VnString& text) : p_(text.value()), n_(text.length()) {}
    bool atEnd() const { return pos_ > n_; }
    // The next field; empty when the text has run out.
    VnString next() {
        if (pos_ > n_) {
            return VnString();
        }
        int end = pos_;
        while (end < n_ && p_[end] != '-') {
            ++end;
        }
        VnString field(p_ + pos_, end - pos_);
        pos_ = end + 1;
        return field;
    }
    // Everything from the current position to the end, "-" included.
    VnString rest() {
        if (pos_ >= n_) {
            pos_ = n_ + 1;
            return VnString();
        }
        VnString field(p_ + pos_, n_ - pos_);
        pos_ = n_ + 1;
        return field;
    }

private:
    const char* p_;
    int n_;
    int pos_ = 0;
};

}  // namespace

VnEvent::VnEvent(int jobid, const VnString& name) : category_(kJob), jobid_(jobid), name_(name) {}

VnEvent::VnEvent(int jobid, int subid, const VnString& name)
    : category_(kSubjob), jobid_(jobid), subid_(subid), name_(name) {}

VnEvent::VnEvent(int jobid, const VnString& workid, const VnString& name)
    : category_(kWork), jobid_(jobid), textid_(workid), name_(name) {}

void VnEvent::copy(const VnEvent& o) {
    id_ = o.id_;
    category_ = o.category_;
    pid_ = o.pid_;
    jobid_ = o.jobid_;
    subid_ = o.subid_;
    textid_ = o.textid_;
    name_ = o.name_;
    extra_ = o.extra_;
    start_ = o.start_;
    interval_ = o.interval_;
    flag_ = o.flag_;
    callback_ = o.callback_;
    label_ = o.label_;
}

int VnEvent::categoryCode(const VnString& word) {
    for (const CategoryRow& r : kCategories) {
        if (word.length() == static_cast<int>(std::strlen(r.word)) &&
            std::memcmp(word.value(), r.word, word.length()) == 0) {
            return r.code;
        }
    }
    return kUnknown;
}

VnString VnEvent::categorystring() const {
    const CategoryRow* r = byCode(category_);
    return VnString(r != nullptr ? r->word : "unknown");
}

void VnEvent::categorystring(const VnString& word) {
    category_ = categoryCode(word);
}

int VnEvent::categorybit() const {
    const CategoryRow* r = byCode(category_);
    return r != nullptr ? r->bit : 0;
}

VnString VnEvent::subidstring() const {
    return subid_ == -2 ? VnString("*") : VnString(subid_);
}

void VnEvent::subidstring(const VnString& text) {
    if (text.length() == 0 || text == VnString("*")) {
        subid_ = -2;
    } else {
        subid_ = text.integervalue();
    }
}

VnString VnEvent::fullname() const {
    VnString out(name_);
    out += '-';
    switch (category_) {
        case kJob:
            out += "job-";
            out += label_;
            break;
        case kSubjob:
            out += "subjob-";
            out += label_;
            out += '-';
            out += subidstring();
            break;
        case kWork:
            out += "work-";
            out += label_;
            out += '-';
            out += textid_;
            break;
        case kVariable:
            out += "variable-";
            out += label_;
            out += '-';
            out += textid_;
            break;
        case kClient:
            out += "client-";
            out += label_;
            break;
        case kTime:
            out += "time-";
            out += label_;
            out += '-';
            out += start_;
            break;
        case kRepeat:
            out += "repeat-";
            out += label_;
            out += '-';
            out += start_;
            out += '-';
            out += interval_;
            break;
        case kHost:
            out += "host-";
            out += label_;
            out += '-';
            out += textid_;
            break;
        case kGlobal:
            out += "global";
            break;
        case kGlobalTime:
            out += "globaltime-";
            out += start_;
            break;
        case kGlobalRepeat:
            out += "globalrepeat-";
            out += start_;
            out += '-';
            out += interval_;
            break;
        default:
            break;
    }
    return out;
}

void VnEvent::fullname(const VnString& text) {
    FieldReader f(text);
    name_ = f.next();
    categorystring(f.next());
    switch (category_) {
        case kJob:
        case kClient:
            label_ = f.next();
            break;
        case kSubjob:
            label_ = f.next();
            subidstring(f.next());
            break;
        case kWork:
            label_ = f.next();
            textid_ = f.rest();
            break;
        case kVariable:
            label_ = f.next();
            textid_ = f.next();
            break;
        case kTime:
            label_ = f.next();
            start_ = f.next().integervalue();
            break;
        case kRepeat:
            label_ = f.next();
            start_ = f.next().integervalue();
            interval_ = f.next().integervalue();
            break;
        case kGlobalTime:
            start_ = f.next().integervalue();
            break;
        case kGlobalRepeat:
            start_ = f.next().integervalue();
            interval_ = f.next().integervalue();
            break;
        default:
            break;
    }
}

VnString VnEvent::effectivename() const {
    VnString out(name_);
    out += '-';
    switch (category_) {
        case kJob:
            out += "job-";
            out += jobid_;
            break;
        case kSubjob:
            out += "subjob-";
            out += jobid_;
            out += '-';
            out += subidstring();
            break;
        case kWork:
            out += "work-";
            out += jobid_;
            out += '-';
            out += textid_;
            break;
        case kClient:
            out += "client-";
            out += jobid_;
            break;
        default:
            break;
    }
    return out;
}

bool VnEvent::isvalid(const VnString& text) {
    const char* p = text.value();
    const int n = text.length();
    const char* dash = static_cast<const char*>(std::memchr(p, '-', static_cast<size_t>(n)));
    if (dash == nullptr) {
        return false;
    }
    const char* start = dash + 1;
    const char* end = start;
    while (end < p + n && *end != '-') {
        ++end;
    }
    return categoryCode(VnString(start, static_cast<int>(end - start))) != kUnknown;
}

void VnEvent::encode() {
    store(1, category_);
    store(11, label_);
    store(2, jobid_);
    store(3, subid_);
    store(4, textid_);
    store(8, name_);
    store(7, extra_);
    store(5, start_);
    store(6, interval_);
    store(9, flag_);
    store(10, callback_);
    store(12, pid_);
    store(13, id_);
}

void VnEvent::decode() {
    restore(1, category_);
    restore(11, label_);
    restore(2, jobid_);
    restore(3, subid_);
    restore(4, textid_);
    restore(8, name_);
    restore(7, extra_);
    restore(5, start_);
    restore(6, interval_);
    restore(9, flag_);
    restore(10, callback_);
    restore(12, pid_);
    restore(13, id_);
}

namespace {
const VnString kCategory("category");
const VnString kLabel("label");
const VnString kJobid("job_id");
const VnString kSubid("sub_id");
const VnString kTextid("text_id");
const VnString kName("name");
const VnString kExtra("extra");
const VnString kStart("start");
const VnString kInterval("interval");
const VnString kFlag("flag");
const VnString kCallback("callback");
const VnString kPid("pid");
const VnString kId("id");
}  // namespace

void VnEvent::encodeXML() {
    storeXML(kCategory, category_);
    storeXML(kLabel, label_);
    storeXML(kJobid, jobid_);
    storeXML(kSubid, subid_);
    storeXML(kTextid, textid_);
    storeXML(kName, name_);
    storeXML(kExtra, extra_);
    storeXML(kStart, start_);
    storeXML(kInterval, interval_);
    storeXML(kFlag, flag_);
    storeXML(kCallback, callback_);
    storeXML(kPid, pid_);
    storeXML(kId, id_);
}

void VnEvent::decodeXML() {
    restoreXML(kCategory, category_);
    restoreXML(kLabel, label_);
    restoreXML(kJobid, jobid_);
    restoreXML(kSubid, subid_);
    restoreXML(kTextid, textid_);
    restoreXML(kName, name_);
    restoreXML(kExtra, extra_);
    restoreXML(kStart, start_);
    restoreXML(kInterval, interval_);
    restoreXML(kFlag, flag_);
    restoreXML(kCallback, callback_);
    restoreXML(kPid, pid_);
    restoreXML(kId, id_);
}
