#pragma once

#include "core/VnPack.h"
#include "core/VnString.h"

class VnCommand;

// A piece (chunk) of a job's log on its way from the supervisor or straight
// from the log files, and the naming scheme of the log tree below a log root
// R: R/job/<thousands>/<job>/<job>_<instance>.<ext> per job instance,
// R/job/<thousands>/<job>/<job>.<ext> for job-wide files, R/host/<host>/ and
// R/user/<user>/ for worker and user histories.
class VnLog : public VnPack {
public:
    enum { kType = 36 };
    // Log types; bit 8 marks a job-wide file.
    enum {
        kOut = 1,
        kErr = 2,
        kStats = 3,
        kHistory = 8,
        kVja = 9,
        kAcc = 10,
        kCallbacks = 11,
        kXja = 13,
        kMail = 14,
        kMap = 15,
        kJobWide = 8,
        kHostHistory = 208,
        kUserHistory = 108,
    };

    VnLog() = default;
    // The whole file.
    explicit VnLog(const VnString& file);
    // The log of one instance (a negative instance reads instance 0).
    VnLog(const VnString& root, int job, int sub, int code, int pos, int count);
    // The sections of a job's log that belong to one work item; count counts
    // lines.
    VnLog(const VnString& root, int job, const VnString& workname, int code, int pos, int count);
    // Copies every field but id and logtype.
    VnLog(const VnLog& other);
    VnLog& operator=(const VnLog& other);
    ~VnLog() override;
    void copy(const VnLog& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("log"); }

    // Append to data: up to count bytes from byte pos (negative: from the
    // end; count -1: to the end). Returns the read's result (-1 for a
    // missing file).
    int loaddata(const VnString& file, int pos, int count);
    // The work-item cut; returns the length of data afterwards.
    int loaddata(const VnString& file, const VnString& workname, int pos, int count);

    int jobid() const { return jobid_; }
    void jobid(int v) { jobid_ = v; }
    int id() const { return id_; }
    void id(int v) { id_ = v; }
    int subid() const { return subid_; }
    void subid(int v) { subid_ = v; }
    int workid() const { return workid_; }
    void workid(int v) { workid_ = v; }
    const VnString& workname() const { return workname_; }
    void workname(const VnString& v) { workname_ = v; }
    int logtype() const { return logtype_; }
    void logtype(int v) { logtype_ = v; }
    const VnString& host() const { return host_; }
    void host(const VnString& v) { host_ = v; }
    const VnString& data() const { return data_; }
    void data(const VnString& v) { data_ = v; }
    void data(const char* bytes, int length) { data_ = VnString(bytes, length); }
    void append(const VnString& text) { data_ += text; }
    int pos() const { return pos_; }
    void pos(int v) { pos_ = v; }
    int cls() const { return cls_; }
    void cls(int v) { cls_ = v; }
    long long fullsize() const { return fullsize_; }
    // For senders of chunks (a supervisor, a test peer); readers set it by
    // loading.
    void fullsize(long long v) { fullsize_ = v; }

    // "workid:jobid:subid:workname".
    VnString uniquename() const;

    // ---- the log tree ----
    static VnString logext(int code);
    static VnString joblogdir(const VnString& root);
    static VnString joblogbasedir(const VnString& root, int job);
    static VnString joblogdir(const VnString& root, int job);
    static VnString pgrplogdir(const VnString& root);
    static VnString pgrplogbasedir(const VnString& root, int pgrp);
    static VnString pgrplogdir(const VnString& root, int pgrp);
    static VnString hostlogdir(const VnString& root);
    static VnString hostlogdir(const VnString& root, const VnString& host);
    static VnString userlogdir(const VnString& root);
    static VnString userlogdir(const VnString& root, const VnString& user);
    static VnString joblogfile(const VnString& root, int job, int sub, int code);
    static VnString joblogfile(const VnString& root, int job, int code);
    static VnString joblogfile(const VnString& root, int job, int sub, const VnString& ext);
    static VnString hostlogfile(const VnString& root, const VnString& host, int code);
    static VnString userlogfile(const VnString& root, const VnString& user, int code);

    static bool islocal(const VnString& root, int job);
    // True when the folder of at least one job of the command's job-id list
    // exists below the root; false for a command without job ids.
    static bool islocal(const VnString& root, const VnCommand& command);
    static void jobbuilddir(const VnString& root, int job);
    static void pgrpbuilddir(const VnString& root, int pgrp);
    static void userbuilddir(const VnString& root, const VnString& user);
    static void hostbuilddir(const VnString& root, const VnString& host);

    // The instance whose logs hold a work item's output, -1 when the
    // work-item map has no line for it.
    static int readmap(const VnString& root, int job, const VnString& workname);
    static void writemap(const VnString& root, int job, int sub, int number,
                         const VnString& workname);

    // The text between two attempts of an instance in its log.
    static VnString separate(int, int);
    // "vorn<pid>u<n>.tmp".
    static VnString uniquefile();

private:
    int jobid_ = -1;
    int id_ = 0;
    int subid_ = -1;
    int workid_ = 0;
    VnString workname_;
    int logtype_ = 0;
    VnString host_;
    VnString data_;
    int pos_ = 0;
    int cls_ = 0;
    long long fullsize_ = 0;
};
