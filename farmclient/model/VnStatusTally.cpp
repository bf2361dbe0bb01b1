/*
 * Keeps eleven status counts and moves them between named members, the packed fields and a line of
 * text. One table sets the order: clearing, adding another tally, totalling and both text
 * conversions loop over its rows through wire(), while slot() goes from a status code straight to
 * its member. Text given to revert() therefore has to follow the row order that convert() writes.
 */
#include "model/VnStatusTally.h"

#include "model/VnStatus.h"

// Row position matters as well as the id: wire(i) takes row i and casts it to int*, so the rows
// must stay int members, number kCounts and keep their order, or the text form changes its
// meaning.
const VnFieldTable& VnStatusTally::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnStatusTally, 0, running_, "running"),
                                     VN_FIELD(VnStatusTally, 1, blocked_, "blocked"),
                                     VN_FIELD(VnStatusTally, 2, complete_, "complete"),
                                     VN_FIELD(VnStatusTally, 3, pending_, "pending"),
                                     VN_FIELD(VnStatusTally, 4, suspended_, "suspended"),
                                     VN_FIELD(VnStatusTally, 5, failed_, "failed"),
                                     VN_FIELD(VnStatusTally, 6, killed_, "killed"),
                                     VN_FIELD(VnStatusTally, 7, waiting_, "waiting"),
                                     VN_FIELD(VnStatusTally, 8, unknown_, "unknown"),
                                     VN_FIELD(VnStatusTally, 9, warning_, "warning"),
                                     VN_FIELD(VnStatusTally, 10, badlogin_, "badlogin"),
                                 });
    return table;
}

void VnStatusTally::copy(const VnStatusTally& other) {
    copyFields(other);
}

void VnStatusTally::clear() {
    for (int i = 0; i < kCounts; ++i) {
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

// A negative n takes counts away again.
void VnStatusTally::add(int code, int n) {
    *slot(code) += n;
}

// Codes that share unknown_ share the answer: on a cleared tally, add(kDying, 2) and add(kPaused,
// 1) make get(kDying) return 3.
int VnStatusTally::get(int code) const {
    return *const_cast<VnStatusTally*>(this)->slot(code);
}

void VnStatusTally::add(const VnStatusTally& other) {
    for (int i = 0; i < kCounts; ++i) {
        *wire(i) += *other.wire(i);
    }
}

// Includes unknown_ and badlogin_, which done() and active() leave out, so it can exceed their
// sum.
int VnStatusTally::total() const {
    int sum = 0;
    for (int i = 0; i < kCounts; ++i) {
        sum += *wire(i);
    }
    return sum;
}

VnString VnStatusTally::convert() const {
    VnString out;
    for (int i = 0; i < kCounts; ++i) {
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
    for (int i = 0; i < kCounts; ++i) {
        int v = 0;
        // Once stopped is set, the remaining counts become 0: "5 3 x 7" gives 5, 3 and nine zeros.
        // A text that ends early also leaves zeros.
        if (!stopped) {
            if (i > 0) {
                // Spaces are skipped before later counts only: with " 4" the first count reads 0
                // and the second 4.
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
