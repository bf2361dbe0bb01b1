#include "model/VnLogList.h"

#include "core/VnDir.h"

namespace {

// Reads decimal digits at i; false when there are none. The value is capped
// so that a long run of digits cannot overflow.
bool digits(const char* s, int n, int& i, long long& value) {
    const int start = i;
    value = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        if (value < 1000000000000LL) {
            value = value * 10 + (s[i] - '0');
        }
        ++i;
    }
    return i > start;
}

}  // namespace

void VnLogList::load(const VnString& root, int job, int code) {
    const VnString ext = VnLog::logext(code);
    VnDir dir(VnLog::joblogdir(root, job));
    for (int e = 0; e < dir.length(); ++e) {
        const VnString* name = dir.get(e);
        if (name == nullptr) {
            continue;
        }
        const char* s = name->value();
        const int n = name->length();
        int i = 0;
        long long jobPart = 0;
        if (!digits(s, n, i, jobPart) || jobPart != job) {
            continue;
        }
        ++i;  // the "_"
        long long sub = 0;
        if (i >= n || !digits(s, n, i, sub) || sub > 2147483647LL) {
            continue;
        }
        ++i;  // the "."
        if (i >= n) {
            continue;
        }
        const VnString rest(s + i, n - i);
        if (rest.length() == 0 || rest != ext) {
            continue;
        }
        push(new VnLog(root, job, static_cast<int>(sub), code, 0, -1));
    }
}
