/*
 * Copies, encodes, archives and describes jobs, with one field table as the base for copying and
 * for the wire forms. Rarely filled members live in a separate Extra object, and the table reaches
 * them through extraFor(), which picks a different object for writing, encoding and reading, so
 * that a job without one need not allocate it just to be sent. Both archive methods pack into the
 * record's own buffer, write that to a file for the owner only and then clear it. Copies and dumps
 * take extra care of the password.
 */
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
#include "core/VnFieldTable.h"
#include "core/VnPackObj.h"
#include "core/VnPackage.h"
#include "model/VnReservationHash.h"

namespace {

// Writes bytes to path readable and writable by the owner only. An existing
// file is truncated in place and its mode narrowed; a symbolic link at path
// is not followed.
bool writePrivate(const VnString& path, const char* data, int n) {
    if (path.length() == 0) {
        return false;
    }
    // The mode given here counts only for a file that open() creates. With O_NOFOLLOW a link as
    // the last part of path makes the open fail, and O_CLOEXEC keeps the descriptor out of
    // programs started by exec.
    const int fd =
        ::open(path.value(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // An existing file keeps its old mode through open(), so a 0644 file is narrowed to 0600 here,
    // before the first byte goes in. If that fails nothing is written, though the file is already
    // emptied.
    bool ok = ::fchmod(fd, 0600) == 0;
    int done = 0;
    // write() may take fewer bytes than asked: with n at 1000 and 600 taken, the next turn offers
    // the 400 left from offset 600. With n at 0 the loop is skipped and the file stays empty.
    while (ok && done < n) {
        const ssize_t w = ::write(fd, data + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 counts as a failure too, or the loop could go round for ever without
        // progress.
        if (w <= 0) {
            ok = false;
            break;
        }
        done += static_cast<int>(w);
    }
    // Reached on failure as well, so the descriptor is not leaked. close() can report a write
    // error that came late, which makes the whole write count as failed.
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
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
    copyFields(o);
    // Not in the field table, so it needs its own line here.
    subjobswaiting_ = o.subjobswaiting_;
    // The copied password is marked again, so that its text is wiped when dropped. The test keeps
    // a job without Extra from getting one here.
    if (ext_) {
        ext_->password_.secure(1);
    }
}

void VnJob::base(const VnJob& o) {
    if (&o == this) {
        return;
    }
    // Group 0 holds the fields without a group of their own in the table, so the collections, the
    // reason and the other kCollections fields keep the values this job had.
    copyFields(o, 0);
    if (ext_) {
        ext_->password_.secure(1);
    }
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

VnJob::Extra& VnJob::extraFor(VnPack& record, VnFieldAccess access) {
    VnJob& job = static_cast<VnJob&>(record);
    switch (access) {
        case VnFieldAccess::kWrite:
            return job.x();
        case VnFieldAccess::kEncode:
            return job.written();
        case VnFieldAccess::kRead:
            break;
    }
    // The cast only fits the shared return type. For a job without Extra this is the one default
    // object shared by all jobs, so a caller asking for kRead must not write through it.
    return const_cast<Extra&>(job.xc());
}

bool VnJob::noExtra(const VnPack& record) {
    return !static_cast<const VnJob&>(record).ext_;
}

// The wire fields in encode order. I: a member of the job; X: one of the
// rarely filled members (made on first use). The base() attributes are group
// 0, the collections and the rest that only copy() takes are kCollections.
const VnFieldTable& VnJob::fields() {
#define VN_JOB_I(id, member, xml) VN_FIELD(VnJob, id, member, xml)
#define VN_JOB_X(id, member, xml) \
    VN_LAZY_FIELD(Extra, &VnJob::extraFor, &VnJob::noExtra, id, member, xml)
    static const VnFieldTable& table = *new VnFieldTable(
        kType,
        {
            VN_JOB_I(1, id_, "id"),
            VN_JOB_I(2, pid_, "pid"),
            VN_JOB_I(4, priority_, "priority"),
            VN_JOB_I(31, localorder_, "local_order"),
            VN_JOB_I(32, globalorder_, "global_order"),
            VN_JOB_I(3, pgrp_, "pgrp"),
            VN_JOB_I(5, user_, "user"),
            VN_JOB_X(38, domain_, "domain"),
            VN_JOB_X(35, password_, "password"),
            VN_JOB_I(6, status_, "status"),
            VN_JOB_X(7, subjobs_, "subjobs").group(kCollections),
            VN_JOB_I(8, name_, "name"),
            VN_JOB_I(12, cpus_, "cpus"),
            VN_JOB_I(85, max_cpus_, "max_cpus"),
            VN_JOB_I(20, todo_, "todo"),
            VN_JOB_I(9, cluster_, "cluster"),
            VN_JOB_X(10, children_, "children").group(kCollections),
            VN_JOB_X(11, agenda_, "agenda").group(kCollections),
            VN_JOB_X(13, callbacks_, "callbacks").group(kCollections),
            VN_JOB_I(14, requirements_, "requirements"),
            VN_JOB_I(30, reservations_, "reservations"),
            VN_JOB_I(34, restrictions_, "restrictions"),
            VN_JOB_I(36, groups_, "groups"),
            VN_JOB_I(37, hosts_, "hosts"),
            VN_JOB_X(41, hostorder_, "host_order"),
            VN_JOB_I(15, data_, "data"),
            VN_JOB_X(33, queue_, "queue"),
            VN_JOB_I(16, prototype_, "prototype"),
            VN_JOB_I(17, path_, "path"),
            VN_JOB_I(18, reason_, "reason").group(kCollections),
            VN_JOB_X(19, logpath_, "logpath"),
            VN_JOB_I(21, cpustally_, "cpus_tally"),
            VN_JOB_I(22, todotally_, "todo_tally"),
            VN_JOB_I(23, timesubmit_, "time_submit"),
            VN_JOB_I(39, timestart_, "time_start"),
            VN_JOB_I(24, timecomplete_, "time_complete"),
            VN_JOB_I(26, flags_, "flags"),
            VN_JOB_I(27, label_, "label"),
            VN_JOB_X(28, account_, "account"),
            VN_JOB_I(29, env_, "env"),
            VN_JOB_X(40, kind_, "kind"),
            VN_JOB_I(42, serverid_, "server_id"),
            VN_JOB_I(43, lastupdate_, "last_update"),
            VN_JOB_I(44, timeout_, "timeout"),
            VN_JOB_X(47, variables_, "variables").group(kCollections),
            VN_JOB_X(48, agendastatus_, "agenda_status").group(kCollections),
            VN_JOB_X(49, subjobstatus_, "subjob_status").group(kCollections),
            VN_JOB_X(50, pathmap_, "path_map"),
            VN_JOB_I(51, retrysubjob_, "retry_subjob"),
            VN_JOB_I(52, retrywork_, "retry_work"),
            VN_JOB_I(53, omithosts_, "omit_hosts"),
            VN_JOB_I(60, omitgroups_, "omit_groups"),
            VN_JOB_X(54, dependency_, "dependency"),
            VN_JOB_X(55, deadline_, "deadline"),
            VN_JOB_X(56, mailaddress_, "mail_address"),
            VN_JOB_X(57, notes_, "notes"),
            VN_JOB_X(58, prototypepath_, "prototype_path").group(kCollections),
            VN_JOB_X(59, sourcehost_, "source_host").group(kCollections),
            VN_JOB_I(61, immediatecpus_, "immediate_cpus"),
            VN_JOB_X(62, maskstatus_, "mask_status").group(kCollections),
            VN_JOB_I(63, eta_, "eta"),
            VN_JOB_X(64, range_, "range"),
            VN_JOB_I(65, agenda_timeout_, "agenda_timeout"),
            VN_JOB_I(66, auto_migrate_count_, "auto_migrate_count"),
            VN_JOB_I(67, retrywork_delay_, "retrywork_delay"),
            VN_JOB_X(68, p_agenda_, "p_agenda").group(kCollections),
            VN_JOB_I(69, p_agenda_priority_, "p_agenda_priority").group(kCollections),
            VN_JOB_I(70, p_agenda_cpus_, "p_agenda_cpus").group(kCollections),
            VN_JOB_I(71, prod_show_, "prod_show"),
            VN_JOB_I(72, prod_shot_, "prod_shot"),
            VN_JOB_I(73, prod_seq_, "prod_seq"),
            VN_JOB_I(74, prod_client_, "prod_client"),
            VN_JOB_I(75, prod_dept_, "prod_dept"),
            VN_JOB_I(76, prod_custom1_, "prod_custom1"),
            VN_JOB_I(77, prod_custom2_, "prod_custom2"),
            VN_JOB_I(78, prod_custom3_, "prod_custom3"),
            VN_JOB_I(79, prod_custom4_, "prod_custom4"),
            VN_JOB_I(80, prod_custom5_, "prod_custom5"),
            VN_JOB_X(81, preflights_, "preflights"),
            VN_JOB_X(82, postflights_, "postflights"),
            VN_JOB_X(83, agenda_preflights_, "agenda_preflights"),
            VN_JOB_X(84, agenda_postflights_, "agenda_postflights"),
        },
        VnFieldTable::kSkipForeignObjects);
#undef VN_JOB_I
#undef VN_JOB_X
    return table;
}

int VnJob::archive(const VnString& path) {
    pack();
    // Size and contents have to be taken before _clear(), which drops the packed bytes. A failed
    // write may leave a shortened file behind.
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
    // Works on a copy, since wiping and packing would change this const job.
    VnJob shown(*this);
    if (shown.ext_) {
        shown.ext_->password_.wipe();
    }
    shown.pack();
    // The qualified name reaches the base class's dump; a plain call would find this method again
    // and never end.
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
    // Without such a reservation, or with a count of 1, the answer is false; a count of 2 makes it
    // true.
    return processors != nullptr && processors->count() > 1;
}

VnPackage* VnJob::package() const {
    // Owned here until release(), so the tree is freed if expand() throws.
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
    // Read through the accessor, because the deadline lives in Extra; a job without one
    // contributes the default deadline.
    out += deadline().value();
    return out;
}

std::ostream& operator<<(std::ostream& os, const VnJob& job) {
    return os << job.id() << " " << job.name().value() << " (" << job.user().value() << ")";
}
