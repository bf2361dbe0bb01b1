/*
 * Turns events into dash-separated text and back, and describes their wire fields. One table links
 * category codes to words and bits, and the parser, the validity check and the category accessors
 * all search it. Parsing reads the event name and the category first, because the category decides
 * which fields follow. fullname() identifies the job by its label, while effectivename() puts the
 * numeric job id in the same place.
 */
#include "model/VnEvent.h"

#include <cstring>

#include "core/VnFieldTable.h"

namespace {

// Codes and bits are separate numberings and cannot stand in for each other: kVariable has code 5
// but bit 32, and kGlobal has code 128 but bit 1024.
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
    // Reached for kUnknown and for kHost, which have no row; categorystring() then gives "unknown"
    // and categorybit() gives 0.
    return nullptr;
}

// Reads "-"-separated fields of a text one at a time.
class FieldReader {
public:
    // Keeps a pointer into the text instead of a copy, so the text must outlive the reader and
    // stay unchanged while it is in use.
    explicit FieldReader(const VnString& text) : p_(text.value()), n_(text.length()) {}
    bool atEnd() const { return pos_ > n_; }
    // The next field; empty when the text has run out.
    VnString next() {
        // A position equal to n_ still yields one empty field, the one after a trailing dash. For
        // "a-" the first call returns "a" and leaves pos_ at 2, which is n_; the second returns an
        // empty field and moves pos_ to 3, past the end.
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
            // Moves past the end, so that a later next() also comes back empty.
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

// The constructors taking a job id leave label_ empty. For job 12 and name "done", effectivename()
// gives "done-job-12", but fullname() gives "done-job-" until a label is set.
VnEvent::VnEvent(int jobid, const VnString& name) : category_(kJob), jobid_(jobid), name_(name) {}

// An int as second argument makes a subjob event; a VnString there makes a work event.
VnEvent::VnEvent(int jobid, int subid, const VnString& name)
    : category_(kSubjob), jobid_(jobid), subid_(subid), name_(name) {}

VnEvent::VnEvent(int jobid, const VnString& workid, const VnString& name)
    : category_(kWork), jobid_(jobid), textid_(workid), name_(name) {}

void VnEvent::copy(const VnEvent& o) {
    // Copies by the field table, so pgrp_, which has no row in fields(), is left alone. A new
    // member that has to be copied needs a row there or its own assignment here.
    copyFields(o);
}

int VnEvent::categoryCode(const VnString& word) {
    for (const CategoryRow& r : kCategories) {
        // Comparing the lengths first keeps memcmp within both texts and stops "global" from
        // matching the start of "globaltime".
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
    // An empty text counts as "*", so "done-subjob-render", which ends before the subjob field,
    // selects every subjob (-2).
    if (text.length() == 0 || text == VnString("*")) {
        subid_ = -2;
    } else {
        subid_ = text.integervalue();
    }
}

// Writes the name, the category word and then the fields of that category. A kTime event named
// "tick" with label "render" and start 60 becomes "tick-time-render-60"; an unknown category stops
// after "tick-".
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

// Assigns only the members its category uses; the others keep their earlier values, so an event
// that is reused can still hold an old interval_. The job field goes to label_ even when it is a
// number, and jobid_ is not touched.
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
            // Takes the whole remainder so that a work name may contain dashes:
            // "done-work-render-shot-01" gives the label "render" and the work id "shot-01".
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
        // kGlobal ends here because it has no further fields; after an unknown category word the
        // rest of the text is ignored.
        default:
            break;
    }
}

// Has cases only for the categories tied to a job id here; others, such as kTime or kGlobal, give
// just the name and a dash. A work event "done" of job 12 with work id "shot" becomes
// "done-work-12-shot".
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

// Judges only the second field: "done-job" passes without a label, "done" fails for want of a
// dash, and "done-jobs" fails because the word must match exactly.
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

const VnFieldTable& VnEvent::fields() {
    // Built on the first call and never freed, so it stays usable while the process ends. The
    // numbers are wire ids and do not follow the row order; 1 to 13 are taken, so a new field
    // needs another one.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnEvent, 1, category_, "category"),
                                     VN_FIELD(VnEvent, 11, label_, "label"),
                                     VN_FIELD(VnEvent, 2, jobid_, "job_id"),
                                     VN_FIELD(VnEvent, 3, subid_, "sub_id"),
                                     VN_FIELD(VnEvent, 4, textid_, "text_id"),
                                     VN_FIELD(VnEvent, 8, name_, "name"),
                                     VN_FIELD(VnEvent, 7, extra_, "extra"),
                                     VN_FIELD(VnEvent, 5, start_, "start"),
                                     VN_FIELD(VnEvent, 6, interval_, "interval"),
                                     VN_FIELD(VnEvent, 9, flag_, "flag"),
                                     VN_FIELD(VnEvent, 10, callback_, "callback"),
                                     VN_FIELD(VnEvent, 12, pid_, "pid"),
                                     VN_FIELD(VnEvent, 13, id_, "id"),
                                 });
    return table;
}
