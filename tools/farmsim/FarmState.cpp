/*
 * Simulates a render farm in memory: workers and jobs are drawn from a seed, then a clock of its
 * own moves on and job instances work through their agendas. reset() clears the records and calls
 * generate(); from then on tick() advances running work, settles job states and places pending
 * instances on workers. Jobs, instances and work items refer to each other by id, and a worker's
 * load is read from its resources text. A generated job's agenda stays folded, as a mere count,
 * until agenda() makes the items. Nothing here takes a lock, so calls must not overlap.
 */
#include "farmsim/FarmState.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "core/VnDir.h"
#include "core/VnFile.h"
#include "core/VnMacAddress.h"
#include "core/VnPackage.h"
#include "model/VnCallback.h"
#include "model/VnLog.h"
#include "model/VnStatus.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"

namespace {

// The first name is special: isAdministrator() accepts it and makeJob() leaves it out when it
// draws a job's owner.
const char* const kUsers[] = {"wrangler", "alice", "bruno", "chen", "dana",
                              "emil",     "farah", "gus",   "hana", "ivo"};
const char* const kShows[] = {"orbit", "tidewater", "kestrel", "lantern"};
const char* const kTasks[] = {"lighting", "comp", "fx_sim", "layout", "anim_playblast", "lookdev"};
const char* const kTypes[] = {"maya", "nuke", "houdini", "blender", "cmdrange"};
// Indexed with the draw made over kTasks, so both lists need the same length and order: entry 2
// pairs fx_sim with fx.
const char* const kDepts[] = {"lighting", "comp", "fx", "layout", "anim", "lookdev"};

// Takes the array by reference, so its length is known at compile time and a draw stays in range
// when a list grows; a plain pointer does not compile.
template <typename T, std::size_t N>
constexpr int count(const T (&)[N]) {
    return static_cast<int>(N);
}

// The attribute makes the compiler check the arguments against the format, as it does for printf.
VnString text(const char* format, ...) __attribute__((format(printf, 1, 2)));
VnString text(const char* format, ...) {
    // Longer results are cut to 511 characters and the terminator.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return VnString(buf);
}

// Farm times count seconds from VnTime::kEpoch, so the Unix time is shifted before it is narrowed
// to an int.
int localClock() {
    return static_cast<int>(std::time(nullptr) - VnTime::kEpoch);
}

}  // namespace

FarmState::FarmState(const FarmStateOptions& options) {
    reset(options);
}

// The order matters: the options are copied and clamped first, the seed, clock and first id
// follow, and generate() comes last because it draws on all of them.
void FarmState::reset(const FarmStateOptions& options) {
    options_ = options;
    // A negative rate would make tick() take progress away from running work.
    if (options_.rate < 0) {
        options_.rate = 0;
    }
    // nextWork() draws from a range of workSeconds + 1, which has to stay positive.
    if (options_.workSeconds < 1) {
        options_.workSeconds = 1;
    }
    random_.seed(options_.seed);
    // Limits the frames written for jobs that are generated as already complete; makeJob() stops
    // producing them once this is used up.
    pastFramesLeft_ = 400;
    // Zero means the present, so generated times repeat between runs only with a fixed start time.
    clock_ = options_.startTime != 0 ? options_.startTime : localClock();
    carry_ = 0;
    nextJobId_ = options_.firstJobId > 0 ? options_.firstJobId : 1;
    jobs_.clear();
    jobIndex_.clear();
    hosts_.clear();
    history_.clear();
    logs_.clear();
    logOrder_.clear();
    logBytes_ = 0;
    logDirs_.clear();
    logBaseDirs_.clear();
    workMap_.clear();
    remaining_.clear();
    folded_.clear();
    users_.clear();
    for (const char* u : kUsers) {
        users_.push_back(VnString(u));
    }
    generate();
}

// Only jobs whose id is a multiple of 4 write frames, and only when an output folder is set.
bool FarmState::writesFrames(const VnJob& job) const {
    return options_.outputFolder.length() > 0 && job.id() % 4 == 0;
}

// Records the output path on a work item and then has the frame written or queued. The path is set
// even when no file follows, so a result does not prove that the file exists.
void FarmState::produceFrame(const VnJob& job, VnWork& work, int index) {
    if (!writesFrames(job)) {
        return;
    }
    static const char* const kFormats[] = {"png", "jpg", "tif", "exr"};
    // Ids that get here are multiples of 4, so they are divided first: job 4 gives jpg, 8 tif, 12
    // exr and 16 png. Taking the id modulo 4 directly would give png every time.
    const char* format = kFormats[(job.id() / 4) % 4];
    char frame[16];
    std::snprintf(frame, sizeof frame, "%04d", index + 1);
    // A job's name may be any text: it stays one file name below the job's
    // folder.
    std::string name = job.name().value();
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string path = std::string(options_.outputFolder.value()) + "/" +
                             std::to_string(job.id()) + "/" + name + "." + frame + "." + format;
    work.result(VnString(("(outputPaths=" + path + ")").c_str()));
    // The renderer lost the third frame.
    if (index == 2 || !options_.frameWriter) {
        return;
    }
    // Counted down for frames of live work too, so it can fall below zero; makeJob() therefore
    // tests for more than zero.
    --pastFramesLeft_;
    // While frames are held, the entry keeps what the writer needs, and no file is written within
    // this call.
    if (holdingFrames_) {
        dueFrames_.push_back(DueFrame{path, job.id(), index});
        return;
    }
    options_.frameWriter(path, job.id(), index);
}

std::string FarmState::stamp() const {
    return std::string(VnTime(clock_).ascii().value());
}

// Workers are made before jobs because makeJob() gives the instances of finished jobs a worker
// they ran on.
void FarmState::generate() {
    for (int i = 0; i < options_.workers; ++i) {
        makeHost(i);
    }
    parentId_ = -1;
    childrenLeft_ = 0;
    // The clamp keeps a negative job count from turning into a huge unsigned size.
    jobIndex_.reserve(static_cast<std::size_t>(std::max(0, options_.jobs)));
    // Job i of n is first dated (n - i) * 300 to (n - i) * 300 + 299 seconds back, so these
    // windows do not overlap: of 10 jobs the first lies 3000 to 3299 seconds back, the last 300 to
    // 599. A child is then dated again from its parent.
    for (int i = 0; i < options_.jobs; ++i) {
        VnJob* job = new VnJob();
        job->id(nextJobId_++);
        if (!options_.names.empty()) {
            job->name(VnString(
                options_.names[static_cast<std::size_t>(i) % options_.names.size()].c_str()));
        }
        // Older jobs first: submitted over the last hours.
        job->timesubmit(VnTime(clock_ - (options_.jobs - i) * 300 - pick(300)));
        // Stores the position the job is about to take, so it has to come before the push.
        jobIndex_[job->id()] = jobs_.length();
        jobs_.push(job);
        // About one job in ten submits one to three others as it runs (a
        // simulation feeding its renders): those are its children.
        VnJob* parent = childrenLeft_ > 0 ? findJob(parentId_) : nullptr;
        if (parent != nullptr) {
            // The owner is set before makeJob(), which draws one only for an empty field. Three
            // children are submitted 60, 120 and 180 seconds after the parent, as childrenLeft_
            // goes 3, 2, 1; a single child gets 180.
            job->pid(parent->id());
            job->user(parent->user());
            job->timesubmit(VnTime(parent->timesubmit().value() + 60 * (4 - childrenLeft_)));
            --childrenLeft_;
        }
        makeJob(*job, false);
        if (parent != nullptr) {
            // The parent gets a summary record holding just the id; syncChild() finds it by that
            // id and copies the rest from the real job.
            VnJob* child = new VnJob();
            child->id(job->id());
            parent->children().push(child);
            syncChild(*job);
        } else if (pick(10) == 0) {
            // The next one to three jobs of the loop become this job's children. A child does not
            // make this draw itself, so generated families are one level deep.
            parentId_ = job->id();
            childrenLeft_ = 1 + pick(3);
        }
        // A big farm is mostly its records' texts: each record keeps them in
        // one block of its own from here on (a text changed later takes its
        // own buffer again), not in a buffer per text sized for growth. Done
        // job by job, the next job reuses the buffers given up.
        packTexts(*job);
    }
    // The instances that fit start at once, as on a farm that has been
    // running a while.
    tick(0);
}

// Packs the job and the records nested in it one by one. A folded agenda is empty here and stays
// folded; agenda() packs those items when it makes them.
void FarmState::packTexts(VnJob& job) {
    job.packTexts();
    for (int i = 0; i < job.agenda().length(); ++i) {
        job.agenda().get(i)->packTexts();
    }
    for (int i = 0; i < job.subjobs().length(); ++i) {
        job.subjobs().get(i)->packTexts();
    }
    for (int i = 0; i < job.callbacks().length(); ++i) {
        job.callbacks().get(i)->packTexts();
    }
    for (int i = 0; i < job.children().length(); ++i) {
        job.children().get(i)->packTexts();
    }
}

void FarmState::makeHost(int index) {
    VnHost* h = new VnHost();
    const unsigned address = (127u << 24) | (1u << 8) | static_cast<unsigned>(index + 1);
    if (options_.workersNamedByAddress) {
        // The dotted form of the same value that goes to h->address() below, so name and address
        // agree.
        h->name(
            text("127.%u.%u.%u", (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF));
    } else if (!options_.names.empty()) {
        const std::size_t n = options_.names.size();
        const std::size_t round = static_cast<std::size_t>(index) / n;
        std::string name = options_.names[static_cast<std::size_t>(index) % n];
        // With 3 names, indexes 0 to 2 use them as they are, 3 to 5 add " (2)" and 6 to 8 add "
        // (3)". findHost() goes by name alone and returns the first match, so repeated names would
        // hide workers.
        if (round > 0) {
            name += " (" + std::to_string(round + 1) + ")";
        }
        h->name(VnString(name.c_str()));
    } else {
        h->name(text("render%02d", index + 1));
    }
    h->cluster(VnString("/"));
    h->description(text("farmsim worker %d", index + 1));
    // One worker in twenty is down.
    h->state(VnState(pick(20) == 0 ? VnState::kDown : VnState::kActive));
    const int processors = 4 << pick(3);  // 4, 8 or 16
    const int memory = 16000 << pick(3);
    // freeHost() reads host.processors=used/total out of this text, so the key and the two numbers
    // must keep that form. All processors start free.
    h->resources(text("host.processors=0/%d,host.cores=%d/%d,host.memory=%d/%d", processors,
                      pick(3), processors * 2, 512 * (1 + pick(4)), memory));
    h->properties(
        text("host.os=linux,host.arch=x86_64,host.kernel=6.1,host.vorn_version=%s,"
             "host.processor_speed=%d,host.name=%s",
             options_.workerVersion.c_str(), 2400 + 100 * pick(10), h->name().value()));
    h->groups(VnString(index % 2 ? "linux,gpu" : "linux"));
    h->address(VnAddress(static_cast<int>(address)));
    h->macaddress(
        VnMacAddress(text("02:00:00:00:%02x:%02x", (index + 1) >> 8, (index + 1) & 0xff)));
    h->lastupdate(VnTime(clock_));
    hosts_.push(h);
}

// Completes a job that the caller has already given an id and put in the list. Most fields that
// have content are kept. fresh marks a submitted job: its agenda is made at once and it gets no
// past, while a generated job draws its fate at the end.
void FarmState::makeJob(VnJob& job, bool fresh) {
    // Every draw moves the random sequence on, so adding, dropping or reordering one in this
    // function changes all jobs generated after it for the same seed.
    const char* show = kShows[pick(count(kShows))];
    const int shot = 10 * (1 + pick(40));
    const int task = pick(count(kTasks));
    if (job.name().length() == 0) {
        job.name(text("%s_sh%03d_%s_v%03d", show, shot, kTasks[task], 1 + pick(30)));
    } else if (!fresh) {
        // Named from the given names: the draw its generated name would
        // have taken is made all the same, so the rest is the seed's farm.
        pick(30);
    }
    if (job.user().length() == 0) {
        // Adding 1 to a draw over one fewer user skips users_[0], the administrator; this needs at
        // least two users.
        job.user(users_[static_cast<std::size_t>(1 + pick(static_cast<int>(users_.size()) - 1))]);
    }
    if (job.prototype().length() == 0) {
        job.prototype(VnString(kTypes[pick(count(kTypes))]));
    }
    // A negative priority means none was given; the draw gives 100 to 9000 in steps of 100.
    if (job.priority() < 0) {
        job.priority(100 + 100 * pick(90));
    }
    if (job.label().length() == 0) {
        job.label(text("job%d", job.id()));
    }
    if (job.cluster().length() == 0) {
        job.cluster(text("/%s", show));
    }
    if (job.reservations().length() == 0) {
        job.reservations(VnString("host.processors=1"));
    }
    if (job.requirements().length() == 0) {
        job.requirements(VnString("host.os=linux"));
    }
    job.domain(VnString("farmsim"));
    // A submitted job keeps the production fields its submitter gave.
    if (!fresh || job.account().length() == 0) {
        // Generated jobs always take the drawn show here, and a submitted one only if the field is
        // empty.
        job.account(VnString(show));
    }
    if (!fresh || job.prod_show().length() == 0) {
        job.prod_show(VnString(show));
    }
    if (!fresh || job.prod_shot().length() == 0) {
        job.prod_shot(text("sh%03d", shot));
    }
    if (!fresh || job.prod_dept().length() == 0) {
        job.prod_dept(VnString(kDepts[task]));
    }
    job.kind(VnString("render"));
    job.lastupdate(VnTime(clock_));

    int instances = options_.instances;
    // Instances that came with the job decide first, then cpus above 1, then the farm's option.
    // With the option at 4, a job with cpus 2 gets 2 instances and one with cpus 1 gets 4.
    if (job.subjobs().length() > 0) {
        instances = job.subjobs().length();
    } else if (job.cpus() > 1) {
        instances = job.cpus();
    }
    if (instances < 1) {
        instances = 1;
    }
    job.cpus(instances);
    if (job.agenda().length() == 0 && options_.workItems > 0) {
        const int count = options_.workItems;
        // A generated job's work items are made when something first asks
        // for them; a submitted job's at once.
        if (fresh) {
            fillAgenda(job, count, clock_);
        } else {
            // Status 0 means the items have not run, so agenda() leaves them pending. The clock is
            // kept with the count so that items made later still carry the time the job was
            // generated.
            folded_[job.id()] = FoldedAgenda{count, clock_, 0, 0};
        }
        job.range(count > 1 ? text("1-%d", count) : VnString("1"));
    }
    // Submitted work items come without a status or a number (vn.genframes,
    // the submission forms): they wait to be done and are numbered by their
    // place in the agenda, as on the farm (unnumbered, every frame showed
    // "-1" for its order and actions on one of them could not name it).
    for (int i = 0; fresh && i < job.agenda().length(); ++i) {
        VnWork* w = job.agenda().get(i);
        if (!w) {
            continue;
        }
        if (w->status().none()) {
            w->status(VnStatus(VnStatus::kPending));
        }
        if (w->id() < 0) {
            w->id(i);
            w->pid(job.id());
        }
    }
    if (job.subjobs().length() == 0) {
        fillInstances(job, instances);
    }
    // Counts a folded agenda too; the length of job.agenda() alone would be 0 for a generated job.
    job.todo(workCount(job));
    if (job.data().length() == 0 && !fresh) {
        makePackage(job, show, shot, kTasks[task]);
    }
    if (job.callbacks().length() == 0) {
        VnCallback* cb = new VnCallback();
        cb->id(0);
        cb->pid(job.id());
        cb->triggers(VnString("complete-job-self"));
        cb->languagestring(VnString("mail"));
        cb->code(text("%s@farmsim.test", job.user().value()));
        cb->user(job.user());
        job.callbacks().push(cb);
    }
    // A job submitted with its instances blocked (its job type starts it
    // blocked, or it waits for other jobs of its graph) is held until a user
    // unblocks it or the jobs it depends on are complete.
    // A job submitted blocked (a delayed start waits for its callback) is
    // held the same way.
    const bool held = fresh && (job.subjobstatus().blocked() || job.status().blocked());
    // Only the job's own status is set here. releaseDependents() later wants both this and the
    // instances' status blocked before it lets the job go.
    job.status(VnStatus(held ? VnStatus::kBlocked : VnStatus::kPending));
    addHistory(job.id(), -1, VnString(), VnString("submitted (by user)"));
    if (held) {
        addHistory(job.id(), -1, VnString(), VnString("blocked (waiting for its dependency)"));
    }

    if (fresh) {
        return;
    }
    // A generated farm has a past: some jobs are done already, some failed,
    // were killed or wait for others.
    const int fate = pick(100);
    auto finishAll = [&](int code) {
        const auto folded = folded_.find(job.id());
        const bool frames = code == VnStatus::kComplete && pastFramesLeft_ > 0 && writesFrames(job);
        // The outcome can stay in the folded entry, since agenda() applies finishWork() with the
        // same values later. Only a job that still has frames to write must be unfolded now,
        // because produceFrame() needs its items.
        if (folded != folded_.end() && !frames) {
            folded->second.status = code;
            folded->second.submitted = job.timesubmit().value();
        } else {
            VnWorkList& work = agenda(job);
            for (int i = 0; i < work.length(); ++i) {
                VnWork* w = work.get(i);
                finishWork(*w, i, job.timesubmit().value(), code);
                // Tested again for each item because the allowance can run out in the middle of a
                // job.
                if (code == VnStatus::kComplete && pastFramesLeft_ > 0) {
                    produceFrame(job, *w, i);
                }
            }
        }
        for (int i = 0; i < job.subjobs().length(); ++i) {
            VnSubjob* s = job.subjobs().get(i);
            s->status(VnStatus(code));
            s->timestart(job.timesubmit());
            s->timecomplete(VnTime(job.timesubmit().value() + options_.workSeconds));
            // It ran somewhere.
            if (const VnHost* h = hosts_.get(pick(hosts_.length()))) {
                s->host(h->name());
                s->address(h->address());
                s->macaddress(h->macaddress());
            }
            writeStats(job, *s);
        }
        job.timestart(job.timesubmit());
        job.timecomplete(VnTime(job.timesubmit().value() + options_.workSeconds * 2));
        job.status(VnStatus(code));
    };
    // Of 100 draws, 0 to 19 are complete, 20 to 26 failed, 27 to 30 killed and 31 to 35 blocked;
    // the other 64 stay pending for tick() to start.
    if (fate < 20) {
        finishAll(VnStatus::kComplete);
        addHistory(job.id(), -1, VnString(), VnString("complete (all work done)"));
    } else if (fate < 27) {
        finishAll(VnStatus::kFailed);
        appendLog(job.id(), 0, kStderr,
                  "ERROR: render failed: missing texture /show/tex/missing.tx\n");
        addHistory(job.id(), -1, VnString(), VnString("failed (work failed)"));
    } else if (fate < 31) {
        finishAll(VnStatus::kKilled);
        addHistory(job.id(), -1, VnString(), VnString("killed (by user)"));
    } else if (fate < 36) {
        job.status(VnStatus(VnStatus::kBlocked));
        addHistory(job.id(), -1, VnString(), VnString("blocked (by user)"));
    }
    // Fills the tallies; a status set by the fate above is left alone by refreshStatus(). A
    // generated child is not in its parent's list yet, which is why generate() calls syncChild()
    // itself afterwards.
    refreshJob(job);
}

// Returns the one tree kept for a given form, built with empty values on first use. The order of
// the set() and push() calls fixes the positions that makePackage() fills by number, so both
// functions must change together.
VnPackage& FarmState::packageShape(bool cmdline, bool camera, int layers) {
    // Bit 0 is cmdline, bit 1 is camera and the layer count starts at bit 2, so different forms
    // get different keys: a camera and 3 layers give 2 | 12 = 14.
    const int key = (cmdline ? 1 : 0) | (camera ? 2 : 0) | (layers << 2);
    std::unique_ptr<VnPackage>& shape = packageShapes_[key];
    if (!shape) {
        shape.reset(new VnPackage());
        shape->set(VnString(cmdline ? "cmdline" : "scenefile"), VnString());
        shape->set(VnString("range"), VnString());
        if (camera) {
            shape->set(VnString("camera"), VnString());
        }
        auto* outputs = new VnPackage();
        for (int i = 0; i < layers; ++i) {
            outputs->push(VnString());
        }
        shape->set(VnString("outputs"), outputs);
        auto* resolution = new VnPackage();
        resolution->set(VnString("width"), VnString());
        resolution->set(VnString("height"), VnString());
        shape->set(VnString("resolution"), resolution);
    }
    return *shape;
}

void FarmState::makePackage(VnJob& job, const char* show, int shot, const char* task) {
    static const char* const kLayers[] = {"beauty", "shadow", "crypto"};
    const std::string type = job.prototype().value();
    const char* ext = type == "maya"      ? "ma"
                      : type == "nuke"    ? "nk"
                      : type == "houdini" ? "hip"
                      : type == "blender" ? "blend"
                                          : "sh";
    const bool cmdline = type == "cmdrange";
    const bool camera = type == "maya" || type == "blender";
    // The && makes this draw for camera types only, so the job type also affects the draws that
    // follow.
    const char* cameraName = camera && pick(2) ? "renderCam" : "shotCam";
    // One to three layers; three is the length of kLayers, which is indexed by this below.
    const int layers = 1 + pick(3);
    char shotName[16];
    std::snprintf(shotName, sizeof shotName, "sh%03d", shot);
    const std::string dir = std::string("/show/") + show + "/shots/" + shotName + "/" + task;
    const std::string name = job.name().value();

    // The trees of one shape differ only in their values: one tree a shape,
    // filled in place, spares building a tree for every job.
    VnPackage& package = packageShape(cmdline, camera, layers);
    // Walks the positions laid down by packageShape(): the command or scene, the range, the camera
    // if there is one, the outputs and the resolution. The outputs are therefore at 3 with a
    // camera and at 2 without.
    int at = 0;
    package.get(at++)->value(VnString((cmdline ? dir + "/bin/run_" + task + ".sh -f QB_FRAME_NUMBER"
                                               : dir + "/" + name + "." + ext)
                                          .c_str()));
    package.get(at++)->value(job.range());
    if (camera) {
        package.get(at++)->value(VnString(cameraName));
    }
    VnPackage* outputs = package.get(at++);
    for (int i = 0; i < layers; ++i) {
        outputs->get(i)->value(
            VnString((dir + "/render/" + kLayers[i] + "/" + name + ".####.exr").c_str()));
    }
    VnPackage* resolution = package.get(at);
    const bool uhd = pick(3) == 0;
    resolution->get(0)->value(VnString(uhd ? "4096" : "1920"));
    resolution->get(1)->value(VnString(uhd ? "2160" : "1080"));
    // The same tree is overwritten for the next job of this shape, so nothing may rely on it
    // keeping these values after this call.
    job.package(package);
}

// Copies a job's current values into the summary its parent holds. It does nothing for a job
// without a parent, one that names itself, one whose parent is gone or one whose summary has not
// been added yet.
void FarmState::syncChild(const VnJob& job) {
    if (job.pid() <= 0 || job.pid() == job.id()) {
        return;
    }
    VnJob* parent = findJob(job.pid());
    if (parent == nullptr) {
        return;
    }
    VnJobList& children = parent->children();
    VnJob* summary = nullptr;
    for (int i = 0; i < children.length() && summary == nullptr; ++i) {
        VnJob* c = children.get(i);
        if (c != nullptr && c->id() == job.id()) {
            summary = c;
        }
    }
    if (summary == nullptr) {
        return;
    }
    summary->id(job.id());
    summary->pid(job.pid());
    summary->name(job.name());
    summary->user(job.user());
    summary->label(job.label());
    summary->priority(job.priority());
    summary->status(job.status());
    summary->cpus(job.cpus());
    summary->todo(job.todo());
    summary->prototype(job.prototype());
    summary->timesubmit(job.timesubmit());
    summary->lastupdate(job.lastupdate());
}

// Ids count from 0 and names from 1, so the first item has id 0 and name 1. A subid of -1 means
// that no instance has taken the item.
void FarmState::fillAgenda(VnJob& job, int count, int made) {
    for (int i = 0; i < count; ++i) {
        VnWork* w = new VnWork();
        w->id(i);
        w->pid(job.id());
        w->name(VnString(i + 1));
        w->status(VnStatus(VnStatus::kPending));
        w->subid(-1);
        w->lastupdate(VnTime(made));
        job.agenda().push(w);
    }
}

// Items start 30 seconds apart: with workSeconds 60, index 3 of a job submitted at 1000 runs from
// 1090 to 1150. makeJob() and agenda() share this, so an item gets the same times whenever it is
// made.
void FarmState::finishWork(VnWork& work, int index, int submitted, int code) const {
    work.status(VnStatus(code));
    work.timestart(VnTime(submitted + 30 * index));
    work.timecomplete(VnTime(submitted + 30 * index + options_.workSeconds));
}

// Looks at a folded agenda without unfolding it; null means there is none. The pointer is dead
// once agenda() or removeJob() erases the entry.
const FarmState::FoldedAgenda* FarmState::foldedOf(const VnJob& job) const {
    if (folded_.empty()) {
        return nullptr;
    }
    const auto found = folded_.find(job.id());
    return found != folded_.end() ? &found->second : nullptr;
}

// The way to reach a job's work items. The first call for a folded job makes them and drops the
// entry, later calls just return the list; reading job.agenda() directly shows a folded job as
// empty.
VnWorkList& FarmState::agenda(VnJob& job) {
    const auto found = folded_.find(job.id());
    if (found != folded_.end()) {
        // Copied because the erase on the next line destroys the entry, whose values are still
        // needed below.
        const FoldedAgenda folded = found->second;
        folded_.erase(found);
        // As the generator left them: made, and for a job of the past, run.
        // (A folded job's own agenda is empty.)
        fillAgenda(job, folded.count, folded.made);
        for (int i = 0; i < job.agenda().length(); ++i) {
            VnWork* w = job.agenda().get(i);
            if (folded.status != 0) {
                finishWork(*w, i, folded.submitted, folded.status);
            }
            w->packTexts();
        }
    }
    return job.agenda();
}

// Holds in both forms: a folded job has an empty agenda, and an unfolded one has no folded entry.
int FarmState::workCount(const VnJob& job) const {
    const FoldedAgenda* folded = foldedOf(job);
    return job.agenda().length() + (folded ? folded->count : 0);
}

// Answers for a folded job from its entry, as its items all share one status, so tick() can ask
// about every queued job without making items.
bool FarmState::hasPendingWork(const VnJob& job) const {
    if (const FoldedAgenda* folded = foldedOf(job)) {
        if (folded->count > 0 && folded->status == 0) {
            return true;
        }
    }
    for (int i = 0; i < job.agenda().length(); ++i) {
        if (job.agenda().get(i)->status().pending()) {
            return true;
        }
    }
    return false;
}

void FarmState::fillInstances(VnJob& job, int count) {
    for (int i = 0; i < count; ++i) {
        VnSubjob* s = new VnSubjob();
        s->id(i);
        s->pid(job.id());
        s->status(VnStatus(VnStatus::kPending));
        s->lastupdate(VnTime(clock_));
        job.subjobs().push(s);
    }
}

// Finds a job through an index from id to list position. The index is only a hint: a hit is
// checked against the job itself, and a stale index is rebuilt in one pass.
VnJob* FarmState::findJob(int id) {
    auto it = jobIndex_.find(id);
    if (it != jobIndex_.end()) {
        VnJob* j = jobs_.get(it->second);
        // A mismatch means that positions have moved, so control falls through to the rebuild
        // instead of returning the wrong job.
        if (j && j->id() == id) {
            return j;
        }
    } else if (jobIndex_.size() == static_cast<std::size_t>(jobs_.length())) {
        return nullptr;  // every job is indexed: there is no such job
    }
    // Not indexed, or the list changed under the index: one pass to rebuild.
    jobIndex_.clear();
    VnJob* found = nullptr;
    for (int i = 0; i < jobs_.length(); ++i) {
        VnJob* j = jobs_.get(i);
        if (j) {
            // emplace() keeps the first position if an id occurs twice, matching the job returned
            // below.
            jobIndex_.emplace(j->id(), i);
            if (j->id() == id && !found) {
                found = j;
            }
        }
    }
    return found;
}

// Puts the job in the farm's list, from which removeJob() later deletes it, so it must come from
// new and the caller must not free it. Any id or submission time it carried is replaced.
int FarmState::addJob(VnJob* job) {
    job->id(nextJobId_++);
    job->timesubmit(VnTime(clock_));
    jobIndex_[job->id()] = jobs_.length();
    jobs_.push(job);
    makeJob(*job, true);
    // A job submitted from inside a running job of the farm is its child.
    VnJob* parent = job->pid() > 0 && job->pid() != job->id() ? findJob(job->pid()) : nullptr;
    if (parent != nullptr) {
        // Added after makeJob() has filled the job in, so that the summary starts with its final
        // fields and status.
        VnJob* child = new VnJob();
        child->id(job->id());
        parent->children().push(child);
        syncChild(*job);
    }
    return job->id();
}

// Deletes a job and what is filed under its id: folded agenda, logs in memory, remaining times and
// work map. Its history entries stay.
bool FarmState::removeJob(int id) {
    for (int i = 0; i < jobs_.length(); ++i) {
        VnJob* j = jobs_.get(i);
        if (j && j->id() == id) {
            // Running instances give their workers back first.
            for (int k = 0; k < j->subjobs().length(); ++k) {
                VnSubjob* s = j->subjobs().get(k);
                if (s->status().running()) {
                    // Has to happen while the job still exists, because the instance names the
                    // worker whose slot is given back.
                    finishInstance(*j, *s);
                }
            }
            delete jobs_.remove(i);
            folded_.erase(id);
            jobIndex_.clear();  // positions behind it moved
            for (auto it = logs_.begin(); it != logs_.end();) {
                if (std::get<0>(it->first) == id) {
                    // logBytes_ must stay the sum of all texts in logs_, since appendLog() decides
                    // by it what to drop.
                    logBytes_ -= it->second.size();
                    it = logs_.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto it = remaining_.begin(); it != remaining_.end();) {
                it = it->first.first == id ? remaining_.erase(it) : std::next(it);
            }
            for (auto it = workMap_.begin(); it != workMap_.end();) {
                it = it->first.first == id ? workMap_.erase(it) : std::next(it);
            }
            return true;
        }
    }
    return false;
}

VnSubjob* FarmState::findSubjob(int job, int sub) {
    VnJob* j = findJob(job);
    if (!j) {
        return nullptr;
    }
    for (int i = 0; i < j->subjobs().length(); ++i) {
        VnSubjob* s = j->subjobs().get(i);
        if (s && s->id() == sub) {
            return s;
        }
    }
    return nullptr;
}

// Finds an item by name, not by id: in a generated job, name 1 is the item with id 0. The search
// unfolds a folded agenda.
VnWork* FarmState::findWork(int job, const VnString& name) {
    VnJob* j = findJob(job);
    if (!j) {
        return nullptr;
    }
    VnWorkList& work = agenda(*j);
    for (int i = 0; i < work.length(); ++i) {
        VnWork* w = work.get(i);
        if (w && w->name() == name) {
            return w;
        }
    }
    return nullptr;
}

// With an empty user list only root counts.
bool FarmState::isAdministrator(const VnString& user) const {
    return user == VnString("root") || (!users_.empty() && user == users_.front());
}

VnHost* FarmState::findHost(const VnString& name) {
    for (int i = 0; i < hosts_.length(); ++i) {
        VnHost* h = hosts_.get(i);
        if (h && h->name() == name) {
            return h;
        }
    }
    return nullptr;
}

// Records an event for a job, an instance or a work item. A sub of -1 stands for the job as a
// whole, and workname is empty unless the event is about a work item.
void FarmState::addHistory(int job, int sub, const VnString& workname, const VnString& comment) {
    VnHistory* h = new VnHistory();
    h->jobid(job);
    h->subid(sub);
    h->stamp(VnTime(clock_));
    h->comment(comment);
    h->workid(workname);
    // History only grows: one block for its texts.
    h->packTexts();
    history_.push(h);
    // May delete the oldest entries, so pointers into history_ must not be kept across a call to
    // addHistory().
    boundHistory();
    if (options_.logFolder.length() > 0) {
        // The farm's history line, stamped with the farm clock.
        const char* kind = workname.length() > 0 ? "work" : sub >= 0 ? "subjob" : "job";
        // The work name wins over the instance: name 7 with sub 2 is logged as work 7, sub 2 alone
        // as subjob 2, and sub -1 as job -1.
        const VnString field = workname.length() > 0 ? workname
                               : sub >= 0            ? VnString(sub)
                                                     : VnString("-1");
        std::string line = "[" + stamp() + "]\t" + std::to_string(clock_) + "\t" + kind + "\t" +
                           std::to_string(job) + "\t" + field.value() + "\t" + comment.value() +
                           "\n";
        buildLogDir(job);
        writeFile(VnLog::joblogfile(options_.logFolder, job, VnLog::kHistory), line, true);
    }
}

void FarmState::boundHistory() {
    // At least 1, so the entry just added survives the trimming.
    const int limit = std::max(1, options_.historyLimit);
    // A quarter over the limit before the oldest go, all in one pass: the
    // list moves its entries once per quarter, not at every entry.
    if (history_.length() <= limit + limit / 4) {
        return;
    }
    // With a limit of 1000 nothing happens up to 1250 entries; the 1251st makes this 251 and
    // leaves the newest 1000.
    const int drop = history_.length() - limit;
    std::vector<VnHistory*> kept;
    kept.reserve(static_cast<std::size_t>(limit));
    for (int i = 0; i < history_.length(); ++i) {
        if (i < drop) {
            delete history_.get(i);
        } else {
            kept.push_back(history_.get(i));
        }
    }
    // The kept entries are alive and go back in below, so the list has to be emptied without
    // deleting them.
    history_.forget();
    for (VnHistory* entry : kept) {
        history_.push(entry);
    }
}

// Returns a whole log from its file if there is a log folder, otherwise the part still held in
// memory; a log that is unknown or was dropped there gives an empty string.
std::string FarmState::log(int job, int sub, int logtype) const {
    if (options_.logFolder.length() > 0) {
        // The file holds the whole log; the farm keeps no second copy.
        const VnString text =
            VnFile::load(VnLog::joblogfile(options_.logFolder, job, sub, logtype));
        // The length is passed along so that a zero byte in the log does not cut the text short.
        return std::string(text.value(), static_cast<size_t>(text.length()));
    }
    auto it = logs_.find(std::make_tuple(job, sub, logtype));
    return it == logs_.end() ? std::string() : it->second;
}

void FarmState::clearLog(int job, int sub, int logtype) {
    if (options_.logFolder.length() > 0) {
        buildLogDir(job);
        writeFile(VnLog::joblogfile(options_.logFolder, job, sub, logtype), std::string(), false);
        return;
    }
    const auto found = logs_.find(std::make_tuple(job, sub, logtype));
    if (found != logs_.end()) {
        logBytes_ -= found->second.size();
        // The emptied log stays in the map, so its key in logOrder_ remains valid and the next
        // append does not add a second one.
        found->second.clear();
    }
}

// Adds text to a log, on disk or in memory. In memory two limits apply: one to each log, which
// loses its own oldest lines, and one to all logs together, which drops whole logs.
void FarmState::appendLog(int job, int sub, int logtype, const std::string& text) {
    if (options_.logFolder.length() > 0) {
        buildLogDir(job);
        writeFile(VnLog::joblogfile(options_.logFolder, job, sub, logtype), text, true);
        return;
    }
    const auto key = std::make_tuple(job, sub, logtype);
    auto found = logs_.find(key);
    if (found == logs_.end()) {
        found = logs_.emplace(key, std::string()).first;
        // Keys are in order of creation; a later append does not move a log to the back.
        logOrder_.push_back(key);
    }
    std::string& log = found->second;
    // Taken off at the old size and added again after the cut, so the total is right however much
    // is removed.
    logBytes_ -= log.size();
    log += text;
    // Twice the limit before the oldest lines go, cut at a line's start:
    // each log moves its text once per limit's worth of lines.
    const std::size_t limit = static_cast<std::size_t>(std::max(1024, options_.logLimitBytes));
    // With a limit of 1024, a log of 2049 bytes is cut to less than its last 1024, starting after
    // the first line break found there. Without a line break exactly the last 1024 bytes stay.
    if (log.size() > 2 * limit) {
        const std::size_t lineStart = log.find('\n', log.size() - limit);
        log.erase(0, lineStart == std::string::npos ? log.size() - limit : lineStart + 1);
    }
    logBytes_ += log.size();
    // Every log together: the oldest logs go first (a busy farm's work
    // writes about 15 MB of lines a minute), never the one just written.
    const std::size_t total =
        static_cast<std::size_t>(std::max<std::int64_t>(2 * limit, options_.logTotalBytes));
    // The total allows at least 2 * limit, the most a single log can hold after the cut above, so
    // the log just written fits by itself. If its key comes up at the front it moves to the back,
    // and the next oldest goes instead.
    while (logBytes_ > total && logOrder_.size() > 1) {
        const auto oldest = logOrder_.front();
        logOrder_.pop_front();
        if (oldest == key) {
            logOrder_.push_back(key);
            continue;
        }
        const auto gone = logs_.find(oldest);
        // removeJob() leaves its keys in logOrder_, so the log may be gone already.
        if (gone != logs_.end()) {
            logBytes_ -= gone->second.size();
            logs_.erase(gone);
        }
    }
}

// Makes a job's log folder the first time something is written for it; callers do this before each
// write. The two sets remember what was made, until reset() clears them.
void FarmState::buildLogDir(int job) {
    // Once per job, and each shared parent once: a big farm's tick writes
    // thousands of lines a second, and making a folder with its parents
    // looks at each of them on the disk.
    if (!logDirs_.insert(job).second) {
        return;
    }
    const VnString base = VnLog::joblogbasedir(options_.logFolder, job);
    if (logBaseDirs_.insert(base.str()).second) {
        VnDir::make(base, 0777);
    }
    const VnString folder = VnLog::joblogdir(options_.logFolder, job);
    // The parent was made above, so one plain mkdir is normally enough; a folder that is already
    // there counts as success.
    if (::mkdir(folder.value(), 0777) != 0 && errno != EEXIST) {
        VnDir::make(folder, 0777);  // the parent went away meanwhile
    }
}

// Returns the instance that last took the item, or -1 if none did. Entries stay after the work is
// done, so finished frames can still be traced to their instance.
int FarmState::instanceOfWork(int job, const VnString& workname) const {
    auto it = workMap_.find(std::make_pair(job, std::string(workname.value())));
    return it == workMap_.end() ? -1 : it->second;
}

std::string FarmState::stats(const VnJob& job, const VnSubjob& sub) const {
    // Only what the last change of the instance fixed: the text is the
    // file's, which is written at each change, not at each tick.
    const int end = sub.timecomplete().value();
    // The walltime is 0 unless the end lies after a start above 0: 1000 to 1060 gives 60, while an
    // instance started again, whose last end is not after its new start, gives 0.
    const int start = sub.timestart().value();
    return "instance=" + std::to_string(job.id()) + "." + std::to_string(sub.id()) +
           "\nhost=" + sub.host().value() + "\nstatus=" + sub.status().value().value() +
           "\ntimestart=" + std::to_string(start) +
           "\ntimecomplete=" + std::to_string(sub.timecomplete().value()) +
           "\nwalltime=" + std::to_string(start > 0 && end > start ? end - start : 0) +
           "\ncputime=" + std::to_string(sub.timecumulative()) + "\n";
}

// Replaces the file at each call, so it shows the instance's latest state. Without a log folder no
// statistics are kept.
void FarmState::writeStats(const VnJob& job, const VnSubjob& sub) {
    if (options_.logFolder.length() == 0) {
        return;
    }
    buildLogDir(job.id());
    writeFile(VnLog::joblogfile(options_.logFolder, job.id(), sub.id(), kStats), stats(job, sub),
              false);
}

void FarmState::writeFile(const VnString& path, const std::string& text, bool append) {
    const VnString t(text.data(), static_cast<int>(text.size()));
    if (append) {
        VnFile::append(path, t);
    } else {
        VnFile::save(path, t);
    }
}

// Returns null when no active worker has a free processor, which tick() takes as the sign that the
// farm is full.
VnHost* FarmState::freeHost(const VnJob& job) {
    (void)job;
    // The least loaded active worker with a free processor.
    VnHost* best = nullptr;
    int bestFree = 0;
    for (int i = 0; i < hosts_.length(); ++i) {
        VnHost* h = hosts_.get(i);
        if (!h || !h->state().active()) {
            continue;
        }
        int used = 0;
        int total = 0;
        const char* p = std::strstr(h->resources().value(), "host.processors=");
        // A worker whose text lacks the key or the two numbers is passed over.
        if (p && std::sscanf(p, "host.processors=%d/%d", &used, &total) == 2) {
            const int free = total - used;
            // Compares free processors, not shares: 2/8 with 6 free beats 0/4 with 4. As bestFree
            // starts at 0 a full worker is not chosen, and on a tie the earlier one stays.
            if (free > bestFree) {
                best = h;
                bestFree = free;
            }
        }
    }
    return best;
}

// Puts a pending instance on a worker and gives it its first work item. The accept() call here is
// matched by the release() in releaseSlot(), so each start needs exactly one of those at its end.
void FarmState::startInstance(VnJob& job, VnSubjob& sub, VnHost& host) {
    sub.status(VnStatus(VnStatus::kRunning));
    sub.host(host.name());
    sub.address(host.address());
    sub.macaddress(host.macaddress());
    sub.timestart(VnTime(clock_));
    sub.lastupdate(VnTime(clock_));
    sub.allocations(VnString("host.processors=1"));
    host.accept(job);
    // The worker's own copy, made after the fields above are set. It does not follow later changes
    // of the instance; releaseSlot() finds it by job and instance id and deletes it.
    host.subjobs().push(new VnSubjob(sub));
    // Only the first start counts, so a job keeps its start time when instances are started again.
    if (!job.timestart().value()) {
        job.timestart(VnTime(clock_));
    }
    addHistory(job.id(), sub.id(), VnString(), text("running (on %s)", host.name().value()));
    writeStats(job, sub);
    appendLog(job.id(), sub.id(), kStdout,
              stamp() + "  instance " + std::to_string(job.id()) + "." + std::to_string(sub.id()) +
                  " started on " + host.name().value() + "\n");
    // Without a pending item the instance ends at once and gives the worker back.
    if (!nextWork(job, sub)) {
        finishInstance(job, sub);
    }
}

// Gives back the processor an instance holds and removes the worker's copy of it. If the worker is
// no longer in the list, there is nothing to give back.
void FarmState::releaseSlot(const VnJob& job, const VnSubjob& sub) {
    VnHost* host = findHost(sub.host());
    if (host == nullptr) {
        return;
    }
    host->release(job, sub);
    for (int i = 0; i < host->subjobs().length(); ++i) {
        const VnSubjob* s = host->subjobs().get(i);
        // Instance ids start at 0 in every job, so the job id has to match as well.
        if (s && s->pid() == sub.pid() && s->id() == sub.id()) {
            delete host->subjobs().remove(i);
            break;
        }
    }
    host->lastupdate(VnTime(clock_));
}

// Ends an instance that found no more work. It must be holding a worker, since the slot is
// released and the run's time added without a check. Times add up, so an instance that ran twice
// shows the sum of both runs.
void FarmState::finishInstance(VnJob& job, VnSubjob& sub) {
    releaseSlot(job, sub);
    sub.status(VnStatus(VnStatus::kComplete));
    sub.timecomplete(VnTime(clock_));
    sub.timecumulative(sub.timecumulative() + (clock_ - sub.timestart().value()));
    sub.lastupdate(VnTime(clock_));
    addHistory(job.id(), sub.id(), VnString(), VnString("complete (no more work)"));
    writeStats(job, sub);
}

// Takes an instance off its worker: status is for the instance, workStatus for the item it was on.
// The job's own status is not settled here, so callers follow up with refreshJob(), as
// stopInstancesOn() does.
void FarmState::stopInstance(VnJob& job, VnSubjob& sub, int status, int workStatus) {
    // Read before the status is overwritten below. An instance that holds no worker only changes
    // its status, with nothing to release or add up.
    const bool holding = sub.status().running() || sub.status().suspended();
    if (holding) {
        releaseSlot(job, sub);
        VnWorkList& work = agenda(job);
        for (int i = 0; i < work.length(); ++i) {
            VnWork* w = work.get(i);
            if (w && w->subid() == sub.id() && (w->status().running() || w->status().suspended())) {
                w->status(VnStatus(workStatus));
                w->lastupdate(VnTime(clock_));
                // The time left is dropped, not saved: if the item runs again, nextWork() draws a
                // new duration.
                remaining_.erase(std::make_pair(job.id(), i));
            }
        }
        sub.timecumulative(sub.timecumulative() + (clock_ - sub.timestart().value()));
    }
    sub.status(VnStatus(status));
    sub.lastupdate(VnTime(clock_));
    if (holding) {
        writeStats(job, sub);
    }
}

// Puts the instances of one worker, and the items they were on, back to pending, so that a later
// tick can start them elsewhere. Returns how many there were.
int FarmState::stopInstancesOn(const VnString& hostName) {
    int stopped = 0;
    for (int j = 0; j < jobs_.length(); ++j) {
        VnJob* job = jobs_.get(j);
        for (int k = 0; job && k < job->subjobs().length(); ++k) {
            VnSubjob* sub = job->subjobs().get(k);
            if (sub && (sub->status().running() || sub->status().suspended()) &&
                sub->host() == hostName) {
                stopInstance(*job, *sub, VnStatus::kPending, VnStatus::kPending);
                addHistory(job->id(), sub->id(), VnString(),
                           text("pending (worker %s went away)", hostName.value()));
                ++stopped;
            }
        }
        if (job && stopped > 0) {
            refreshJob(*job);
        }
    }
    return stopped;
}

// Gives the instance the first pending item in agenda order. On false the instance is unchanged
// and still running, so the caller has to end it with finishInstance().
bool FarmState::nextWork(VnJob& job, VnSubjob& sub) {
    appendLog(job.id(), sub.id(), kStdout,
              stamp() + "  requesting work for: " + std::to_string(job.id()) + "." +
                  std::to_string(sub.id()) + "\n");
    VnWorkList& work = agenda(job);
    for (int i = 0; i < work.length(); ++i) {
        VnWork* w = work.get(i);
        if (!w || !w->status().pending()) {
            continue;
        }
        w->status(VnStatus(VnStatus::kRunning));
        w->subid(sub.id());
        w->host(sub.host());
        w->address(sub.address());
        w->macaddress(sub.macaddress());
        w->timestart(VnTime(clock_));
        w->lastupdate(VnTime(clock_));
        // Between half and one and a half times workSeconds: 60 gives 30 to 90. For workSeconds 1
        // the draw can be 0, which the next line raises to 1.
        const int seconds = options_.workSeconds / 2 + pick(options_.workSeconds + 1);
        remaining_[std::make_pair(job.id(), i)] = seconds > 0 ? seconds : 1;
        const std::string name = w->name().value();
        // Keyed by name, unlike remaining_, which goes by position in the agenda. A later run of
        // the same item overwrites the entry.
        workMap_[std::make_pair(job.id(), name)] = sub.id();
        if (options_.logFolder.length() > 0) {
            buildLogDir(job.id());
            VnLog::writemap(options_.logFolder, job.id(), sub.id(), 0, w->name());
        }
        appendLog(job.id(), sub.id(), kStdout,
                  stamp() + "  got work: " + std::to_string(job.id()) + ":" + name +
                      " - running frame " + name + "\n");
        // The instance that runs a work item is named as the supervisor
        // names it, "running subjob: <job>.<instance> ".
        addHistory(job.id(), sub.id(), w->name(),
                   text("running subjob: %d.%d (on %s)", job.id(), sub.id(), sub.host().value()));
        return true;
    }
    return false;
}

// The job a dependency names: "done-job-" followed by a job's label (the
// newest job of that label) or its id.
const VnJob* FarmState::dependencyTarget(const std::string& name) const {
    // Searched from the end because newer jobs are appended. Labels go before ids, so a job
    // labelled 12 hides the job with id 12.
    for (int j = jobs_.length() - 1; j >= 0; --j) {
        const VnJob* other = jobs_.get(j);
        if (other && name == other->label().value()) {
            return other;
        }
    }
    char* end = nullptr;
    const long id = std::strtol(name.c_str(), &end, 10);
    // The whole name has to be a number: 12 is tried as an id, 12a is not. An empty name would
    // otherwise be read as 0.
    if (!name.empty() && end != nullptr && *end == '\0') {
        for (int j = 0; j < jobs_.length(); ++j) {
            const VnJob* other = jobs_.get(j);
            if (other && other->id() == id) {
                return other;
            }
        }
    }
    return nullptr;
}

// Lets blocked jobs go once everything they depend on is complete. One pass is enough, because a
// released job becomes pending, not complete, and so cannot release another.
void FarmState::releaseDependents() {
    static const std::string kDone = "done-job-";
    static const std::string kAnd = " and ";
    for (int j = 0; j < jobs_.length(); ++j) {
        VnJob* job = jobs_.get(j);
        // A job that is blocked only in its own status, as makeJob() leaves some generated ones,
        // is not touched here.
        if (!job || !job->status().blocked() || !job->subjobstatus().blocked() ||
            job->dependency().length() == 0) {
            continue;
        }
        const std::string text(job->dependency().value(),
                               static_cast<size_t>(job->dependency().length()));
        bool ready = true;
        // Splits the text at " and ": "done-job-a and done-job-b" gives two terms, and both
        // targets must be complete. The first term that fails ends the loop.
        for (size_t from = 0; ready && from <= text.size();) {
            size_t to = text.find(kAnd, from);
            if (to == std::string::npos) {
                to = text.size();
            }
            const std::string term = text.substr(from, to - from);
            const VnJob* target = term.compare(0, kDone.size(), kDone) == 0
                                      ? dependencyTarget(term.substr(kDone.size()))
                                      : nullptr;
            // A condition this farm cannot read, or a job that is missing or
            // not complete, keeps the job waiting.
            ready = target != nullptr && target != job && target->status().complete();
            // After the last term, to is the length of the text, so this steps past the end and
            // stops the loop.
            from = to + kAnd.size();
        }
        if (ready) {
            job->status(VnStatus(VnStatus::kPending));
            job->subjobstatus(VnStatus());
            job->lastupdate(VnTime(clock_));
            addHistory(job->id(), -1, VnString(), VnString("unblocked (dependency complete)"));
        }
    }
}

// One line with the entry counts of the farm's containers. log_bytes counts only logs held in
// memory and stays 0 when they go to files.
std::string FarmState::sizes() const {
    return "jobs=" + std::to_string(jobs_.length()) +
           " folded_agendas=" + std::to_string(folded_.size()) +
           " workers=" + std::to_string(hosts_.length()) +
           " history=" + std::to_string(history_.length()) +
           " logs=" + std::to_string(logs_.size()) + " log_bytes=" + std::to_string(logBytes_) +
           " work_map=" + std::to_string(workMap_.size()) +
           " remaining=" + std::to_string(remaining_.size()) +
           " log_dirs=" + std::to_string(logDirs_.size()) +
           " due_frames=" + std::to_string(dueFrames_.size());
}

// Moves the farm on by some seconds: running instances spend the time on their work, then free
// workers get pending instances. A tick of 0 still settles job states and starts what fits, which
// is how generate() fills the farm.
void FarmState::tick(int seconds) {
    if (seconds < 0) {
        seconds = 0;
    }
    clock_ += seconds;
    // The rate speeds up work, not the clock, and fractions are carried over: at rate 0.5, a first
    // tick of 3 seconds gives 1 second of progress and carries 0.5, and the next one gives 2.
    carry_ += seconds * options_.rate;
    const int progress = static_cast<int>(carry_);
    carry_ -= progress;

    for (int j = 0; j < jobs_.length(); ++j) {
        VnJob* job = jobs_.get(j);
        if (!job || !job->status().active() || job->status().blocked() ||
            job->status().suspended() || job->status().paused()) {
            continue;
        }
        for (int k = 0; k < job->subjobs().length(); ++k) {
            VnSubjob* sub = job->subjobs().get(k);
            if (!sub || !sub->status().running()) {
                continue;
            }
            // Instances run side by side, so each one gets the full progress rather than a share.
            int budget = progress;
            VnWorkList& work = agenda(*job);
            // One tick can finish several items: with a budget of 100, an item with 40 left is
            // completed and the next one, drawn at 90, is left with 30.
            while (budget > 0 && sub->status().running()) {
                // The work item this instance is on.
                int index = -1;
                for (int i = 0; i < work.length(); ++i) {
                    VnWork* w = work.get(i);
                    if (w && w->status().running() && w->subid() == sub->id()) {
                        index = i;
                        break;
                    }
                }
                if (index < 0) {
                    // Running but on no item: it either takes one or ends. Both change what the
                    // loop looks at, so going round again without spending budget cannot hang.
                    if (!nextWork(*job, *sub)) {
                        finishInstance(*job, *sub);
                    }
                    continue;
                }
                // A reference into the map, not to be used after the entry is erased below. A
                // missing entry is created as 0, which completes the item at once.
                int& left = remaining_[std::make_pair(job->id(), index)];
                const int spent = std::min(left, budget);
                left -= spent;
                budget -= spent;
                VnWork* w = work.get(index);
                w->timecumulative(w->timecumulative() + spent);
                w->lastupdate(VnTime(clock_));
                if (left > 0) {
                    const int done = w->timecumulative();
                    const int before = w->percent();
                    // 30 seconds done and 60 left give 33. It is held at 99 until the item is
                    // really complete.
                    w->percent(std::min(99, 100 * done / std::max(1, done + left)));
                    // A line per tenth, as a renderer reports: a line per
                    // tick of every running instance is most of a big
                    // farm's tick.
                    if (w->percent() / 10 != before / 10) {
                        // Names the tenth reached: a step from 18 to 33 percent writes a single
                        // line, with 30.
                        appendLog(job->id(), sub->id(), kStdout,
                                  stamp() + "  frame " + w->name().value() + ": " +
                                      std::to_string(w->percent() / 10 * 10) + "% done\n");
                    }
                    continue;
                }
                remaining_.erase(std::make_pair(job->id(), index));
                w->status(VnStatus(VnStatus::kComplete));
                w->percent(100);
                w->timecomplete(VnTime(clock_));
                produceFrame(*job, *w, index);
                appendLog(job->id(), sub->id(), kStdout,
                          stamp() + "  frame " + w->name().value() + " done in " +
                              std::to_string(w->timecumulative()) + " s\n");
                if (pick(4) == 0) {
                    appendLog(job->id(), sub->id(), kStderr,
                              stamp() + "  WARNING: frame " + std::string(w->name().value()) +
                                  ": texture cache full, evicting\n");
                }
                addHistory(job->id(), sub->id(), w->name(), VnString("complete (work done)"));
                // The next item starts within the same tick, so the rest of the budget goes to it.
                // Items finished in one tick all carry the same time, the clock at its end.
                if (!nextWork(*job, *sub)) {
                    finishInstance(*job, *sub);
                }
            }
            sub->lastupdate(VnTime(clock_));
        }
        refreshJob(*job);
    }

    // Comes after the loop so that jobs completed in this tick count, and before the placement
    // below so that the jobs they release can start in it.
    releaseDependents();

    // A supervisor whose activity is stopped starts nothing new.
    if (holding_) {
        return;
    }
    // Pending instances of schedulable jobs go to free workers, the highest
    // priority first (lower numbers first, as on the farm), then oldest.
    std::vector<VnJob*> order;
    for (int j = 0; j < jobs_.length(); ++j) {
        VnJob* job = jobs_.get(j);
        if (job && (job->status().pending() || job->status().running())) {
            order.push_back(job);
        }
    }
    // The sort must be stable: it leaves jobs of equal priority in list order, where later jobs
    // were appended.
    std::stable_sort(order.begin(), order.end(),
                     [](const VnJob* a, const VnJob* b) { return a->priority() < b->priority(); });
    // Once no worker has a free processor, the rest of the queue waits (no
    // worker is asked again this tick).
    bool full = false;
    for (VnJob* job : order) {
        bool pendingWork = hasPendingWork(*job);
        bool changed = false;
        for (int k = 0; k < job->subjobs().length(); ++k) {
            VnSubjob* sub = job->subjobs().get(k);
            if (!sub || !sub->status().pending()) {
                continue;
            }
            // Such an instance is closed without taking a worker. A job that has no work items at
            // all is let through and started.
            if (!pendingWork && workCount(*job) > 0) {
                // Nothing left for this instance to do.
                sub->status(VnStatus(VnStatus::kComplete));
                changed = true;
                continue;
            }
            VnHost* host = full ? nullptr : freeHost(*job);
            if (!host) {
                // Leaves only this job's loop. Later jobs are still visited, because their pending
                // instances may be left without work and can be closed without a worker.
                full = true;
                break;
            }
            startInstance(*job, *sub, *host);
            changed = true;
            // The start took an item, so the next instance needs a new answer.
            pendingWork = hasPendingWork(*job);
        }
        // Untouched jobs were brought up to date by the work loop above.
        if (changed) {
            refreshJob(*job);
        }
    }
}

// The status is settled first, so that the parent's summary receives the new one.
void FarmState::refreshJob(VnJob& job) {
    refreshStatus(job);
    syncChild(job);
}

// Counts items and instances by status and derives the job's own status from them. The tallies are
// rebuilt for every job, but only a pending or running job can change its status here.
void FarmState::refreshStatus(VnJob& job) {
    const VnStatus before = job.status();
    VnStatusTally& todo = job.todotally();
    todo.clear();
    // A folded agenda is counted in one step, as its items share one status; status 0 is counted
    // as pending.
    if (const FoldedAgenda* folded = foldedOf(job)) {
        todo.add(folded->status != 0 ? folded->status : VnStatus::kPending, folded->count);
    }
    for (int i = 0; i < job.agenda().length(); ++i) {
        todo.add(job.agenda().get(i)->status().integervalue(), 1);
    }
    VnStatusTally& cpus = job.cpustally();
    cpus.clear();
    int running = 0;
    int pending = 0;
    for (int i = 0; i < job.subjobs().length(); ++i) {
        const VnStatus& s = job.subjobs().get(i)->status();
        cpus.add(s.integervalue(), 1);
        running += s.running() ? 1 : 0;
        pending += s.pending() ? 1 : 0;
    }
    // Killed, blocked, suspended and finished jobs keep the status a command
    // (or the farm's past) gave them.
    if (!(before.pending() || before.running())) {
        return;
    }
    const int items = workCount(job);
    // Done means that no item can still run: 8 complete and 2 failed out of 10 count as done, and
    // the job then ends as failed.
    const bool workDone = todo.complete() + todo.failed() + todo.killed() == items;
    // One running instance keeps the job running even if all its items are done.
    if (running > 0) {
        job.status(VnStatus(VnStatus::kRunning));
    } else if ((items > 0 && workDone) || (items == 0 && pending == 0)) {
        job.status(VnStatus(todo.failed() > 0 ? VnStatus::kFailed : VnStatus::kComplete));
        // Reached once per ending: with the final status set, the next call returns early and
        // writes no second history entry.
        job.timecomplete(VnTime(clock_));
        addHistory(
            job.id(), -1, VnString(),
            VnString(todo.failed() > 0 ? "failed (work failed)" : "complete (all work done)"));
    } else {
        job.status(VnStatus(VnStatus::kPending));
    }
    // The update time moves only when the status really changed, not at each tick.
    if (job.status().integervalue() != before.integervalue()) {
        job.lastupdate(VnTime(clock_));
    }
}
