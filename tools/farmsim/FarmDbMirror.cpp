/*
 * Replaces the rows of two PostgreSQL tables by a farm's jobs and workers, in one transaction, so
 * that a failure leaves the old rows in place. mirror() first needs connect() to succeed and then
 * sends each statement through run(), which turns the server's result into true or false and keeps
 * the failure text in error_. The connection stays open between calls until the destructor closes
 * it. Without libpq connect() fails, and mirror() stops there.
 */
#include "farmsim/FarmDbMirror.h"

#include <string>
#include <utility>
#include <vector>

#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "farmsim/FarmState.h"
#include "model/VnHost.h"
#include "model/VnJob.h"

#ifdef FARMSIM_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

namespace {

std::string number(long long v) {
    return std::to_string(v);
}

}  // namespace

FarmDbMirror::FarmDbMirror(std::string url) : url_(std::move(url)) {}

FarmDbMirror::~FarmDbMirror() {
#ifdef FARMSIM_HAVE_LIBPQ
    if (connection_) {
        PQfinish(static_cast<PGconn*>(connection_));
    }
#endif
}

bool FarmDbMirror::available() {
#ifdef FARMSIM_HAVE_LIBPQ
    return true;
#else
    return false;
#endif
}

bool FarmDbMirror::connect() {
#ifdef FARMSIM_HAVE_LIBPQ
    PGconn* c = static_cast<PGconn*>(connection_);
    // PQstatus sends nothing to the server, so a connection lost while idle can still pass here; a
    // statement then fails, and the next mirror() connects afresh.
    if (c && PQstatus(c) == CONNECTION_OK) {
        return true;
    }
    if (c) {
        PQfinish(c);
        connection_ = nullptr;
    }
    c = PQconnectdb(url_.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        // The message belongs to the connection object, so it is copied before PQfinish frees it.
        error_ = PQerrorMessage(c);
        PQfinish(c);
        return false;
    }
    connection_ = c;
    return true;
#else
    error_ = "farmsim was built without libpq";
    return false;
#endif
}

bool FarmDbMirror::run(const char* statement, int count, const char* const* values) {
#ifdef FARMSIM_HAVE_LIBPQ
    // Null types let the server infer each parameter's type; null lengths and formats mean
    // zero-terminated text, which is why numbers are passed in decimal.
    PGresult* r = PQexecParams(static_cast<PGconn*>(connection_), statement, count, nullptr, values,
                               nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        error_ = PQresultErrorMessage(r);
    }
    PQclear(r);
    return ok;
#else
    (void)statement;
    (void)count;
    (void)values;
    return false;
#endif
}

bool FarmDbMirror::mirror(const FarmState& state) {
    if (!connect()) {
        return false;
    }
    // A failed begin opens no transaction, so there is nothing to roll back.
    if (!run("begin", 0, nullptr)) {
        return false;
    }
    bool ok = run("delete from vorn.job", 0, nullptr) && run("delete from vorn.host", 0, nullptr);
    const char* insertJob =
        "insert into vorn.job (id, pgrp, cluster, priority, status, username, name, label, "
        "flags, cpus, max_cpus, todo, restrictions, requirements, reservations, hosts, "
        "omithosts, groups, omitgroups, prototype, reason, lastupdate, timesubmit, timestart, "
        "timecomplete, eta, prod_show, prod_shot, prod_seq, prod_client, prod_dept, "
        "prod_custom1, prod_custom2, prod_custom3, prod_custom4, prod_custom5, dependency, "
        "todotally) values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, "
        "$16, $17, $18, $19, $20, $21, $22, $23, $24, $25, $26, $27, $28, $29, $30, $31, $32, "
        "$33, $34, $35, $36, $37, $38)";
    const VnJobList& jobs = state.jobs();
    // The first failed insert ends the loop: PostgreSQL refuses further statements in a failed
    // transaction, and their errors would replace the first one in error_.
    for (int i = 0; ok && i < jobs.length(); ++i) {
        const VnJob* j = jobs.get(i);
        if (!j) {
            continue;
        }
        // Order matters: index 0 is bound to $1 and index 37 to $38, so a new column needs the
        // same place in the column list, the placeholders and here.
        const std::vector<std::string> v{
            number(j->id()),
            number(j->pgrp()),
            j->cluster().str(),
            number(j->priority()),
            number(j->status().integervalue()),
            j->user().str(),
            j->name().str(),
            j->label().str(),
            number(j->flags()),
            number(j->cpus()),
            number(j->max_cpus()),
            number(j->todo()),
            j->restrictions().str(),
            j->requirements().str(),
            j->reservations().str(),
            j->hosts().str(),
            j->omithosts().str(),
            j->groups().str(),
            j->omitgroups().str(),
            j->prototype().str(),
            j->reason().str(),
            number(j->lastupdate().value()),
            number(j->timesubmit().value()),
            number(j->timestart().value()),
            number(j->timecomplete().value()),
            number(j->eta().value()),
            j->prod_show().str(),
            j->prod_shot().str(),
            j->prod_seq().str(),
            j->prod_client().str(),
            j->prod_dept().str(),
            j->prod_custom1().str(),
            j->prod_custom2().str(),
            j->prod_custom3().str(),
            j->prod_custom4().str(),
            j->prod_custom5().str(),
            j->dependency().str(),
            j->todotally().convert().str(),
        };
        // These pointers borrow the strings' buffers, so v must live unchanged until run()
        // returns. None is null: an empty string arrives as such, not as SQL NULL.
        std::vector<const char*> p;
        for (const std::string& s : v) {
            p.push_back(s.c_str());
        }
        ok = run(insertJob, static_cast<int>(p.size()), p.data());
    }
    const char* insertHost =
        "insert into vorn.host (name, address, macaddress, resources, state, cluster, "
        "description, properties, groups, restrictions, stats, locks, lastupdate, flags, "
        "reason, jobtypes) values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, "
        "$15, $16)";
    const VnHostList& hosts = state.hosts();
    for (int i = 0; ok && i < hosts.length(); ++i) {
        const VnHost* h = hosts.get(i);
        if (!h) {
            continue;
        }
        const std::vector<std::string> v{
            h->name().str(),
            number(static_cast<long long>(h->address().value())),
            h->macaddress().value().str(),
            h->resources().str(),
            number(h->state().integervalue()),
            h->cluster().str(),
            h->description().str(),
            h->properties().str(),
            h->groups().str(),
            h->restrictions().str(),
            h->stats().str(),
            h->locks().str(),
            number(h->lastupdate().value()),
            number(h->flags()),
            h->reason().str(),
            h->jobtypes().str(),
        };
        std::vector<const char*> p;
        for (const std::string& s : v) {
            p.push_back(s.c_str());
        }
        ok = run(insertHost, static_cast<int>(p.size()), p.data());
    }
    if (!ok) {
        // A rollback that fails too would overwrite error_, so the reason for the first failure is
        // kept and put back.
        const std::string reason = error_;
        run("rollback", 0, nullptr);
        error_ = reason;
        return false;
    }
    // Other sessions see the new rows only once this succeeds; a failed commit is reported like a
    // failed insert.
    return run("commit", 0, nullptr);
}
