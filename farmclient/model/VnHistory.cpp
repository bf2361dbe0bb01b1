/*
 * Formats history entries as lines of text and reads such lines back from log files. The data()
 * functions only return a line made by line(); they do not write it anywhere. The query functions
 * choose a log file and a filter, and read() loads the file, splits each line with cut() and
 * appends one VnHistory for each line accepted. line() and cut() must keep to the same order of
 * tab-separated fields.
 */
#include "model/VnHistory.h"

#include <cstring>

#include "core/VnFieldTable.h"
#include "core/VnFile.h"
#include "model/VnHistoryList.h"
#include "model/VnLog.h"

namespace {

// Gives, for example, "[time]\t100\tsubjob\t12\t3\tkilled (by user)\n". Nothing is escaped: a tab
// in field5 would shift the text, and a newline in any argument would end the entry early for
// read().
VnString line(const char* kind, int job, const VnString& field5, const VnString& text,
              const VnString& reason) {
    VnTime now;
    now.setToNow();
    VnString out("[");
    out += now.ascii();
    out += "]\t";
    // The time again as a value; this is the one read() turns into the stamp, as cut() skips the
    // bracketed form.
    out += now.value();
    out += "\t";
    out += kind;
    out += "\t";
    out += job;
    out += "\t";
    out += field5;
    out += "\t";
    out += text;
    out += " (";
    out += reason;
    out += ")\n";
    return out;
}

// Which lines a reader takes and what it reads from field 5.
enum class Take { All, Work, Sub };

struct Fields {
    VnString value;  // field 2
    VnString kind;   // field 3
    VnString job;    // field 4
    VnString which;  // field 5
    VnString text;   // field 6, the rest of the line
};

// Splits one line after its bracketed time; fields the line does not reach
// stay empty.
Fields cut(const char* s, int n) {
    // From "[time]\t100\twork\t12\tshot\tdone (ok)" this takes value "100", kind "work", job "12",
    // which "shot" and text "done (ok)".
    Fields f;
    int i = 0;
    while (i < n && s[i] != '\t') {
        ++i;
    }
    if (i < n) {
        ++i;
    } else {
        return f;
    }
    VnString* parts[] = {&f.value, &f.kind, &f.job, &f.which};
    for (VnString* part : parts) {
        const int start = i;
        while (i < n && s[i] != '\t') {
            ++i;
        }
        *part = VnString(s + start, i - start);
        // The line ended inside this field: it keeps what was found, and the later ones stay
        // empty.
        if (i >= n) {
            return f;
        }
        ++i;
    }
    // Not split any further, so tabs within the text survive.
    f.text = VnString(s + i, n - i);
    return f;
}

void read(const VnString& file, Take take, const VnString& workname, int sub, VnHistoryList& list) {
    const VnString text = VnFile::load(file);
    const char* s = text.value();
    const int n = text.length();
    int start = 0;
    while (start < n) {
        const char* nl = static_cast<const char*>(std::memchr(s + start, '\n', n - start));
        // A last line without a newline runs to the end of the text; start then becomes n + 1 and
        // the loop ends.
        const int end = nl ? static_cast<int>(nl - s) : n;
        const int len = end - start;
        const char* at = s + start;
        // Advanced before the checks below, so that a skipped line cannot be met again.
        start = end + 1;
        if (len == 0) {
            continue;
        }
        const Fields f = cut(at, len);
        if (take == Take::Work && !(f.kind == VnString("work") && f.which == workname)) {
            continue;
        }
        // Compares as numbers, unlike the work filter, which needs the exact name.
        if (take == Take::Sub && !(f.kind == VnString("subjob") && f.which.integervalue() == sub)) {
            continue;
        }
        VnHistory* h = new VnHistory();
        h->stamp(VnTime(f.value.integervalue()));
        h->jobid(f.job.integervalue());
        h->comment(f.text);
        // Under Take::All the kind of the line decides how field 5 is used. For a job line it is
        // not read at all, so neither workid nor subid is set.
        if (take == Take::Work || (take == Take::All && f.kind == VnString("work"))) {
            h->workid(f.which);
        } else if (take == Take::Sub || (take == Take::All && f.kind == VnString("subjob"))) {
            h->subid(f.which.integervalue());
        }
        // The list receives the raw pointer; this function does not delete it.
        list.push(h);
    }
}

}  // namespace

VnHistory::~VnHistory() = default;

void VnHistory::copy(const VnHistory& other) {
    copyFields(other);
}

const VnFieldTable& VnHistory::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnHistory, 1, jobid_, "job_id"),
                                     VN_FIELD(VnHistory, 2, subid_, "sub_id"),
                                     VN_FIELD(VnHistory, 4, stamp_, "stamp"),
                                     VN_FIELD(VnHistory, 3, comment_, "comment"),
                                     VN_FIELD(VnHistory, 5, workid_, "work_id"),
                                 });
    return table;
}

VnString VnHistory::data(int job, const VnString& text, const VnString& reason) {
    // The "-1" fills field 5, which a job line has no use for, so that the text still lands in
    // field 6.
    return line("job", job, VnString("-1"), text, reason);
}

VnString VnHistory::data(int job, int sub, const VnString& text, const VnString& reason) {
    return line("subjob", job, VnString(sub), text, reason);
}

VnString VnHistory::data(int job, const VnString& workname, const VnString& text,
                         const VnString& reason) {
    return line("work", job, workname, text, reason);
}

void VnHistory::query(const VnString& root, int job, VnHistoryList& list) {
    // Take::All looks at neither the work name nor the subjob number, so the values passed for
    // them have no effect.
    read(VnLog::joblogfile(root, job, VnLog::kHistory), Take::All, VnString(), 0, list);
}

void VnHistory::queryHost(const VnString& root, const VnString& host, VnHistoryList& list) {
    // Host history is read in the same line layout as a job's, and all its non-empty lines are
    // taken.
    read(VnLog::hostlogfile(root, host, VnLog::kHostHistory), Take::All, VnString(), 0, list);
}

void VnHistory::query(const VnString& root, int job, const VnString& workname,
                      VnHistoryList& list) {
    read(VnLog::joblogfile(root, job, VnLog::kHistory), Take::Work, workname, 0, list);
}

void VnHistory::query(const VnString& root, int job, int sub, VnHistoryList& list) {
    read(VnLog::joblogfile(root, job, VnLog::kHistory), Take::Sub, VnString(), sub, list);
}
