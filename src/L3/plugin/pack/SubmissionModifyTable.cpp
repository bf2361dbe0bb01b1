/*
 * Builds one lookup table from form label to job field name and a function that writes a form
 * value into a farm job. Two small factories, text and number, wrap VnJob member setters so that
 * rows of both kinds share one function type; the environment row brings its own function. The
 * table is built on first use and handed out by const reference from then on.
 */
#include "plugin/pack/SubmissionModifyTable.h"

#include <QVariantMap>

#include "config/VnEnv.h"
#include "farm/VnQt.h"
#include "model/VnJob.h"
#include "util/StringUtil.h"

namespace plugin {
namespace pack {
namespace util {

namespace {

using Setter = std::function<void(VnJob&, const QVariant&)>;

// The parameter type picks the overload of the VnJob member that takes a VnString, so a row can
// pass just &VnJob::name. The member pointer is captured by value and outlives this call. An empty
// QVariant writes an empty string.
Setter text(void (VnJob::*set)(const VnString&)) {
    return [set](VnJob& job, const QVariant& v) { (job.*set)(farm::toVnString(v.toString())); };
}

// As text, for members that take an int. A value that does not convert is written as 0: "12" gives
// 12, "abc" gives 0.
Setter number(void (VnJob::*set)(int)) {
    return [set](VnJob& job, const QVariant& v) { (job.*set)(v.toInt()); };
}

QMap<QString, VornJobModifyParameter> build() {
    QMap<QString, VornJobModifyParameter> t;
    // The label is the map key, so two rows with one label would leave only the later one. Labels
    // must match the form arguments' names exactly, case included; the map itself is sorted by
    // label, not by the order of the rows.
    auto row = [&t](const char* label, const char* field, const Setter& setter) {
        t.insert(QString::fromLatin1(label), VornJobModifyParameter(VnString(field), setter));
    };
    row("Job Name", "name", text(&VnJob::name));
    row("Priority", "priority", number(&VnJob::priority));
    row("Farm Concurrency CPUs", "cpus", number(&VnJob::cpus));
    row("Farm Concurrency Max", "max_cpus", number(&VnJob::max_cpus));
    row("Retries", "retrywork", number(&VnJob::retrywork));
    row("Retry Delay", "retrywork_delay", number(&VnJob::retrywork_delay));
    row("Hosts", "hosts", text(&VnJob::hosts));
    row("Groups", "groups", text(&VnJob::groups));
    row("Omit Hosts", "omithosts", text(&VnJob::omithosts));
    row("Omit Groups", "omitgroups", text(&VnJob::omitgroups));
    row("Priority Cluster", "cluster", text(&VnJob::cluster));
    row("Host Order", "hostorder", text(&VnJob::hostorder));
    row("Requirements", "requirements", text(&VnJob::requirements));
    row("Reservations", "reservations", text(&VnJob::reservations));
    row("Restrictions", "restrictions", text(&VnJob::restrictions));
    row("Process Group", "pgrp", number(&VnJob::pgrp));
    row("Instance Timeout", "timeout", number(&VnJob::timeout));
    row("Agenda (Frame) Timeout", "agenda_timeout", number(&VnJob::agenda_timeout));
    row("Show", "prod_show", text(&VnJob::prod_show));
    row("Sequence", "prod_seq", text(&VnJob::prod_seq));
    row("Shot", "prod_shot", text(&VnJob::prod_shot));
    row("Department", "prod_dept", text(&VnJob::prod_dept));
    row("Client", "prod_client", text(&VnJob::prod_client));
    row("Custom Tag 1", "prod_custom1", text(&VnJob::prod_custom1));
    row("Custom Tag 2", "prod_custom2", text(&VnJob::prod_custom2));
    row("Custom Tag 3", "prod_custom3", text(&VnJob::prod_custom3));
    row("Custom Tag 4", "prod_custom4", text(&VnJob::prod_custom4));
    row("Custom Tag 5", "prod_custom5", text(&VnJob::prod_custom5));
    row("Job Pre-flight", "preflights", text(&VnJob::preflights));
    row("Job Post-flight", "postflights", text(&VnJob::postflights));
    row("Agenda Pre-flight", "agenda_preflights", text(&VnJob::agenda_preflights));
    row("Agenda Post-flight", "agenda_postflights", text(&VnJob::agenda_postflights));
    row("Account", "account", text(&VnJob::account));
    row("Notes", "notes", text(&VnJob::notes));
    // The one value that is a map rather than a text or number. A value that is no map converts to
    // an empty one and sets nothing.
    row("Environment Variables", "env", [](VnJob& job, const QVariant& v) {
        // The job's environment starts empty: it carries exactly the form's
        // variables.
        const QVariantMap map = v.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            job.env().set(farm::toVnString(it.key()), farm::toVnString(it.value().toString()));
        }
    });
    return t;
}

}  // namespace

const QMap<QString, VornJobModifyParameter>& buildParameterToModifyParameterMap() {
    // A function-local static: initialised once, even with several threads calling, and the
    // reference stays valid until the program ends.
    static const QMap<QString, VornJobModifyParameter> table = build();
    return table;
}

}  // namespace util
}  // namespace pack
}  // namespace plugin
