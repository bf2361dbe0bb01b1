/*
 * Keeps the count of one resource and decides which reservations fit it. Text is parsed into class
 * and name plus either numbers or a value monitor, whose value replaces the total at each
 * refresh(). works() compares a claim with the total and check() with what is free; accept() books
 * without testing again, so check() has to come first. The class table here also serves
 * VnReservation.
 */
#include "model/VnResource.h"

#include "config/VnExpression.h"
#include "core/VnFieldTable.h"
#include "core/VnStringList.h"
#include "model/VnReservation.h"
#include "model/VnValue.h"

namespace {

// Indexed by the class codes of the enum in VnResource.h, so the order must match it; a new class
// also needs kClassCount raised, or clsname() and clscode() miss it.
const char* const kClassNames[] = {"unknown",       "unlimited",   "host",
                                   "global",        "scoped",      "license",
                                   "scopedlicense", "global_host", "license_host"};
constexpr int kClassCount = 9;

bool isnumber(const VnString& s) {
    return s.isinteger();
}

// The tokens of a "used/total" text with a leading minus joined to its number:
// the tokenizer cuts "-2/8" into "-", "2", "/", "8", and a used count that a
// release drove below zero must read back as written.
void joinsigns(const VnStringList& in, VnStringList& out) {
    for (int i = 0; i < in.length(); ++i) {
        const VnString& t = *in.get(i);
        // Joined only when a number follows, so "-2/8" becomes "-2", "/", "8", the three tokens
        // fullname() expects. The extra step of i skips the number already used.
        if (t == VnString("-") && i + 1 < in.length() && isnumber(*in.get(i + 1))) {
            out.push(new VnString(VnString("-") + *in.get(i + 1)));
            ++i;
        } else {
            out.push(new VnString(t));
        }
    }
}

}  // namespace

VnResource::VnResource() = default;

VnResource::VnResource(int cls, const VnString& name, int total, int used)
    : name_(name), total_(total), used_(used), cls_(cls) {}

VnResource::VnResource(const VnString& text) {
    fullname(text);
}

VnResource::VnResource(const VnResource& other) : VnPack(other) {
    copy(other);
}

VnResource& VnResource::operator=(const VnResource& other) {
    copy(other);
    return *this;
}

VnResource::~VnResource() = default;

// The monitor has no entry in fields(), so the target of an assignment keeps its own.
void VnResource::copy(const VnResource& other) {
    copyFields(other);
}

const VnFieldTable& VnResource::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnResource, 1, name_, "name"),
                                     VN_FIELD(VnResource, 2, total_, "total"),
                                     VN_FIELD(VnResource, 3, used_, "used"),
                                     VN_FIELD(VnResource, 4, cls_, "cls"),
                                 });
    return table;
}

void VnResource::total(VnValue* monitor) {
    monitor_.reset(monitor);
}

VnString VnResource::clsname(int cls) {
    return VnString(cls >= 0 && cls < kClassCount ? kClassNames[cls] : kClassNames[0]);
}

int VnResource::clscode(const VnString& name) {
    for (int i = 1; i < kClassCount; ++i) {
        if (name == VnString(kClassNames[i])) {
            return i;
        }
    }
    return kUnknown;
}

void VnResource::splitname(const VnString& text, VnString& clsname, VnString& name) {
    clsname.clear();
    name.clear();
    VnExpression::splitperiod(text, clsname, name);
}

VnString VnResource::resname() const {
    return clsstring() + "." + name_;
}

void VnResource::resname(const VnString& text) {
    VnString c;
    VnString n;
    splitname(text, c, n);
    clsstring(c);
    name_ = n;
}

// Line breaks are tested before spaces because text of several lines may hold both and needs the
// braces. One-line settings with a space get single quotes.
VnString VnResource::monitortext(const VnValue& monitor) {
    VnString text = monitor.cls();
    const VnString composed = monitor.compose();
    if (composed.multiline()) {
        text += " {";
        text += composed;
        text += "}";
    } else if (composed.hasspace()) {
        text += " '";
        text += composed;
        text += "'";
    } else {
        text += " ";
        text += composed;
    }
    return text;
}

// A monitor's text takes the place of the numbers; simplename() writes the numbers in either case.
// Without a monitor, used 2 of total 8 gives "host.processors=2/8".
VnString VnResource::fullname() const {
    if (cls_ < kUnlimited || cls_ >= kClassCount) {
        return VnString("");
    }
    VnString text = resname();
    if (cls_ == kUnlimited) {
        return text;
    }
    text += "=";
    if (monitor_) {
        text += monitortext(*monitor_);
    } else {
        text += used_;
        text += "/";
        text += total_;
    }
    return text;
}

VnString VnResource::simplename() const {
    if (cls_ < kUnlimited || cls_ >= kClassCount) {
        return VnString("");
    }
    VnString text = resname();
    if (cls_ == kUnlimited) {
        return text;
    }
    text += "=";
    text += used_;
    text += "/";
    text += total_;
    return text;
}

// Text that does not split at "=" changes nothing. The class is set before the amount is read, as
// only classes 2 to 8 take numbers.
void VnResource::fullname(const VnString& text) {
    VnString left;
    VnString right;
    if (!VnExpression::splitequal(text, left, right)) {
        return;
    }
    resname(left);
    // When the right side parses as a monitor, the resource owns the result, and total keeps its
    // old value until refresh().
    if (VnValue* monitor = parsevalue(right)) {
        monitor_.reset(monitor);
        return;
    }
    if (cls_ < kHost || cls_ >= kClassCount) {
        return;
    }
    VnStringList raw;
    VnExpression::tokenize(right, raw);
    VnStringList tokens;
    joinsigns(raw, tokens);
    // "8" alone means total 8 with nothing used; "2/8" gives used 2 and total 8, token 1 being the
    // slash. Two tokens change neither count.
    if (tokens.length() == 1) {
        used_ = 0;
        total_ = tokens.get(0)->integervalue();
    } else if (tokens.length() >= 3) {
        used_ = tokens.get(0)->integervalue();
        total_ = tokens.get(2)->integervalue();
    }
}

// Ignores what is booked now: with total 8 and used 6, a count of 3 passes here but fails check(),
// where only 2 are free.
bool VnResource::works(const VnReservation& r) const {
    if (r.cls() != cls_) {
        return false;
    }
    if (cls_ == kUnlimited) {
        return true;
    }
    return total_ >= r.count();
}

bool VnResource::check(const VnReservation& r) const {
    if (r.cls() != cls_) {
        return false;
    }
    if (cls_ == kUnlimited) {
        return true;
    }
    // A claim to the whole resource needs it idle, however much is free.
    if (r.greediness() == VnReservation::kAll) {
        return used_ == 0 && total_ >= r.count();
    }
    return avail() >= r.count();
}

bool VnResource::accept(const VnReservation& r) {
    // The maximum is tested before greediness, or a capped claim would take everything. With total
    // 8, used 5 and maximum 4 it books the 3 that are free, so used becomes 8.
    if (r.maximum() > 0) {
        const int a = avail();
        used_ = vnClampedAdd(used_, r.maximum() < a ? r.maximum() : a);
    } else if (r.greediness() != 0) {
        used_ = total_;
    } else {
        used_ = vnClampedAdd(used_, r.count());
    }
    return true;
}

bool VnResource::release(const VnReservation& r) {
    used_ = vnClampedSub(used_, r.count());
    return true;
}

bool VnResource::refresh(VnStringHash& variables) {
    if (!monitor_) {
        return false;
    }
    monitor_->refresh(variables);
    // The old total is saved before it is overwritten, so the caller learns of a change; used is
    // left alone.
    const int before = total_;
    total_ = monitor_->value().integervalue();
    return total_ != before;
}

std::ostream& operator<<(std::ostream& os, const VnResource& r) {
    return os << r.fullname();
}
