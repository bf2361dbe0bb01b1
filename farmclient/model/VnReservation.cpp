/*
 * Turns a reservation into text and back and sorts its class into host or global booking. Class
 * names and the split of "class.name" come from VnResource, so reservations and resources agree on
 * both. Parsing sets the class first, because the class decides how the amount is read.
 */
#include "model/VnReservation.h"

#include "config/VnExpression.h"
#include "core/VnFieldTable.h"
#include "core/VnStringList.h"
#include "model/VnResource.h"

VnReservation::~VnReservation() = default;

void VnReservation::copy(const VnReservation& other) {
    copyFields(other);
}

const VnFieldTable& VnReservation::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnReservation, 1, name_, "name"),
                                     VN_FIELD(VnReservation, 2, count_, "count"),
                                     VN_FIELD(VnReservation, 3, cls_, "cls"),
                                     VN_FIELD(VnReservation, 4, maximum_, "maximum"),
                                     VN_FIELD(VnReservation, 7, greediness_, "greediness"),
                                 });
    return table;
}

VnString VnReservation::clsstring() const {
    return VnResource::clsname(cls_);
}

void VnReservation::clsstring(const VnString& text) {
    cls_ = VnResource::clscode(text);
}

VnString VnReservation::resname() const {
    return clsstring() + "." + name_;
}

void VnReservation::resname(const VnString& text) {
    VnString c;
    VnString n;
    VnResource::splitname(text, c, n);
    clsstring(c);
    name_ = n;
}

// Classes 4 and 6 also lie in the range of isglobal(), so a scoped reservation answers true to
// both.
bool VnReservation::ishost() const {
    return cls_ == VnResource::kHost || cls_ == VnResource::kScoped ||
           cls_ == VnResource::kScopedLicense;
}

bool VnReservation::isglobal() const {
    return cls_ >= VnResource::kGlobal && cls_ <= VnResource::kLicenseHost;
}

// Class 2, name "processors", count 2, kPlus and maximum 8 give "host.processors=2+8". An
// unlimited claim ends after its name.
VnString VnReservation::fullname() const {
    VnString text = resname();
    if (cls_ == VnResource::kUnlimited) {
        return text;
    }
    if (cls_ < VnResource::kUnlimited || cls_ > VnResource::kLicenseHost) {
        text += "=unknown";
        return text;
    }
    text += "=";
    text += count_;
    switch (greediness_) {
        case kPlus:
            text += "+";
            break;
        case kAll:
            text += "*";
            break;
        case kMinus:
            text += "-";
            break;
        default:
            break;
    }
    if (maximum_ > 0) {
        text += maximum_;
    }
    return text;
}

// Text without tokens changes nothing; with fewer than three (name, "=", amount) only class and
// name are set.
void VnReservation::fullname(const VnString& text) {
    VnStringList tokens;
    VnExpression::tokenize(text, tokens);
    if (tokens.length() == 0) {
        return;
    }
    resname(*tokens.get(0));
    if (tokens.length() < 3) {
        return;
    }
    const VnString& amount = *tokens.get(2);
    // Suffix and maximum are read for host claims only. Both are reset first because the object
    // may still hold values from an earlier text.
    if (cls_ == VnResource::kHost) {
        maximum_ = 0;
        greediness_ = kPlain;
        // The word is stored as count 1 with kAll, so fullname() writes it back as "1*".
        if (amount == VnString("all")) {
            count_ = 1;
            greediness_ = kAll;
            return;
        }
        count_ = amount.integervalue();
        if (tokens.length() >= 4) {
            const VnString& suffix = *tokens.get(3);
            if (suffix == VnString("+")) {
                greediness_ = kPlus;
            } else if (suffix == VnString("*")) {
                greediness_ = kAll;
            } else if (suffix == VnString("-")) {
                greediness_ = kMinus;
            }
        }
        if (tokens.length() >= 5) {
            // A maximum that is not positive is dropped and stays 0, which fullname() and
            // VnResource::accept() take as no cap.
            const int m = tokens.get(4)->integervalue();
            if (m > 0) {
                maximum_ = m;
            }
        }
    } else if (cls_ >= VnResource::kGlobal && cls_ <= VnResource::kLicenseHost) {
        count_ = amount.integervalue();
    }
}

std::ostream& operator<<(std::ostream& os, const VnReservation& r) {
    return os << r.fullname();
}
