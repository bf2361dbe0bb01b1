#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "model/VnJobStats.h"
#include "model/VnLog.h"
#include "model/VnSubjob.h"

// What a running instance reports: its instance record, the job's statistics
// and the next chunk of each of its output and error logs.
class VnReport : public VnPack {
public:
    enum { kType = 43 };

    VnReport() = default;
    VnReport(const VnReport& other);
    VnReport& operator=(const VnReport& other);
    ~VnReport() override = default;

    void copy(const VnReport& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("report"); }

    VnSubjob& subjob() { return subjob_; }
    const VnSubjob& subjob() const { return subjob_; }
    void subjob(const VnSubjob& subjob) { subjob_ = subjob; }
    VnJobStats& jobstats() { return jobstats_; }
    const VnJobStats& jobstats() const { return jobstats_; }
    void jobstats(const VnJobStats& stats) { jobstats_ = stats; }
    VnLog& outlog() { return outlog_; }
    const VnLog& outlog() const { return outlog_; }
    VnLog& errlog() { return errlog_; }
    const VnLog& errlog() const { return errlog_; }

private:
    VnSubjob subjob_;
    VnJobStats jobstats_;
    VnLog outlog_;
    VnLog errlog_;
};
