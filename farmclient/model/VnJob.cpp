#include "model/VnJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "config/VnFlags.h"
#include "core/VnPackage.h"
#include "model/VnReservationHash.h"

// The wire fields in encode order: id, member, XML element name. Binary and
// XML forms both follow this one table, so they cannot drift apart.
#define VN_JOB_FIELDS(F)                             \
    F(1, id_, "id")                                  \
    F(2, pid_, "pid")                                \
    F(4, priority_, "priority")                      \
    F(31, localorder_, "local_order")                \
    F(32, globalorder_, "global_order")              \
    F(3, pgrp_, "pgrp")                              \
    F(5, user_, "user")                              \
    F(38, domain_, "domain")                         \
    F(35, password_, "password")                     \
    F(6, status_, "status")                          \
    F(7, subjobs_, "subjobs")                        \
    F(8, name_, "name")                              \
    F(12, cpus_, "cpus")                             \
    F(85, max_cpus_, "max_cpus")                     \
    F(20, todo_, "todo")                             \
    F(9, cluster_, "cluster")                        \
    F(10, children_, "children")                     \
    F(11, agenda_, "agenda")                         \
    F(13, callbacks_, "callbacks")                   \
    F(14, requirements_, "requirements")             \
    F(30, reservations_, "reservations")             \
    F(34, restrictions_, "restrictions")             \
    F(36, groups_, "groups")                         \
    F(37, hosts_, "hosts")                           \
    F(41, hostorder_, "host_order")                  \
    F(15, data_, "data")                             \
    F(33, queue_, "queue")                           \
    F(16, prototype_, "prototype")                   \
    F(17, path_, "path")                             \
    F(18, reason_, "reason")                         \
    F(19, logpath_, "logpath")                       \
    F(21, cpustally_, "cpus_tally")                  \
    F(22, todotally_, "todo_tally")                  \
    F(23, timesubmit_, "time_submit")                \
    F(39, timestart_, "time_start")                  \
    F(24, timecomplete_, "time_complete")            \
    F(26, flags_, "flags")                           \
    F(27, label_, "label")                           \
    F(28, account_, "account")                       \
    F(29, env_, "env")                               \
    F(40, kind_, "kind")                             \
    F(42, serverid_, "server_id")                    \
    F(43, lastupdate_, "last_update")                \
    F(44, timeout_, "timeout")                       \
    F(47, variables_, "variables")                   \
    F(48, agendastatus_, "agenda_status")            \
    F(49, subjobstatus_, "subjob_status")            \
    F(50, pathmap_, "path_map")                      \
    F(51, retrysubjob_, "retry_subjob")              \
    F(52, retrywork_, "retry_work")                  \
    F(53, omithosts_, "omit_hosts")                  \
    F(60, omitgroups_, "omit_groups")                \
    F(54, dependency_, "dependency")                 \
    F(55, deadline_, "deadline")                     \
    F(56, mailaddress_, "mail_address")              \
    F(57, notes_, "notes")                           \
    F(58, prototypepath_, "prototype_path")          \
    F(59, sourcehost_, "source_host")                \
    F(61, immediatecpus_, "immediate_cpus")          \
    F(62, maskstatus_, "mask_status")                \
    F(63, eta_, "eta")                               \
    F(64, range_, "range")                           \
    F(65, agenda_timeout_, "agenda_timeout")         \
    F(66, auto_migrate_count_, "auto_migrate_count") \
    F(67, retrywork_delay_, "retrywork_delay")       \
    F(68, p_agenda_, "p_agenda")                     \
    F(69, p_agenda_priority_, "p_agenda_priority")   \
    F(70, p_agenda_cpus_, "p_agenda_cpus")           \
    F(71, prod_show_, "prod_show")                   \
    F(72, prod_shot_, "prod_shot")                   \
    F(73, prod_seq_, "prod_seq")                     \
    F(74, prod_client_, "prod_client")               \
    F(75, prod_dept_, "prod_dept")                   \
    F(76, prod_custom1_, "prod_custom1")             \
    F(77, prod_custom2_, "prod_custom2")             \
    F(78, prod_custom3_, "prod_custom3")             \
    F(79, prod_custom4_, "prod_custom4")             \
    F(80, prod_custom5_, "prod_custom5")             \
    F(81, preflights_, "preflights")                 \
    F(82, postflights_, "postflights")               \
    F(83, agenda_preflights_, "agenda_preflights")   \
    F(84, agenda_postflights_, "agenda_postflights")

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
#define VN_JOB_XML_NAME(id, member, xml) VnString n##id{xml};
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

VnJob::VnJob() {
    password_.secure(1);
}

VnJob::VnJob(const VnJob& other) : VnPack(other) {
    password_.secure(1);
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
    maskstatus_ = o.maskstatus_;
    agendastatus_ = o.agendastatus_;
    subjobstatus_ = o.subjobstatus_;
    reason_ = o.reason_;
    prototypepath_ = o.prototypepath_;
    sourcehost_ = o.sourcehost_;
    subjobswaiting_ = o.subjobswaiting_;
    // Lists are emptied, then refilled with copies; a child job copies its
    // own tree.
    subjobs_.copy(o.subjobs_);
    variables_.copy(o.variables_);
    children_.copy(o.children_);
    agenda_.copy(o.agenda_);
    p_agenda_.copy(o.p_agenda_);
    callbacks_.copy(o.callbacks_);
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
    domain_ = o.domain_;
    password_ = o.password_;
    password_.secure(1);
    name_ = o.name_;
    cluster_ = o.cluster_;
    cpus_ = o.cpus_;
    max_cpus_ = o.max_cpus_;
    immediatecpus_ = o.immediatecpus_;
    todo_ = o.todo_;
    data_ = o.data_;
    prototype_ = o.prototype_;
    kind_ = o.kind_;
    path_ = o.path_;
    logpath_ = o.logpath_;
    cpustally_ = o.cpustally_;
    todotally_ = o.todotally_;
    timesubmit_ = o.timesubmit_;
    timestart_ = o.timestart_;
    timecomplete_ = o.timecomplete_;
    flags_ = o.flags_;
    account_ = o.account_;
    notes_ = o.notes_;
    env_ = o.env_;
    label_ = o.label_;
    queue_ = o.queue_;
    groups_ = o.groups_;
    hosts_ = o.hosts_;
    hostorder_ = o.hostorder_;
    requirements_ = o.requirements_;
    reservations_ = o.reservations_;
    restrictions_ = o.restrictions_;
    serverid_ = o.serverid_;
    lastupdate_ = o.lastupdate_;
    timeout_ = o.timeout_;
    pathmap_ = o.pathmap_;
    retrysubjob_ = o.retrysubjob_;
    retrywork_ = o.retrywork_;
    omithosts_ = o.omithosts_;
    omitgroups_ = o.omitgroups_;
    dependency_ = o.dependency_;
    mailaddress_ = o.mailaddress_;
    deadline_ = o.deadline_;
    eta_ = o.eta_;
    range_ = o.range_;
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
    preflights_ = o.preflights_;
    postflights_ = o.postflights_;
    agenda_preflights_ = o.agenda_preflights_;
    agenda_postflights_ = o.agenda_postflights_;
}

void VnJob::encode() {
#define VN_JOB_STORE(id, member, xml) storeMember(*this, id, member);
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

void VnJob::decode() {
    // Only one field is current per call: find its member by id.
    const short id = static_cast<short>(fieldId());
    switch (id) {
#define VN_JOB_RESTORE(fid, member, xml) \
    case fid:                            \
        restoreField(fid, member);       \
        break;
        VN_JOB_FIELDS(VN_JOB_RESTORE)
#undef VN_JOB_RESTORE
        default:
            break;
    }
}

void VnJob::encodeXML() {
    const JobXmlNames& n = xmlNames();
#define VN_JOB_STORE_XML(id, member, xml) storeXML(n.n##id, member);
    VN_JOB_FIELDS(VN_JOB_STORE_XML)
#undef VN_JOB_STORE_XML
}

void VnJob::decodeXML() {
    const JobXmlNames& n = xmlNames();
#define VN_JOB_RESTORE_XML(id, member, xml) restoreXML(n.n##id, member);
    VN_JOB_FIELDS(VN_JOB_RESTORE_XML)
#undef VN_JOB_RESTORE_XML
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
    shown.password_.wipe();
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
    out += deadline_.value();
    return out;
}

std::ostream& operator<<(std::ostream& os, const VnJob& job) {
    return os << job.id() << " " << job.name().value() << " (" << job.user().value() << ")";
}
