/*
 * Fills the list with log chunks read directly from the log files. One way follows a command:
 * window() takes the read range from its filters, capped() limits it, and each named work item and
 * then each job id becomes a chunk that noteOverflow() may mark. The other way scans a job's
 * folder and picks file names of the wanted type. The limit works by reading one unit too many, so
 * capped() and noteOverflow() depend on each other.
 */
#include "model/VnLogList.h"

#include <memory>

#include "api/VnCommand.h"
#include "core/VnDir.h"

namespace {

// Reads decimal digits at i; false when there are none. The value is capped
// so that a long run of digits cannot overflow.
bool digits(const char* s, int n, int& i, long long& value) {
    const int start = i;
    value = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        // The last step taken starts below 10^12 and so ends below 10^13; further digits are
        // skipped but still consumed, leaving i behind the whole number.
        if (value < 1000000000000LL) {
            value = value * 10 + (s[i] - '0');
        }
        ++i;
    }
    return i > start;
}

// The read window that the command's filters ask for: the first value of
// the last "pos" filter and of the last "len" filter with a value.
void window(const VnCommand& command, int& pos, int& len) {
    pos = 0;
    len = -1;
    const VnFilterList& filters = command.filters();
    for (int i = 0; i < filters.length(); ++i) {
        const VnFilter* f = filters.get(i);
        // A filter without a value is passed over, so it does not undo an earlier one.
        if (f == nullptr || f->fields().length() < 1 || f->fields().get(0) == nullptr) {
            continue;
        }
        const int value = f->fields().get(0)->value().integervalue();
        if (f->name() == "pos") {
            pos = value;
        } else if (f->name() == "len") {
            len = value;
        }
    }
}

// One more than allowed, so that the reader sees the overflow.
int capped(int len, int maxlen) {
    // With maxlen 100, a len of -1 or 500 becomes 101, while 50 stays 50.
    if (maxlen > 0 && (len < 0 || len > maxlen)) {
        return maxlen + 1;
    }
    return len;
}

void noteOverflow(VnLog& chunk, const VnString& note, int maxlen) {
    if (maxlen > 0 && chunk.data().length() > maxlen) {
        chunk.append(VnString("\n"));
        chunk.append(note);
        chunk.append(VnString("\n"));
    }
}

}  // namespace

void VnLogList::load(const VnString& root, const VnCommand& command, int code) {
    load(root, command, VnString(), -1, code);
}

void VnLogList::load(const VnString& root, const VnCommand& command, const VnString& note,
                     int maxlen, int code) {
    int pos = 0;
    int len = -1;
    window(command, pos, len);
    len = capped(len, maxlen);

    const VnWorkIdList& works = command.workids();
    for (int i = 0; i < works.length(); ++i) {
        const VnWorkId* w = works.get(i);
        if (w == nullptr || w->name().length() == 0) {
            continue;
        }
        // Held by unique_ptr until push() gets the bare pointer, so an exception while the note is
        // added does not leak the chunk.
        std::unique_ptr<VnLog> chunk(new VnLog(root, w->id(), w->name(), code, pos, len));
        noteOverflow(*chunk, note, maxlen);
        push(chunk.release());
    }
    const VnJobIdList& jobs = command.jobids();
    for (int i = 0; i < jobs.length(); ++i) {
        const VnJobId* j = jobs.get(i);
        if (j == nullptr) {
            continue;
        }
        std::unique_ptr<VnLog> chunk(new VnLog(root, j->id(), j->subid(), code, pos, len));
        noteOverflow(*chunk, note, maxlen);
        push(chunk.release());
    }
}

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
        // For job 12345, "12345_2.out" is taken apart as 12345, one character, 2, one character,
        // "out"; a job-wide "12345.hst" drops out because no digit follows the first separator.
        if (!digits(s, n, i, jobPart) || jobPart != job) {
            continue;
        }
        ++i;  // the "_"
        long long sub = 0;
        // Above the largest int the cast below would change the number.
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
