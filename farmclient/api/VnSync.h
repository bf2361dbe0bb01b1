#pragma once

#include "api/VnAccess.h"
#include "api/VnGroupAccess.h"
#include "api/VnPassword.h"
#include "config/VnConfig.h"
#include "core/VnPack.h"
#include "core/VnTime.h"
#include "model/VnHostList.h"
#include "model/VnJobIdHash.h"
#include "model/VnJobList.h"

// A snapshot of the supervisor's state: jobs and their ids, workers and their
// configurations, user rights and stored passwords, with the snapshot's time,
// server id, highest job id, content bits and supervisor mode. The library
// decodes it; no API function sends or reads one.
class VnSync : public VnPack {
public:
    enum { kType = 171 };

    VnSync() = default;
    VnSync(const VnSync& other);
    VnSync& operator=(const VnSync& other);
    ~VnSync() override;

    // Deep copy of every member.
    void copy(const VnSync& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("sync"); }

    VnJobList& jobs() { return jobs_; }
    VnJobIdHash& jobids() { return jobids_; }
    VnHostList& hosts() { return hosts_; }
    VnConfigList& hostconfigs() { return hostconfigs_; }
    VnAccessList& access() { return access_; }
    VnPasswordList& passwords() { return passwords_; }
    VnGroupAccessList& groupaccess() { return groupaccess_; }
    const VnTime& lastupdate() const { return lastupdate_; }
    void lastupdate(const VnTime& t) { lastupdate_.copy(t); }
    int serverid() const { return serverid_; }
    void serverid(int v) { serverid_ = v; }
    int maxjobid() const { return maxjobid_; }
    void maxjobid(int v) { maxjobid_ = v; }
    int content() const { return content_; }
    void content(int v) { content_ = v; }
    int mode() const { return mode_; }
    void mode(int v) { mode_ = v; }

private:
    VnJobList jobs_;
    VnJobIdHash jobids_;
    VnHostList hosts_;
    VnConfigList hostconfigs_;
    VnAccessList access_;
    VnPasswordList passwords_;
    VnGroupAccessList groupaccess_;
    VnTime lastupdate_;
    int serverid_ = 0;
    int maxjobid_ = 0;
    int content_ = 0;
    int mode_ = 0;
};
