/*
 * Completes a job's unset fields from defaults, answers questions about job types, and writes and
 * reads job files. The short form of _vn_jobinit loads the client settings and builds the type
 * search path, the long form takes both from the caller, and the work is done in the recursive
 * complete. The order of the layers decides there: the job's own value comes first, then the
 * client settings, then the job type. Archiving and recovery stand apart from this and choose the
 * file form by kind.
 */
#include "api/VnApiJobFiles.h"

#include "api/VnProcessEnv.h"
#include "config/VnClientConfig.h"
#include "config/VnEnv.h"
#include "config/VnFlags.h"
#include "config/VnJobConfig.h"
#include "core/VnClient.h"
#include "core/VnPathMap.h"
#include "core/VnStringList.h"
#include "model/VnCallbackList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnStatus.h"

namespace {

// Job flag bits named by the completion steps.
constexpr int kExportEnvironment = 0x10;
constexpr int kPAgenda = 0x8000;

VnEnv processEnvironment() {
    VnEnv environment;
    VnProcessEnv::capture(environment);
    return environment;
}

// Sets a text field just when it is still empty, so the earliest source with a value wins and
// later calls for the same field change nothing. Getter and setter share one name; the parameter
// types select the right overload.
void fill(VnJob& job, const VnString& (VnJob::*get)() const, void (VnJob::*set)(const VnString&),
          const VnString& value) {
    if ((job.*get)().length() == 0) {
        (job.*set)(value);
    }
}

// Children are completed first, from the same path and settings and not from their parent: a child
// without a cluster gets the client's or its type's, even when the parent names another.
void complete(VnJob& job, const VnString& path, const VnClientConfig& settings,
              const VnString& typesearchpath) {
    for (int i = 0; i < job.children().length(); ++i) {
        if (VnJob* child = job.children().get(i)) {
            complete(*child, path, settings, typesearchpath);
        }
    }

    // The submitting client's defaults.
    job.pathmap().parse(settings.client_path_map());
    fill(job, &VnJob::path, &VnJob::path, path);
    fill(job, &VnJob::account, &VnJob::account, settings.client_account());
    // A negative priority means unset, while 0 is a real value and stays. The flag is tested
    // before the client's job flags are merged in, so a bit that comes from those settings does
    // not affect this choice.
    if (job.priority() < 0) {
        const VnString& p = (job.flags() & kPAgenda) != 0 ? settings.client_p_agenda_priority()
                                                          : settings.client_priority();
        // With an empty setting the priority stays negative, which lets the job type supply it
        // further down.
        if (p.length() > 0) {
            job.priority(p.integervalue());
        }
    }
    fill(job, &VnJob::cluster, &VnJob::cluster, settings.client_cluster());
    fill(job, &VnJob::restrictions, &VnJob::restrictions, settings.client_restrictions());
    fill(job, &VnJob::mailaddress, &VnJob::mailaddress, settings.client_mail_address());
    // Flags are merged, not replaced: 0x10 with a default of 0x8000 gives 0x8010. Defaults can add
    // bits but cannot take one away.
    job.flags(job.flags() | settings.client_job_flags());

    // The job type's defaults.
    const VnJobConfig type(job.prototype(), typesearchpath);
    // Takes effect just when neither the job nor the client settings named an account; the same
    // goes for cluster and restrictions below.
    fill(job, &VnJob::account, &VnJob::account, type.job_account());
    if (job.priority() < 0 && type.job_priority().length() > 0) {
        job.priority(type.job_priority().integervalue());
    }
    fill(job, &VnJob::cluster, &VnJob::cluster, type.job_cluster());
    fill(job, &VnJob::requirements, &VnJob::requirements, type.job_requirements());
    fill(job, &VnJob::restrictions, &VnJob::restrictions, type.job_restrictions());
    fill(job, &VnJob::reservations, &VnJob::reservations, type.job_reservations());
    fill(job, &VnJob::kind, &VnJob::kind, type.job_kind());
    fill(job, &VnJob::label, &VnJob::label, type.job_label());
    fill(job, &VnJob::hosts, &VnJob::hosts, type.job_hosts());
    fill(job, &VnJob::groups, &VnJob::groups, type.job_groups());
    job.flags(job.flags() | vn_job_flag_int(type.job_flags()));
    if (job.cpus() <= 0) {
        job.cpus(type.job_cpus().integervalue());
    }
    fill(job, &VnJob::name, &VnJob::name, type.job_name());
    if (job.subjobstatus().none()) {
        job.subjobstatus(VnStatus(VnStatus::code(type.job_status())));
    }
    if (type.callback_library().length() > 0) {
        job.callbacks().load(type.callback_library());
    }

    // The environment the job carries: the process's, with the
    // submitter's own variables on top.
    const VnEnv given = job.env();
    // The copy taken above is needed because env refers to the job's own environment, which the
    // next steps change in place.
    VnEnv& env = job.env();
    VnProcessEnv::capture(env);
    // Both flag tests see the merged flags, so the client settings or the job type can switch
    // these steps on. mountclear has to run before mountmap, or it would drop the configured drive
    // map too.
    if ((job.flags() & VN_JOB_FLAG_AUTO_MOUNT) == 0) {
        env.mountclear();
    }
    env.mountmap(settings.client_drive_map());
    // Clearing comes before the loop below, so the submitter's own variables are put back whether
    // or not the process's are exported.
    if ((job.flags() & kExportEnvironment) == 0) {
        env.clear();
    }
    const VnStringList& keys = given.keys();
    const VnStringList& values = given.values();
    for (int i = 0; i < keys.length(); ++i) {
        const VnString* k = keys.get(i);
        // Keys and values are matched by index. A key without a value is set to an empty string,
        // not dropped.
        const VnString* v = values.get(i);
        if (k) {
            env.set(*k, v ? *v : VnString());
        }
    }
    if (given.cwd().length() > 0) {
        env.set_cwd(given.cwd());
    }
}

}  // namespace

void _vn_jobinit(VnJob* job, const VnString& path) {
    if (!job) {
        return;
    }
    // The settings as every API call reads them: afresh, from where the
    // clients take theirs.
    const VnClient client;
    const VnEnv environment = processEnvironment();
    _vn_jobinit(job, path, client.config(), VnJobConfig::searchpath(environment, client.config()));
}

void _vn_jobinit(VnJob* job, const VnString& path, const VnClientConfig& settings,
                 const VnString& typesearchpath) {
    if (!job) {
        return;
    }
    complete(*job, path, settings, typesearchpath);
}

int vnjobtypeavailable(const VnString& path, VnStringList& list) {
    const VnClient client;
    VnJobConfig::available(path, list, processEnvironment(), client.config());
    // This is the length of the list after the call, not a count of names added by it.
    return list.length();
}

int vnjobtypeavailable(const VnString& path, VnStringList& list, const VnClientConfig& settings) {
    VnJobConfig::available(path, list, processEnvironment(), settings);
    return list.length();
}

VnString vnjobconfig(const VnString& type, const VnString& option, unsigned char resolve) {
    const VnClient client;
    return vnjobconfig(type, option, resolve,
                       VnJobConfig::searchpath(processEnvironment(), client.config()));
}

VnString vnjobconfig(const VnString& type, const VnString& option, unsigned char resolve,
                     const VnString& typesearchpath) {
    const VnJobConfig config(type, typesearchpath);
    return config.option(option, resolve != 0);
}

int vnarchivejob(const VnString& path, VnJob& job, int kind) {
    // Just the XML kind is tested, so VN_JOB_FILE_AUTO writes the archive form.
    return kind == VN_JOB_FILE_XML ? job.archiveXML(path) : job.archive(path);
}

int vnrecoverjob(const VnString& path, VnJob& job, int kind) {
    // Each form is read into a record of its own, so a file that does not
    // read leaves the caller's job as it was.
    VnJob read;
    int n = 0;
    if (kind == VN_JOB_FILE_XML) {
        n = read.recoverXML(path);
    } else if (kind == VN_JOB_FILE_AUTO) {
        n = read.recover(path);
        // The XML forms are tried just when the archive form gave exactly 0; a negative result is
        // returned as it is.
        if (n == 0) {
            VnJobList list;
            n = list.recoverXML(path);
            // A job list is tried before a single job. Of a list with three jobs the caller gets
            // the first, while the returned number is still the one from reading the list.
            if (n > 0 && list.length() > 0 && list.get(0) != nullptr) {
                job = *list.get(0);
                return n;
            }
            VnJob xml;
            n = xml.recoverXML(path);
            if (n > 0) {
                job = xml;
            }
            return n;
        }
    } else {
        n = read.recover(path);
    }
    // Covers the XML and archive kinds, and the automatic kind when the archive form was read.
    if (n > 0) {
        job = read;
    }
    return n;
}
