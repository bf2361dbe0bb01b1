#pragma once

#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"

class VnHistoryList;

// One event of a job, of one of its instances or work items, or of a
// worker: when it happened and what happened. Also writes the history
// line of an event and reads history files straight from the log tree.
//
// History line, tab-separated, ended by a line feed:
//   [time text]  time value  kind (job|subjob|work)  job  sub|work|-1  text (reason)
class VnHistory : public VnPack {
public:
    enum { kType = 34 };

    VnHistory() = default;
    VnHistory(const VnHistory& other) : VnPack(other) { copy(other); }
    VnHistory& operator=(const VnHistory& other) {
        copy(other);
        return *this;
    }
    ~VnHistory() override;
    void copy(const VnHistory& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("history"); }

    int jobid() const { return jobid_; }
    void jobid(int v) { jobid_ = v; }
    int subid() const { return subid_; }
    void subid(int v) { subid_ = v; }
    const VnTime& stamp() const { return stamp_; }
    void stamp(const VnTime& t) { stamp_ = t; }
    const VnString& comment() const { return comment_; }
    void comment(const VnString& v) { comment_ = v; }
    const VnString& workid() const { return workid_; }
    void workid(const VnString& v) { workid_ = v; }

    // History lines stamped now.
    static VnString data(int job, const VnString& text, const VnString& reason);
    static VnString data(int job, int sub, const VnString& text, const VnString& reason);
    static VnString data(int job, const VnString& workname, const VnString& text,
                         const VnString& reason);

    // Append the events of a history file to the list, in file order; a
    // missing file adds nothing.
    static void query(const VnString& root, int job, VnHistoryList& list);
    static void queryHost(const VnString& root, const VnString& host, VnHistoryList& list);
    // Only the events of one work item / one instance.
    static void query(const VnString& root, int job, const VnString& workname, VnHistoryList& list);
    static void query(const VnString& root, int job, int sub, VnHistoryList& list);

private:
    int jobid_ = -1;
    int subid_ = -1;
    VnTime stamp_;
    VnString comment_;
    VnString workid_;
};
