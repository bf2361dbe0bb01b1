/*
 * Reads pieces of job logs and works out where each log lives below a log root. Given a job, the
 * constructors build a path with joblogfile() and then fill data_ through one of the two
 * loaddata() calls; for a work item, readmap() first finds the instance. The path functions stack
 * up: each folder is joined onto the one a wider function returns, so readers, folder builders and
 * islocal() follow the same layout. writemap() and readmap() share one tab-separated line format
 * and have to change together.
 */
#include "model/VnLog.h"

#include <cstring>

#include "api/VnCommand.h"
#include "config/VnExpression.h"
#include "config/VnRegEx.h"
#include "core/VnDir.h"
#include "core/VnFieldTable.h"
#include "core/VnFile.h"
#include "core/VnStringList.h"
#include "core/VnTime.h"

namespace {

// Integer division drops the remainder, so jobs are grouped by thousand: 12345 goes under 12000
// and 999 under 0.
VnString thousands(int n) {
    return VnString(n / 1000 * 1000);
}

VnString join(const VnString& a, const VnString& b) {
    VnString out(a);
    out += "/";
    out += b;
    return out;
}

// A host or user name is one folder of the tree: a name that could climb out
// of it ("..", a "/") has those characters replaced, so a peer's name never
// reaches a file outside the log root.
VnString component(const VnString& name) {
    if (name == VnString(".") || name == VnString("..")) {
        return VnString("_");
    }
    if (!name.haschar('/')) {
        return name;
    }
    VnString out(name);
    for (int i = 0; i < out.length(); ++i) {
        if (out.get(i) == '/') {
            out.set(i, '_');
        }
    }
    return out;
}

// The fixed start of the pattern in loaddata(); the two must stay in step, because a line without
// this text is never tried against the pattern.
constexpr const char kWorkMark[] = "got work:";

}  // namespace

VnLog::VnLog(const VnString& file) {
    loaddata(file, 0, -1);
}

VnLog::VnLog(const VnString& root, int job, int sub, int code, int pos, int count)
    : jobid_(job), subid_(sub < 0 ? 0 : sub), cls_(code) {
    loaddata(joblogfile(root, job, subid_, code), pos, count);
}

VnLog::VnLog(const VnString& root, int job, const VnString& workname, int code, int pos, int count)
    : jobid_(job), workname_(workname), cls_(code) {
    // Has to come before the load, since the instance found here selects the file.
    subid_ = readmap(root, job, workname);
    loaddata(joblogfile(root, job, subid_, code), workname, pos, count);
}

VnLog::VnLog(const VnLog& other) : VnPack(other) {
    copy(other);
}

VnLog& VnLog::operator=(const VnLog& other) {
    copy(other);
    return *this;
}

VnLog::~VnLog() = default;

void VnLog::copy(const VnLog& other) {
    copyFields(other);
}

const VnFieldTable& VnLog::fields() {
    // The rows stand in encode order, not by id: host (5) goes before cls (4). id_ and logtype_
    // have no row, which is why copy() leaves them alone.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnLog, 1, jobid_, "job_id"),
                                     VN_FIELD(VnLog, 2, subid_, "sub_id"),
                                     VN_FIELD(VnLog, 3, data_, "data"),
                                     VN_FIELD(VnLog, 5, host_, "host"),
                                     VN_FIELD(VnLog, 4, cls_, "cls"),
                                     VN_FIELD(VnLog, 6, workid_, "work_id"),
                                     VN_FIELD(VnLog, 7, workname_, "work_name"),
                                     VN_FIELD(VnLog, 8, pos_, "pos"),
                                     VN_FIELD(VnLog, 9, fullsize_, "fullsize"),
                                 });
    return table;
}

int VnLog::loaddata(const VnString& file, int pos, int count) {
    pos_ = pos;
    // The size of the whole file, however little of it is read, so a receiver can tell a chunk
    // from a full log.
    fullsize_ = VnFile::size(file);
    return VnFile::loadpos(file, pos, count, data_);
}

int VnLog::loaddata(const VnString& file, const VnString& workname, int pos, int count) {
    VnString text;
    // The whole file is read, because the mark that opens a section can lie far ahead of its
    // lines.
    VnFile::loadpos(file, 0, -1, text);
    // The group catches the name between the number's colon and the blanks before a dash: "got
    // work: 7:beauty - x" gives "beauty".
    VnRegEx mark(VnString("got work:\\s*\\d+:(.+)\\s+-"));
    const char* s = text.value();
    const int n = text.length();
    bool inside = false;
    int lines = 0;
    int start = 0;
    while (start < n) {
        const char* nl = static_cast<const char*>(std::memchr(s + start, '\n', n - start));
        // end lies just past the newline, so each line keeps its own; a last line without one ends
        // at n.
        const int end = nl ? static_cast<int>(nl - s) + 1 : n;
        const VnString line(s + start, end - start);
        // Moved on before the tests below, whose continue would otherwise repeat the same line
        // forever.
        start = end;
        // Only lines that hold the mark can match; the rest keep the flag.
        if (line.find(VnString(kWorkMark))) {
            VnStringList groups;
            if (mark.match(line, groups)) {
                // A mark line decides for itself and for the lines up to the next one: the item's
                // own mark opens the section and is copied with it, another item's mark closes it.
                inside = groups.length() > 0 && *groups.get(0) == workname;
            }
        }
        if (!inside) {
            continue;
        }
        data_ += line;
        ++lines;
        if (count > 0 && lines >= count) {
            break;
        }
    }
    pos_ = pos;
    fullsize_ = VnFile::size(file);
    return data_.length();
}

VnString VnLog::uniquename() const {
    VnString out(workid_);
    out += ":";
    out += jobid_;
    out += ":";
    out += subid_;
    out += ":";
    out += workname_;
    return out;
}

VnString VnLog::logext(int code) {
    switch (code) {
        case kOut:
            return VnString("out");
        case kErr:
            return VnString("err");
        case kStats:
            return VnString("sts");
        case kHistory:
            return VnString("hst");
        case kVja:
            return VnString("vja");
        case kAcc:
            return VnString("acc");
        case kCallbacks:
            return VnString("cb");
        case kXja:
            return VnString("xja");
        case kMail:
            return VnString("mail");
        case kMap:
            return VnString("map");
        default:
            return VnString("");
    }
}

VnString VnLog::joblogdir(const VnString& root) {
    return join(root, "job");
}

VnString VnLog::joblogbasedir(const VnString& root, int job) {
    return join(joblogdir(root), thousands(job));
}

VnString VnLog::joblogdir(const VnString& root, int job) {
    return join(joblogbasedir(root, job), VnString(job));
}

VnString VnLog::pgrplogdir(const VnString& root) {
    return join(root, "pgrp");
}

VnString VnLog::pgrplogbasedir(const VnString& root, int pgrp) {
    return join(pgrplogdir(root), thousands(pgrp));
}

VnString VnLog::pgrplogdir(const VnString& root, int pgrp) {
    return join(pgrplogbasedir(root, pgrp), VnString(pgrp));
}

VnString VnLog::hostlogdir(const VnString& root) {
    return join(root, "host");
}

VnString VnLog::hostlogdir(const VnString& root, const VnString& host) {
    return join(hostlogdir(root), component(host));
}

VnString VnLog::userlogdir(const VnString& root) {
    return join(root, "user");
}

VnString VnLog::userlogdir(const VnString& root, const VnString& user) {
    return join(userlogdir(root), component(user));
}

VnString VnLog::joblogfile(const VnString& root, int job, int sub, int code) {
    VnString name(job);
    // Codes 8 to 15 contain the job-wide bit and ignore sub: job 12345, instance 2 gives
    // "12345_2.out" for kOut (1) but "12345.map" for kMap (15).
    if ((code & kJobWide) == 0) {
        name += "_";
        name += sub;
    }
    name += ".";
    name += logext(code);
    return join(joblogdir(root, job), name);
}

VnString VnLog::joblogfile(const VnString& root, int job, int code) {
    return joblogfile(root, job, 0, code);
}

VnString VnLog::joblogfile(const VnString& root, int job, int sub, const VnString& ext) {
    // There is no job-wide test here: a free extension carries no code bits, so the instance is
    // always part of the name.
    VnString name(job);
    name += "_";
    name += sub;
    name += ".";
    name += ext;
    return join(joblogdir(root, job), name);
}

VnString VnLog::hostlogfile(const VnString& root, const VnString& host, int code) {
    VnString name = component(host);
    name += ".";
    if (code == kHostHistory) {
        name += "hst";
    }
    return join(hostlogdir(root, host), name);
}

VnString VnLog::userlogfile(const VnString& root, const VnString& user, int code) {
    VnString name = component(user);
    name += ".";
    if (code == kUserHistory) {
        name += "hst";
    }
    return join(userlogdir(root, user), name);
}

bool VnLog::islocal(const VnString& root, int job) {
    return VnDir::isdir(joblogdir(root, job));
}

bool VnLog::islocal(const VnString& root, const VnCommand& command) {
    const VnJobIdList& ids = command.jobids();
    for (int i = 0; i < ids.length(); ++i) {
        const VnJobId* id = ids.get(i);
        if (id != nullptr && islocal(root, id->id())) {
            return true;
        }
    }
    return false;
}

void VnLog::jobbuilddir(const VnString& root, int job) {
    // Made from the outside in, as each folder lies within the one before; the root itself is not
    // made here.
    VnDir::make(joblogdir(root), 0777);
    VnDir::make(joblogbasedir(root, job), 0777);
    VnDir::make(joblogdir(root, job), 0777);
}

void VnLog::pgrpbuilddir(const VnString& root, int pgrp) {
    VnDir::make(pgrplogdir(root), 0777);
    VnDir::make(pgrplogbasedir(root, pgrp), 0777);
    VnDir::make(pgrplogdir(root, pgrp), 0777);
}

void VnLog::userbuilddir(const VnString& root, const VnString& user) {
    VnDir::make(userlogdir(root), 0777);
    VnDir::make(userlogdir(root, user), 0777);
}

void VnLog::hostbuilddir(const VnString& root, const VnString& host) {
    VnDir::make(hostlogdir(root), 0777);
    VnDir::make(hostlogdir(root, host), 0777);
}

int VnLog::readmap(const VnString& root, int job, const VnString& workname) {
    const VnString text = VnFile::load(joblogfile(root, job, 0, kMap));
    const char* s = text.value();
    const int n = text.length();
    int start = 0;
    while (start < n) {
        VnString line;
        int i = start;
        for (; i < n && s[i] != '\n'; ++i) {
            // A carriage return left at the end would become part of the name and spoil the
            // comparison.
            if (s[i] != '\r') {
                line += s[i];
            }
        }
        start = i + 1;
        VnStringList fields;
        VnExpression::splittab(line, fields);
        // A line holds job, instance, number and name, so 12345, 2, 7 and beauty with tabs between
        // them yield 2 for "beauty". The first line with the name wins, and lines with fewer
        // fields are passed over.
        if (fields.length() >= 4 && *fields.get(3) == workname) {
            return fields.get(1)->integervalue();
        }
    }
    return -1;
}

void VnLog::writemap(const VnString& root, int job, int sub, int number, const VnString& workname) {
    VnString line(job);
    line += "\t";
    line += sub;
    line += "\t";
    line += number;
    line += "\t";
    line += workname;
    line += "\n";
    // kMap is a job-wide type, so sub does not enter the path and all instances of the job share
    // one map.
    VnFile::append(joblogfile(root, job, sub, kMap), line);
}

VnString VnLog::separate(int, int) {
    VnTime now;
    now.setToNow();
    // The leading newline puts the banner on a line of its own even when the last attempt stopped
    // in mid-line.
    VnString out("\n=================  vorn! - retry/requeue on ");
    out += now.ascii();
    out += "  ===================\n\n";
    return out;
}

VnString VnLog::uniquefile() {
    return VnFile::uniquefile();
}
