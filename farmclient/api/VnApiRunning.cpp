/*
 * Runs a job process's side of the farm conversation: it obtains an assignment, hands out work
 * items one by one and reports item and instance results. One RunState behind a mutex holds what
 * the calls share, and the lock is held just for reading or updating fields, so exchanges, flight
 * checks and pauses run without it. An assignment has to be in place first, because the ids, the
 * flight checks and the development agenda are taken from it. The development flag then decides
 * whether a call talks to the farm or works on the saved agenda and the log.
 */
#include "api/VnApiRunning.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "api/VnApi.h"
#include "api/VnApiConfig.h"
#include "api/VnApiFlight.h"
#include "api/VnApiJobFiles.h"
#include "api/VnProcessEnv.h"
#include "config/VnClientConfig.h"
#include "config/VnConfig.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "core/VnMessage.h"
#include "core/VnPath.h"
#include "core/VnRange.h"
#include "core/VnSimpleHash.h"
#include "core/VnTags.h"
#include "model/VnAssignment.h"
#include "model/VnJob.h"
#include "model/VnJobId.h"
#include "model/VnJobList.h"
#include "model/VnStatus.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"
#include "model/VnWorkList.h"

namespace {

// Job flag "migrate_on_frame_retry" and the pause it asks for.
constexpr int kMigrateOnFrameRetry = 0x10000;
constexpr int kMigratePause = 30;

// The mutex is not recursive: code that holds it must not call current(), devEnv(), nextSeq(),
// storedSeq() or adopt(), which lock it again. state() itself takes no lock.
struct RunState {
    std::mutex mutex;
    VnAssignment* assignment = nullptr;
    // Assignments this process made itself. A replaced one stays alive: a
    // job may still hold the records vnjobobj() handed out.
    std::vector<std::unique_ptr<VnAssignment>> owned;
    bool dev = false;
    // Agenda index of the next item to hand out in the development environment.
    int workpos = 0;
    // The last sequence number given to a work item, keyed by work id.
    VnSimpleHash<int> seq;
    // The next id for a debug job: 0 at the start, 1 after a debug submission.
    int debugid = 0;
    VnString debugfile;

    // Replacements for sleeping, random numbers and ending the process. Null selects the built-in
    // behaviour, and _vn_running_reset() does not touch them.
    VnRunPause pause = nullptr;
    VnRunRandom random = nullptr;
    VnRunExit end = nullptr;
};

// The object is never deleted, so code that still runs during exit finds a working mutex.
RunState& state() {
    static RunState* s = new RunState();  // lives until exit
    return *s;
}

void err(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// One record of the debug stream: prefix, the parts, a line feed.
template <typename... Parts>
void record(const Parts&... parts) {
    // The lock spans the prefix, the parts and the line feed, so that records from several threads
    // do not mix within a line.
    VnDebug& d = *vn_debug_obj();
    d.lock();
    d.mark();
    (d << ... << parts);
    d << "\n";
    d.unlock();
}

const char* statusname(const VnStatus& s) {
    return VnStatus::name(s.integervalue());
}

// The replacement is copied under the lock and called after its release: a pause can last minutes,
// and a replacement may call back into functions that lock.
void pauseFor(int seconds) {
    VnRunPause p;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        p = state().pause;
    }
    if (p) {
        p(seconds);
    } else {
        vnsleep(seconds);
    }
}

// A random number for the retry pauses. Our own generator, reseeded with
// the time as the farm's other programs do, so that the C library's
// generator of the hosting program is left alone.
unsigned draw() {
    VnRunRandom r;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        r = state().random;
    }
    if (r) {
        return r();
    }
    thread_local std::minstd_rand generator;
    // The process id goes into the seed so that processes which start in the same second can still
    // draw different pauses.
    generator.seed(static_cast<std::minstd_rand::result_type>(std::time(nullptr)) ^
                   static_cast<std::minstd_rand::result_type>(::getpid()));
    return static_cast<unsigned>(generator());
}

// The remainder is 0 to 5, so the pause is 5 to 10 seconds; a draw of 17 gives 5 + 5 = 10. The
// spread keeps many job processes from retrying in step.
int retryPause() {
    return static_cast<int>(draw() % 6) + 5;
}

void sleepRecorded(int seconds) {
    record("WARNING: sleeping [", seconds, "] seconds before retry.");
    pauseFor(seconds);
}

// Ends the process, or returns when a test replaced the ending.
void endProcess(int status) {
    // Callers need a return after this call, since a replaced ending comes back to them.
    VnRunExit e;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        e = state().end;
    }
    if (e) {
        e(status);
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

// The pointer is used after the lock is released. That works because assignments in `owned` are
// not freed while the process runs, and one given to _vn_set_assign() is kept alive by its caller.
VnAssignment* current() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().assignment;
}

bool devEnv() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().dev;
}

void adopt(std::unique_ptr<VnAssignment> a) {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Read before the move, which leaves `a` null.
    state().assignment = a.get();
    state().owned.push_back(std::move(a));
}

void noAssignment() {
    err("ERROR: couldn't obtain assignment\n");
}

// The worker on this host as the settings name it.
VnString workerHost(const VnClient& client) {
    const VnString& address = client.config().worker_address();
    return address.length() > 0 ? address : VnString("127.0.0.1");
}

// The next sequence number of a work item: 3 more than the last one used.
int nextSeq(const VnString& workid, int from) {
    std::lock_guard<std::mutex> lock(state().mutex);
    int next = from + 3;
    // Stored so that the later report continues from here: an item that arrives with 4 is claimed
    // with 7 and reported with 10.
    state().seq.set(next, workid);
    return next;
}

// A work id without an entry yields 0, so its first report carries 3.
int storedSeq(const VnString& workid) {
    std::lock_guard<std::mutex> lock(state().mutex);
    int v = 0;
    return state().seq.get(workid, v) ? v : 0;
}

// The request holds pointers to the content and the client, so both must outlive the exchange.
// Passing the client in lets the retry loops ask it about the failed conversation afterwards, and
// the callers look at the reply's tag and content themselves.
VnApiRequest runRequest(int tag, VnPack* content, VnClient& client) {
    VnApiRequest request(tag);
    request.content = content;
    request.client = &client;
    request.examineErrors = false;
    request.checks = VnApiRequest::kNoChecks;
    request.unreachable = VnApiRequest::kSilent;
    return request;
}

void setFrameVariables(const VnWork& item) {
    // Preset to 1 so that a part of the name which patternsplit() does not fill in still has a
    // defined value.
    int start = 1, end = 1, step = 1;
    VnRange::patternsplit(item.name(), start, end, step);
    // Has to be read before the variable is overwritten below with its plain number.
    const VnString padtext = VnProcessEnv::value(VnString("VN_FRAME_PADDING"));
    // Its leading number, as the farm reads numbers (0 for none).
    const int padding = padtext.integervalue();
    VnProcessEnv::set(VnString("VN_FRAME_NUMBER"), VnString(start));
    VnProcessEnv::set(VnString("VN_FRAME_START"), VnString(start));
    VnProcessEnv::set(VnString("VN_FRAME_END"), VnString(end));
    VnProcessEnv::set(VnString("VN_FRAME_STEP"), VnString(step));
    VnProcessEnv::set(VnString("VN_FRAME_RANGE"), item.name());
    VnProcessEnv::set(VnString("VN_FRAME_PADDING"), VnString(padding));
    VnProcessEnv::set(VnString("VN_PADDED_FRAME_NUMBER"), VnString::padded_int(start, padding));
    VnProcessEnv::set(VnString("VN_PADDED_FRAME_START"), VnString::padded_int(start, padding));
    VnProcessEnv::set(VnString("VN_PADDED_FRAME_END"), VnString::padded_int(end, padding));
    VnProcessEnv::set(VnString("VN_PADDED_FRAME_STEP"), VnString::padded_int(step, padding));
}

bool requestDev(VnWork& work) {
    record("dev - requesting work.");
    err("dev - requesting work.\n");
    VnAssignment* a = current();
    VnWork item;
    bool have = false;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // The bounds check, the copy and the advance happen under one lock, so two callers cannot
        // get the same item. With three items, positions 0, 1 and 2 are handed out and the fourth
        // call finds 3, which is past the end. A null entry ends the run in the same way.
        if (a && state().workpos >= 0 && state().workpos < a->job().agenda().length() &&
            a->job().agenda().get(state().workpos) != nullptr) {
            item = *a->job().agenda().get(state().workpos);
            ++state().workpos;
            have = true;
        }
    }
    if (!have) {
        record("dev - complete notification - job done.");
        // Running out of items is a normal end, so the call returns true and the status tells the
        // caller to stop.
        work.status(VnStatus(VnStatus::kComplete));
        return true;
    }
    record("got work: ", item.name());
    err("got work: " + item.name().str() + "\n");
    work = item;
    work.status(VnStatus(VnStatus::kRunning));
    return true;
}

// Orders to stop and unusable replies return early. A real item gets its frame variables, passes
// the preflight checks, receives a new sequence number, is reported to the supervisor and then to
// the worker, and only then reaches the caller. The results of those two reports are ignored, so a
// lost one does not keep the item from being processed.
bool requestFarm(VnWork& work) {
    VnClient client;
    const int jobid = vnjobid();
    const int subid = vnsubid();
    VnJobId id(jobid, subid);
    record("requesting work for: ", jobid, ".", subid);
    err("requesting work for: " + std::to_string(jobid) + "." + std::to_string(subid) + "\n");

    VnApiRequest request = runRequest(kVnRequestWork, &id, client);
    // The retries are handed to the exchange here, whereas vnreportwork() runs its own loop around
    // single exchanges.
    request.peer = VnApiRequest::kSubSupervisorRetries;
    request.retries = kVnRunAttempts;
    request.useTimeout = false;
    VnMessage reply;
    if (!_vn_exchange(request, reply)) {
        record(
            "ERROR: vnrequestwork(): unable to contact supe... recommending immediate "
            "shutdown to the caller.");
        // Set in each failure branch as well, so that a caller which looks only at the status also
        // ends its loop.
        work.status(VnStatus(VnStatus::kComplete));
        return false;
    }
    if (reply.content() == nullptr) {
        record("ERROR: work request malformed");
        work.status(VnStatus(VnStatus::kComplete));
        return false;
    }
    VnWork* item = _vn_content_as<VnWork>(reply);
    if (item == nullptr) {
        record("ERROR: supe returned incorrect data");
        work.status(VnStatus(VnStatus::kComplete));
        return false;
    }
    // Complete and pending items are orders rather than work, so they go back before the
    // environment is changed or anything is reported.
    if (item->complete()) {
        record("complete notification - job done: ", item->pid());
        work = *item;
        return true;
    }
    if (item->pending()) {
        record("preempt order received - job should exit: ", item->pid());
        work = *item;
        return true;
    }

    // Comes before the preflight checks so that they run with the variables of this item and not
    // of the one before.
    setFrameVariables(*item);
    if (VnAssignment* a = current()) {
        const int result = _vn_run_flight_checks(a->job(), VN_AGENDA_PREFLIGHT);
        if (result != 0) {
            record("ERROR: agenda preflights returned error(", result,
                   "). Skipping the processing of agenda item[", item->pid(), ":", item->name(),
                   "]");
            // The item goes back marked failed before it is reported as taken. The result is still
            // true, because the caller has a record to act on and can report the failure.
            work.name(item->name());
            work.status(VnStatus(VnStatus::kFailed));
            return true;
        }
    }
    // Must precede both reports below: they send this same record and so carry the new number.
    item->seq(nextSeq(item->workid(), item->seq()));

    {
        VnApiRequest claim = runRequest(kVnReportWork, item, client);
        claim.peer = VnApiRequest::kSubSupervisorRetries;
        claim.retries = kVnRunAttempts;
        claim.useTimeout = false;
        VnMessage ignored;
        _vn_exchange(claim, ignored);
    }
    const char* status = statusname(item->status());
    record("got work: ", item->pid(), ":", item->name(), " - ", status);
    err("got work: " + std::to_string(item->pid()) + ":" + item->name().str() + " - " + status +
        "\n");
    // The delay falls after the supervisor has the report but before the worker is informed and
    // the caller starts processing.
    if (item->retry() > 0) {
        record("work[", item->pid(), ":", item->name(), "] auto-retry[", item->retry(), "]");
        if (item->retrydelay() > 0) {
            record("sleeping for retrydelay[", item->retrydelay(), "] seconds");
            pauseFor(item->retrydelay());
        }
    }
    {
        const VnString worker = workerHost(client);
        record("INFO: informing worker[", worker, "]");
        VnApiRequest inform = runRequest(kVnReportWork, item, client);
        inform.peer = VnApiRequest::kWorker;
        inform.host = worker;
        inform.useTimeout = false;
        VnMessage ignored;
        _vn_exchange(inform, ignored);
    }
    // `item` belongs to the reply, which ends with this function, so the caller gets a copy.
    work = *item;
    return true;
}

}  // namespace

// ---- assignment ----

void _vn_init_assign() {
    VnClient client;
    // The ids come from the environment because vnjobid() and vnsubid() need the assignment that
    // is only being fetched here.
    const int jobid = VnProcessEnv::value(VnString("VNJOBID")).integervalue();
    const int subid = VnProcessEnv::value(VnString("VNSUBID")).integervalue();
    out("getting job details for: " + std::to_string(jobid) + "." + std::to_string(subid) + "\n");
    VnJobId id(jobid, subid);
    const VnString worker = workerHost(client);

    bool lastFailed = false;
    // With 5 to 10 seconds after each failed attempt, 1440 attempts amount to two to four hours of
    // pauses before the process gives up.
    for (int attempt = 0; attempt < kVnRunAttempts; ++attempt) {
        const int pause = retryPause();
        VnApiRequest request = runRequest(kVnAssignment, &id, client);
        request.peer = VnApiRequest::kWorker;
        request.host = worker;
        VnMessage reply;
        const bool talked = _vn_exchange(request, reply);
        lastFailed = !talked;
        if (talked && reply.tag() != VnMessage::kErrorReply) {
            // The reply gives its assignment up to the process; any other
            // content leaves the process without one.
            auto* a = _vn_content_as<VnAssignment>(reply);
            if (a) {
                // Makes the reply let go of the record before the unique_ptr takes it; otherwise
                // both would free it.
                reply.release();
                adopt(std::unique_ptr<VnAssignment>(a));
            } else {
                std::lock_guard<std::mutex> lock(state().mutex);
                state().assignment = nullptr;
            }
            return;
        }
        if (talked) {
            record("WARNING: init assign api request attempt[", attempt,
                   "] failed (worker down?); resending.");
            sleepRecorded(pause);
        } else {
            record("WARNING: init assign api request attempt[", attempt, "] failed; resending.");
            // After a rejected conversation the next attempt follows at once; other failures wait
            // first.
            if (!client.rejected()) {
                sleepRecorded(pause);
            }
        }
    }
    // Describes the last attempt only: when the worker did answer, but with an error, this line is
    // not printed.
    if (lastFailed) {
        err("ERROR: unable to contact worker... recommending immediate shutdown.\n");
    }
    // An assignment from an earlier call must not stay current after a failed fetch.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().assignment = nullptr;
}

// The record is not added to `owned`, so the process never frees it. Null drops the current
// assignment but leaves the development flag as it was.
void _vn_set_assign(VnAssignment* assignment) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().assignment = assignment;
    if (assignment) {
        state().dev = assignment->develop() != 0;
    }
}

void _vn_set_job(const VnString& file) {
    out("loading development environment. using file: " + file.str() + "\n");
    // Built completely before the lock is taken, so that other threads see either the old
    // environment or the finished new one.
    std::unique_ptr<VnAssignment> a(new VnAssignment());
    vnrecoverjob(file, a->job(), VN_JOB_FILE_AUTO);
    VnJob& job = a->job();
    // With id 0 for job and instance, vnjobid() and vnsubid() return 0 here without the error line
    // they print when there is no assignment.
    job.id(0);
    job.subjobstatus(VnStatus(VnStatus::kPending));
    a->subjob().pid(0);
    a->subjob().id(0);
    a->subjob().status(VnStatus(VnStatus::kPending));
    for (int i = 0; i < job.agenda().length(); ++i) {
        if (VnWork* w = job.agenda().get(i)) {
            w->status(VnStatus(VnStatus::kPending));
        }
    }
    job.todo(job.agenda().length());
    // Position, assignment and flag change under one lock, so requestDev() cannot pair the new
    // agenda with an old position.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().workpos = 0;
    state().assignment = a.get();
    state().owned.push_back(std::move(a));
    state().dev = true;
}

int vnjobid() {
    if (VnAssignment* a = current()) {
        return a->job().id();
    }
    noAssignment();
    return 0;
}

int vnsubid() {
    if (VnAssignment* a = current()) {
        return a->subjob().id();
    }
    noAssignment();
    return 0;
}

VnJob* vnjobobj() {
    if (VnAssignment* a = current()) {
        return &a->job();
    }
    noAssignment();
    return nullptr;
}

VnSubjob* vnsubjobobj() {
    if (VnAssignment* a = current()) {
        return &a->subjob();
    }
    noAssignment();
    return nullptr;
}

VnAssignment* _vn_assignment() {
    return current();
}

bool _vn_dev_env() {
    return devEnv();
}

// ---- work ----

bool vnrequestwork(VnWork& work) {
    return devEnv() ? requestDev(work) : requestFarm(work);
}

// The postflight checks come before the sending because they can turn a finished item into a
// failed one, and the report has to carry that status. VN_FRAME_STATUS is set earlier still, so
// the checks see the status the item came with. The development environment runs the checks too
// and leaves out only the sending.
bool vnreportwork(VnWork& work) {
    VnProcessEnv::set(VnString("VN_FRAME_STATUS"), VnString(statusname(work.status())));
    VnAssignment* a = current();
    if (work.done() && a) {
        const int result = _vn_run_flight_checks(a->job(), VN_AGENDA_POSTFLIGHT);
        if (result != 0) {
            record("ERROR: agenda postflights returned error(", result, ") for agenda item[",
                   work.pid(), ":", work.name(), "]-- setting its status to \"failed\"");
            work.status(VnStatus(VnStatus::kFailed));
        }
    }
    if (devEnv()) {
        record("dev - reporting status on work: ", work.name(), " - ", statusname(work.status()));
        if (!work.complete()) {
            record("WARNING: work not set to complete.  Is this ok?");
        }
        return true;
    }

    VnClient client;
    // A negative id means that it was not filled in, so the running job's own id is used. An id
    // that the caller set stays.
    if (work.pid() < 0) {
        work.pid(vnjobid());
    }
    if (work.subid() < 0) {
        work.subid(vnsubid());
    }
    // Taken once, outside the loop, so that each resend of this report carries the same number
    // instead of looking like a newer one.
    work.seq(nextSeq(work.workid(), storedSeq(work.workid())));
    record("reporting status on work for: ", work.pid(), ".", work.subid(), " ", work.name(), " - ",
           statusname(work.status()));
    work.host(vnthishostname());

    for (int attempt = 0; attempt < kVnRunAttempts; ++attempt) {
        const int pause = retryPause();
        VnApiRequest request = runRequest(kVnReportWork, &work, client);
        request.peer = VnApiRequest::kSubSupervisor;
        request.useTimeout = false;
        VnMessage reply;
        const bool talked = _vn_exchange(request, reply);
        if (talked && reply.tag() != VnMessage::kErrorReply) {
            VnJob* job = current() ? &current()->job() : nullptr;
            // The pause begins only once the report got through, and it does not change the
            // result. A failed item without the flag returns at once.
            if (work.failed() && job && (job->flags() & kMigrateOnFrameRetry) != 0) {
                record("INFO: work failed, and 'migrate_on_frame_retry' is set-- ",
                       "pausing for up to ", kMigratePause,
                       " seconds without doing any processing for this job instance...");
                pauseFor(kMigratePause);
            }
            return true;
        }
        if (talked) {
            record("WARNING: work report attempt[", attempt,
                   "] failed (supervisor down?); resending.");
            sleepRecorded(pause);
        } else {
            record("WARNING: work report attempt[", attempt, "] failed; resending.");
            // As in the assignment fetch, a rejected conversation is tried again without a pause.
            if (!client.rejected()) {
                sleepRecorded(pause);
            }
        }
    }
    record("ERROR unable to report on work: ", work.pid(), ".", work.subid(), " - ",
           statusname(work.status()));
    return false;
}

bool vnreportjob(VnSubjob& subjob) {
    VnAssignment* a = current();
    if (!a) {
        record("unable to report job...  assignment not available.");
        return false;
    }
    if (devEnv()) {
        record("dev - reporting status on job: ", statusname(subjob.status()));
        return true;
    }
    VnClient client;
    // The ids and the host are set on a copy, so the caller's record keeps its own values.
    VnSubjob report(subjob);
    report.pid(a->job().id());
    report.id(a->subjob().id());
    report.host(a->host());
    const VnString worker = workerHost(client);

    int pause = static_cast<int>(draw() % 5) + 1;
    for (int attempt = 0; attempt < kVnReportJobAttempts; ++attempt) {
        VnApiRequest request = runRequest(kVnReportJob, &report, client);
        request.peer = VnApiRequest::kWorker;
        request.host = worker;
        VnMessage reply;
        // An acknowledgement ends the loop with true and a shutdown order ends the process. Other
        // replies, error replies included, wait and try again just as a failed conversation does.
        if (_vn_exchange(request, reply)) {
            if (reply.tag() == VnMessage::kAcknowledged) {
                record("received confirmation from worker.");
                return true;
            }
            if (reply.tag() == VnMessage::kShutdown) {
                record("received order to shutdown.");
                endProcess(1);
                // Reached only when a replaced ending returned; the built-in one does not come
                // back.
                return false;
            }
            if (reply.tag() == VnMessage::kErrorReply) {
                record("WARNING: worker reports a general problem... will retry again.");
            }
            record("WARNING: sleeping [", pause, "] seconds before retry.");
        }
        pauseFor(pause);
        // Doubles until it reaches 600 or more, then stays. A start of 5 runs through 10, 20, 40,
        // 80, 160 and 320 to 640, and a start of 1 ends at 1024.
        if (pause < 600) {
            pause *= 2;
        }
    }
    record("the worker seems dead...  I'm exiting now. ");
    endProcess(1);
    return false;
}

// The status is enough, because the other overload takes the ids and the host from the assignment.
bool vnreportjob(const VnStatus& status) {
    VnSubjob subjob;
    subjob.status(status);
    return vnreportjob(subjob);
}

// Both ids are ignored: vnjobid() and vnsubid() read them from the assignment.
void _vn_set_jobid(int, int) {}

// ---- debug submission ----

void vn_debug(const VnString& file) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().debugfile = file;
}

VnString _vn_debug_filename() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().debugfile;
}

// Hands out consecutive ids: 0, 1, 2 after the start or a reset, and from 1 again after a debug
// submission. A null job uses up no id.
bool _vn_debug_init_job(VnJob* job) {
    if (!job) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state().mutex);
    job->id(state().debugid++);
    return true;
}

// Neither list is read or changed; the call just restarts the id count and reports success.
bool _vn_debug_submit(VnJobList&, VnJobList&) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().debugid = 1;
    return true;
}

// ---- paths ----

VnPathMap vnworkerpathmap() {
    if (VnAssignment* a = current()) {
        return a->pathmap();
    }
    VnConfig worker;
    vnworkerconfig(VnString("localhost"), worker);
    VnPathMap map;
    map.parse(worker.option(VnString("worker_path_map")));
    return map;
}

VnString vnconvertpath(const VnString& path, VnPathMap& map) {
    // The path is returned as it stands, without a detour through VnPath.
    if (map.is_empty()) {
        return path;
    }
    return VnPath(path).translate(map);
}

VnString vnconvertpath(const VnString& path) {
    if (VnAssignment* a = current()) {
        return vnconvertpath(path, a->pathmap());
    }
    return path;
}

// ---- seams ----

void _vn_running_pause(VnRunPause pause) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().pause = pause;
}

void _vn_running_random(VnRunRandom random) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().random = random;
}

void _vn_running_exit(VnRunExit end) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().end = end;
}

// Assignments in `owned` stay alive, so records handed out earlier remain valid. The replaced
// pause, random source and ending stay in force as well.
void _vn_running_reset() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().assignment = nullptr;
    state().dev = false;
    state().workpos = 0;
    state().seq.clear();
    state().debugid = 0;
    state().debugfile = VnString();
}
