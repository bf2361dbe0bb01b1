/*
 * Searches, sorts and joins a list of strings. Sorting copies the element pointers into a vector,
 * orders them with an explicit-stack quicksort and writes them back by position, so the texts
 * themselves stay where they are. A list may hold null entries: searching skips them, sorting puts
 * them in front and joining treats them as empty text.
 */
#include "core/VnStringList.h"

#include <utility>
#include <vector>

int vn_string_sort_func(const VnString* a, const VnString* b) {
    if (*a > *b)
        return 1;
    if (*a < *b)
        return -1;
    return 0;
}

int VnStringList::find(const VnString& s) const {
    const int n = length();
    for (int i = 0; i < n; ++i) {
        const VnString* e = get(i);
        if (e != nullptr && *e == s) {
            return i;
        }
    }
    return -1;
}

namespace {

using Compare = int (*)(const VnString*, const VnString*);

// Iterative quicksort (explicit stack, smaller side first) so a hostile
// comparison or input order cannot exhaust the call stack.
void quicksort(std::vector<VnString*>& v, Compare cmp) {
    // Ranges still to be sorted, both ends inclusive. The larger side is pushed and the smaller
    // one sorted at once, so with a consistent order the stack grows only with the logarithm of
    // the length.
    std::vector<std::pair<int, int>> ranges;
    ranges.emplace_back(0, static_cast<int>(v.size()) - 1);
    while (!ranges.empty()) {
        auto [lo, hi] = ranges.back();
        ranges.pop_back();
        while (lo < hi) {
            VnString* pivot = v[lo + (hi - lo) / 2];
            int i = lo;
            int j = hi;
            while (i <= j) {
                // The bounds tests keep both scans inside the range even when cmp contradicts
                // itself. An element equal to the pivot stops either scan.
                while (i <= hi && cmp(v[i], pivot) < 0)
                    ++i;
                while (j >= lo && cmp(v[j], pivot) > 0)
                    --j;
                if (i <= j) {
                    std::swap(v[i], v[j]);
                    ++i;
                    --j;
                }
            }
            if (j - lo < hi - i) {
                if (i < hi)
                    ranges.emplace_back(i, hi);
                hi = j;
            } else {
                if (lo < j)
                    ranges.emplace_back(lo, j);
                lo = i;
            }
        }
    }
}

}  // namespace

void VnStringList::sort(int (*compare)(const VnString*, const VnString*)) {
    const int n = length();
    if (n < 2 || compare == nullptr) {
        return;
    }
    std::vector<VnString*> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<size_t>(i)] = get(i);
    }
    // Null entries (never written by the library) sort first.
    std::vector<VnString*> present;
    int nulls = 0;
    for (VnString* e : v) {
        if (e == nullptr) {
            ++nulls;
        } else {
            present.push_back(e);
        }
    }
    // The comparison function gets non-null pointers only; vn_string_sort_func dereferences both
    // without a test.
    quicksort(present, compare);
    for (int i = 0; i < n; ++i) {
        set(i < nulls ? nullptr : present[static_cast<size_t>(i - nulls)], i);
    }
}

void VnStringList::sort() {
    sort(vn_string_sort_func);
}

VnString VnStringList::join(const VnString& sep) const {
    VnString out;
    const int n = length();
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            out += sep;
        }
        // A null entry still gets its separator: "a", null, "b" joined with "," give "a,,b".
        const VnString* e = get(i);
        if (e != nullptr) {
            out += *e;
        }
    }
    return out;
}
