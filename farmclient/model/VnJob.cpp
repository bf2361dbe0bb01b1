#include "model/VnJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "config/VnFlags.h"
#include "core/VnPackObj.h"
#include "core/VnPackage.h"
#include "model/VnReservationHash.h"

// The wire fields in encode order: id, where the member lives (I: in the
// job, X: among the rarely filled members), member, XML element name. Binary
// and XML forms both follow this one table, so they cannot drift apart.
#define VN_JOB_FIELDS(F)                                \
    F(1, I, id_, "id")                                  \
    F(2, I, pid_, "pid")                                \
    F(4, I, priority_, "priority")                      \
    F(31, I, localorder_, "local_order")                \
    F(32, I, globalorder_, "global_order")              \
    F(3, I, pgrp_, "pgrp")                              \
    F(5, I, user_, "user")                              \
    F(38, X, domain_, "domain")                         \
    F(35, X, password_, "password")                     \
    F(6, I, status_, "status")                          \
    F(7, X, subjobs_, "subjobs")                        \
    F(8, I, name_, "name")                              \
    F(12, I, cpus_, "cpus")                             \
    F(85, I, max_cpus_, "max_cpus")                     \
    F(20, I, todo_, "todo")                             \
    F(9, I, cluster_, "cluster")                        \
    F(10, X, children_, "children")                     \
    F(11, X, agenda_, "agenda")                         \
    F(13, X, callbacks_, "callbacks")                   \
    F(14, I, requirements_, "requirements")             \
    F(30, I, reservations_, "reservations")             \
    F(34, I, restrictions_, "restrictions")             \
    F(36, I, groups_, "groups")                         \
    F(37, I, hosts_, "hosts")                           \
    F(41, X, hostorder_, "host_order")                  \
    F(15, I, data_, "data")                             \
    F(33, X, queue_, "queue")                           \
    F(16, I, prototype_, "prototype")                   \
    F(17, I, path_, "path")                             \
    F(18, I, reason_, "reason")                         \
    F(19, X, logpath_, "logpath")                       \
    F(21, I, cpustally_, "cpus_tally")                  \
    F(22, I, todotally_, "todo_tally")                  \
    F(23, I, timesubmit_, "time_submit")                \
    F(39, I, timestart_, "time_start")                  \
    F(24, I, timecomplete_, "time_complete")            \
    F(26, I, flags_, "flags")                           \
    F(27, I, label_, "label")                           \
    F(28, X, account_, "account")                       \
    F(29, I, env_, "env")                               \
    F(40, X, kind_, "kind")                             \
    F(42, I, serverid_, "server_id")                    \
    F(43, I, lastupdate_, "last_update")                \
    F(44, I, timeout_, "timeout")                       \
    F(47, X, variables_, "variables")                   \
    F(48, X, agendastatus_, "agenda_status")            \
    F(49, X, subjobstatus_, "subjob_status")            \
    F(50, X, pathmap_, "path_map")                      \
    F(51, I, retrysubjob_, "retry_subjob")              \
    F(52, I, retrywork_, "retry_work")                  \
    F(53, I, omithosts_, "omit_hosts")                  \
    F(60, I, omitgroups_, "omit_groups")                \
    F(54, X, dependency_, "dependency")                 \
    F(55, X, deadline_, "deadline")                     \
    F(56, X, mailaddress_, "mail_address")              \
    F(57, X, notes_, "notes")                           \
    F(58, X, prototypepath_, "prototype_path")          \
    F(59, X, sourcehost_, "source_host")                \
    F(61, I, immediatecpus_, "immediate_cpus")          \
    F(62, X, maskstatus_, "mask_status")                \
    F(63, I, eta_, "eta")                               \
    F(64, X, range_, "range")                           \
    F(65, I, agenda_timeout_, "agenda_timeout")         \
    F(66, I, auto_migrate_count_, "auto_migrate_count") \
    F(67, I, retrywork_delay_, "retrywork_delay")       \
    F(68, X, p_agenda_, "p_agenda")                     \
    F(69, I, p_agenda_priority_, "p_agenda_priority")   \
    F(70, I, p_agenda_cpus_, "p_agenda_cpus")           \
    F(71, I, prod_show_, "prod_show")                   \
    F(72, I, prod_shot_, "prod_shot")                   \
    F(73, I, prod_seq_, "prod_seq")                     \
    F(74, I, prod_client_, "prod_client")               \
    F(75, I, prod_dept_, "prod_dept")                   \
    F(76, I, prod_custom1_, "prod_custom1")             \
    F(77, I, prod_custom2_, "prod_custom2")             \
    F(78, I, prod_custom3_, "prod_custom3")             \
    F(79, I, prod_custom4_, "prod_custom4")             \
    F(80, I, prod_custom5_, "prod_custom5")             \
    F(81, X, preflights_, "preflights")                 \
    F(82, X, postflights_, "postflights")               \
    F(83, X, agenda_preflights_, "agenda_preflights")   \
    F(84, X, agenda_postflights_, "agenda_postflights")

namespace {

// Writes bytes to path readable and writable by the owner only. An existing
// file is truncated in place and its mode narrowed; a symbolic link at path
// is not followed.
bool writePrivate(const VnString& path, const char* data, int n) {
    if (path.length() == 0) {
        return false;
    }
    const int fd =
        ::open(path.value(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;
    int done = 0;
    while (ok && done < n) {
        const ssize_t w = ::write(fd, data + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            ok = false;
            break;
        }
        done += static_cast<int>(w);
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
}

struct JobXmlNames {
#define VN_JOB_XML_NAME(id, where, member, xml) VnString n##id{xml};
    VN_JOB_FIELDS(VN_JOB_XML_NAME)
#undef VN_JOB_XML_NAME
};

const JobXmlNames& xmlNames() {
    static const JobXmlNames names;
    return names;
}

void storeMember(VnPack& p, short id, int& v) {
    p.store(id, v);
}
void storeMember(VnPack& p, short id, VnString& v) {
    p.store(id, v);
}
void storeMember(VnPack& p, short id, VnPack& v) {
    p.store(id, v);
}

}  // namespace

VnJob::VnJob() = default;

VnJob::VnJob(const VnJob& other) : VnPack(other) {
    copy(other);
}

VnJob& VnJob::operator=(const VnJob& other) {
    copy(other);
    return *this;
}

VnJob::~VnJob() = default;

void VnJob::copy(const VnJob& o) {
    if (&o == this) {
        return;
    }
    base(o);
    p_agenda_priority_ = o.p_agenda_priority_;
    p_agenda_cpus_ = o.p_agenda_cpus_;
    reason_ = o.reason_;
    subjobswaiting_ = o.subjobswaiting_;
    if (!o.ext_ && !ext_) {
        return;
    }
    Extra& e = x();
    const Extra& f = o.xc();
    e.maskstatus_ = f.maskstatus_;
    e.agendastatus_ = f.agendastatus_;
    e.subjobstatus_ = f.subjobstatus_;
    e.prototypepath_ = f.prototypepath_;
    e.sourcehost_ = f.sourcehost_;
    // Lists are emptied, then refilled with copies; a child job copies its
    // own tree.
    e.subjobs_.copy(f.subjobs_);
    e.variables_.copy(f.variables_);
    e.children_.copy(f.children_);
    e.agenda_.copy(f.agenda_);
    e.p_agenda_.copy(f.p_agenda_);
    e.callbacks_.copy(f.callbacks_);
}

void VnJob::base(const VnJob& o) {
    if (&o == this) {
        return;
    }
    id_ = o.id_;
    pid_ = o.pid_;
    pgrp_ = o.pgrp_;
    priority_ = o.priority_;
    localorder_ = o.localorder_;
    globalorder_ = o.globalorder_;
    status_ = o.status_;
    user_ = o.user_;
    name_ = o.name_;
    cluster_ = o.cluster_;
    cpus_ = o.cpus_;
    max_cpus_ = o.max_cpus_;
    immediatecpus_ = o.immediatecpus_;
    todo_ = o.todo_;
    data_ = o.data_;
    prototype_ = o.prototype_;
    path_ = o.path_;
    cpustally_ = o.cpustally_;
    todotally_ = o.todotally_;
    timesubmit_ = o.timesubmit_;
    timestart_ = o.timestart_;
    timecomplete_ = o.timecomplete_;
    flags_ = o.flags_;
    env_ = o.env_;
    label_ = o.label_;
    groups_ = o.groups_;
    hosts_ = o.hosts_;
    requirements_ = o.requirements_;
    reservations_ = o.reservations_;
    restrictions_ = o.restrictions_;
    serverid_ = o.serverid_;
    lastupdate_ = o.lastupdate_;
    timeout_ = o.timeout_;
    retrysubjob_ = o.retrysubjob_;
    retrywork_ = o.retrywork_;
    omithosts_ = o.omithosts_;
    omitgroups_ = o.omitgroups_;
    eta_ = o.eta_;
    agenda_timeout_ = o.agenda_timeout_;
    auto_migrate_count_ = o.auto_migrate_count_;
    retrywork_delay_ = o.retrywork_delay_;
    prod_show_ = o.prod_show_;
    prod_shot_ = o.prod_shot_;
    prod_seq_ = o.prod_seq_;
    prod_client_ = o.prod_client_;
    prod_dept_ = o.prod_dept_;
    prod_custom1_ = o.prod_custom1_;
    prod_custom2_ = o.prod_custom2_;
    prod_custom3_ = o.prod_custom3_;
    prod_custom4_ = o.prod_custom4_;
    prod_custom5_ = o.prod_custom5_;
    if (!o.ext_ && !ext_) {
        return;
    }
    Extra& e = x();
    const Extra& f = o.xc();
    e.domain_ = f.domain_;
    e.password_ = f.password_;
    e.password_.secure(1);
    e.kind_ = f.kind_;
    e.logpath_ = f.logpath_;
    e.account_ = f.account_;
    e.notes_ = f.notes_;
    e.queue_ = f.queue_;
    e.hostorder_ = f.hostorder_;
    e.pathmap_ = f.pathmap_;
    e.dependency_ = f.dependency_;
    e.mailaddress_ = f.mailaddress_;
    e.deadline_ = f.deadline_;
    e.range_ = f.range_;
    e.preflights_ = f.preflights_;
    e.postflights_ = f.postflights_;
    e.agenda_preflights_ = f.agenda_preflights_;
    e.agenda_postflights_ = f.agenda_postflights_;
}

// A job without its rarely filled members writes theirs from defaults of
// this thread (writing lends them the output buffer, so they cannot be
// shared between threads).
VnJob::Extra& VnJob::written() {
    if (ext_) {
        return *ext_;
    }
    thread_local Extra fresh;
    return fresh;
}

const VnJob::Extra& VnJob::defaults() {
    static const Extra d;
    return d;
}

#define VN_JOB_AT_I(member) member
#define VN_JOB_AT_X(member) e.member

void VnJob::encode() {
    Extra& e = written();
#define VN_JOB_STORE(id, where, member, xml) storeMember(*this, id, VN_JOB_AT_##where(member));
    VN_JOB_FIELDS(VN_JOB_STORE)
#undef VN_JOB_STORE
}

void VnJob::restoreField(short id, int& member) {
    restore(id, member);
}

void VnJob::restoreField(short id, VnString& member) {
    restore(id, member);
}

void VnJob::restoreField(short id, VnPack& member) {
    if (fieldId() == id && fieldType() == kObject && remaining() >= 4 &&
        _rc_int32(readPosition()) != member.type()) {
        return;  // another kind of record: the field loop skips it
    }
    restore(id, member);
}

bool VnJob::restoresDefault(const VnString& def) const {
    if (fieldType() != kString || remaining() < 4) {
        return true;  // not ours to read: skipped either way
    }
    return def.length() == 0 && _rc_int32(readPosition()) == 0;
}

template <typename T>
bool VnJob::restoresDefault(const T& def) const {
    if (fieldType() != kObject || remaining() < 8 || _rc_int32(readPosition()) != def.type()) {
        return true;
    }
    // The bytes a default member writes, made once per member kind.
    static const std::string bytes = [] {
        T fresh;
        fresh.pack();
        return std::string(fresh.packContents() + 4, static_cast<size_t>(fresh.packSize() - 4));
    }();
    const char* at = readPosition();
    const int n = _rc_int32(at + 4);
    return n >= 0 && static_cast<size_t>(n) == bytes.size() && remaining() - 8 >= n &&
           std::memcmp(at + 8, bytes.data(), bytes.size()) == 0;
}

template <typename T, T VnJob::Extra::*M>
void VnJob::restoreExtra(short id) {
    if (!ext_ && restoresDefault(defaults().*M)) {
        return;  // the field loop steps over it
    }
    restoreField(id, x().*M);
}

void VnJob::decode() {
    // Only one field is current per call: find its member by id.
    const short id = static_cast<short>(fieldId());
    switch (id) {
#define VN_JOB_RESTORE_I(fid, member) restoreField(fid, member)
#define VN_JOB_RESTORE_X(fid, member) restoreExtra<decltype(Extra::member), &Extra::member>(fid)
#define VN_JOB_RESTORE(fid, where, member, xml) \
    case fid:                                   \
        VN_JOB_RESTORE_##where(fid, member);    \
        break;
        VN_JOB_FIELDS(VN_JOB_RESTORE)
#undef VN_JOB_RESTORE
#undef VN_JOB_RESTORE_I
#undef VN_JOB_RESTORE_X
        default:
            break;
    }
}

void VnJob::encodeXML() {
    const JobXmlNames& n = xmlNames();
    Extra& e = written();
#define VN_JOB_STORE_XML(id, where, member, xml) storeXML(n.n##id, VN_JOB_AT_##where(member));
    VN_JOB_FIELDS(VN_JOB_STORE_XML)
#undef VN_JOB_STORE_XML
}

void VnJob::decodeXML() {
    const JobXmlNames& n = xmlNames();
    // The rarely filled members are made only when the document has one of
    // their elements.
    const VnPackObj* node = xmlNode();
    auto has = [node](const VnString& name) {
        return node != nullptr &&
               (node->variables().get(name) != nullptr || node->elements().get(name) != nullptr);
    };
#define VN_JOB_RESTORE_XML_I(name, member) restoreXML(name, member)
#define VN_JOB_RESTORE_XML_X(name, member) \
    if (ext_ || has(name))                 \
    restoreXML(name, x().member)
#define VN_JOB_RESTORE_XML(id, where, member, xml) VN_JOB_RESTORE_XML_##where(n.n##id, member);
    VN_JOB_FIELDS(VN_JOB_RESTORE_XML)
#undef VN_JOB_RESTORE_XML
#undef VN_JOB_RESTORE_XML_I
#undef VN_JOB_RESTORE_XML_X
#undef VN_JOB_AT_I
#undef VN_JOB_AT_X
}

int VnJob::archive(const VnString& path) {
    pack();
    const int n = packSize();
    const bool ok = writePrivate(path, packContents(), n);
    _clear();
    return ok ? n : 0;
}

int VnJob::archiveXML(const VnString& path) {
    packXML();
    const int n = packSize();
    const bool ok = writePrivate(path, packContents(), n);
    _clear();
    return ok ? n : 0;
}

void VnJob::_debug_print() const {
    VnJob shown(*this);
    if (shown.ext_) {
        shown.ext_->password_.wipe();
    }
    shown.pack();
    shown.VnPack::_debug_print();
}

VnString VnJob::flagsstring() const {
    return vn_job_flag_string(flags_);
}

void VnJob::flagsstring(const VnString& names) {
    flags_ = vn_job_flag_int(names);
}

bool VnJob::multiprocessor() const {
    VnReservationHash booked;
    booked.revert(reservations_);
    const VnReservation* processors = booked.get(VnString("host.processors"));
    return processors != nullptr && processors->count() > 1;
}

VnPackage* VnJob::package() const {
    std::unique_ptr<VnPackage> tree(new VnPackage());
    tree->expand(data_);
    return tree.release();
}

void VnJob::package(const VnPackage& tree) {
    data_ = tree.compact();
}

VnString VnJob::stub() const {
    VnString out(cluster_);
    out += priority_;
    out += reservations_;
    out += restrictions_;
    out += requirements_;
    out += groups_;
    out += hosts_;
    out += flags_;
    out += localorder_;
    out += globalorder_;
    out += watch_;
    out += omithosts_;
    out += omitgroups_;
    out += deadline().value();
    return out;
}

std::ostream& operator<<(std::ostream& os, const VnJob& job) {
    return os << job.id() << " " << job.name().value() << " (" << job.user().value() << ")";
}
