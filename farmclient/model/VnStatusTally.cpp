#include "model/VnStatusTally.h"

#include "model/VnStatus.h"

const char* const VnStatusTally::kWireNames[11] = {"running",   "blocked", "complete", "pending",
                                                   "suspended", "failed",  "killed",   "waiting",
                                                   "unknown",   "warning", "badlogin"};

int* VnStatusTally::wire(int i) {
    switch (i) {
        case 0:
            return &running_;
        case 1:
            return &blocked_;
        case 2:
            return &complete_;
        case 3:
            return &pending_;
        case 4:
            return &suspended_;
        case 5:
            return &failed_;
        case 6:
            return &killed_;
        case 7:
            return &waiting_;
        case 8:
            return &unknown_;
        case 9:
            return &warning_;
        default:
            return &badlogin_;
    }
}

void VnStatusTally::copy(const VnStatusTally& other) {
    for (int i = 0; i < 11; ++i) {
        *wire(i) = *other.wire(i);
    }
}

void VnStatusTally::clear() {
    for (int i = 0; i < 11; ++i) {
        *wire(i) = 0;
    }
}

int* VnStatusTally::slot(int code) {
    switch (code) {
        case VnStatus::kComplete:
            return &complete_;
        case VnStatus::kWarning:
            return &warning_;
        case VnStatus::kFailed:
            return &failed_;
        case VnStatus::kKilled:
            return &killed_;
        case VnStatus::kBlocked:
            return &blocked_;
        case VnStatus::kSuspended:
            return &suspended_;
        case VnStatus::kPending:
            return &pending_;
        case VnStatus::kWaiting:
            return &waiting_;
        case VnStatus::kBadlogin:
            return &badlogin_;
        case VnStatus::kRunning:
            return &running_;
        default:
            return &unknown_;
    }
}

void VnStatusTally::add(int code, int n) {
    *slot(code) += n;
}

int VnStatusTally::get(int code) const {
    return *const_cast<VnStatusTally*>(this)->slot(code);
}

void VnStatusTally::add(const VnStatusTally& other) {
    for (int i = 0; i < 11; ++i) {
        *wire(i) += *other.wire(i);
    }
}

int VnStatusTally::total() const {
    int sum = 0;
    for (int i = 0; i < 11; ++i) {
        sum += *wire(i);
    }
    return sum;
}

VnString VnStatusTally::convert() const {
    VnString out;
    for (int i = 0; i < 11; ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += *wire(i);
    }
    return out;
}

void VnStatusTally::revert(const VnString& text) {
    const char* p = text.value();
    const char* const end = p + text.length();
    bool stopped = false;
    for (int i = 0; i < 11; ++i) {
        int v = 0;
        if (!stopped) {
            if (i > 0) {
                while (p < end && *p == ' ') {
                    ++p;
                }
            }
            if (p < end && !(*p >= '0' && *p <= '9') && *p != ' ') {
                stopped = true;
            }
            // Wrap-around arithmetic keeps an absurdly long run of digits
            // defined instead of overflowing a signed int.
            unsigned int acc = 0;
            while (!stopped && p < end && *p >= '0' && *p <= '9') {
                acc = acc * 10u + static_cast<unsigned int>(*p - '0');
                ++p;
            }
            v = static_cast<int>(acc);
        }
        *wire(i) = v;
    }
}

void VnStatusTally::encode() {
    for (int i = 0; i < 11; ++i) {
        store(static_cast<short>(i), *wire(i));
    }
}

void VnStatusTally::decode() {
    const int id = fieldId();
    if (id >= 0 && id < 11) {
        restore(static_cast<short>(id), *wire(id));
    }
}

void VnStatusTally::encodeXML() {
    for (int i = 0; i < 11; ++i) {
        storeXML(VnString(kWireNames[i]), *wire(i));
    }
}

void VnStatusTally::decodeXML() {
    for (int i = 0; i < 11; ++i) {
        restoreXML(VnString(kWireNames[i]), *wire(i));
    }
}
