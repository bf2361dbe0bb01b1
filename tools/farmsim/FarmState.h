#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/VnPackage.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnHistoryList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

// How a farm is made up and how fast it moves.
struct FarmStateOptions {
    std::uint32_t seed = 1;
    int jobs = 20;
    int instances = 4;   // per job
    int workItems = 10;  // per job
    int workers = 8;
    // Farm progress per second of tick(): 2.0 runs work twice as fast.
    double rate = 1.0;
    // Mean seconds one work item runs (at rate 1).
    int workSeconds = 60;
    // The farm clock at creation, seconds since the library epoch; 0 takes
    // the local clock, so a running farm tells the real time.
    int startTime = 0;
    // Log root the instance logs, history and work-item maps are written
    // below (the farm's own naming); empty keeps them in memory only.
    VnString logFolder;
    // First job id.
    int firstJobId = 1000;
    // The release every worker reports of itself, as a worker does in its
    // property host.vorn_version.
    std::string workerVersion = "7.5-0";
    // Workers named by their own loopback address (127.0.1.1 ...) instead
    // of render01 ..., so that a client finds each one without a name
    // service.
    bool workersNamedByAddress = false;
    // Names the jobs and the workers take in turn (job i and worker i the
    // name at i, again from the first after the last; a worker past the
    // last name gets " (2)", " (3)" ... so that every worker's name is its
    // own), for trying what clients make of any text a farm may hold.
    // Empty: generated names. Workers named by address keep those.
    std::vector<std::string> names;
    // Folder the jobs' output frames go below: one job in four writes a
    // frame (PNG, JPEG, TIFF or OpenEXR, by job) as each work item
    // completes and names it in the item's result; the third frame of
    // each such job goes missing. Empty: no frames.
    VnString outputFolder;
    // Writes one frame (path, job id, frame index); without one the
    // results still name the frames.
    std::function<bool(const std::string& path, int jobId, int frame)> frameWriter;
    // History entries the farm keeps at most (the oldest go first), and the
    // bytes each instance log kept in memory (without a log folder) keeps
    // at most (its oldest lines go first): a farm that runs for days grows
    // by none of them beyond these.
    int historyLimit = 100000;
    int logLimitBytes = 4 * 1024 * 1024;
    // And the bytes of all of those logs together (the oldest logs go).
    std::int64_t logTotalBytes = std::int64_t(64) << 20;
};

// The farm's records: jobs with their instances, agenda and callbacks,
// workers, history and instance logs, all made from the seed so that the
// same options always give the same farm. Not thread-safe: FarmSim guards it
// with its state lock.
class FarmState {
public:
    // Log types of the instance logs.
    enum { kStdout = 1, kStderr = 2, kStats = 3 };

    explicit FarmState(const FarmStateOptions& options = FarmStateOptions());
    FarmState(const FarmState&) = delete;
    FarmState& operator=(const FarmState&) = delete;

    // Makes the farm again from new options.
    void reset(const FarmStateOptions& options);
    const FarmStateOptions& options() const { return options_; }

    // The farm clock (seconds since the library epoch).
    VnTime now() const { return VnTime(clock_); }
    int clock() const { return clock_; }
    // Sets the clock without moving the farm (tests).
    void clock(int farmSeconds) { clock_ = farmSeconds; }
    // Moves the farm on: the clock by seconds, the work by seconds * rate
    // (pending instances start on free workers, running work items
    // complete, the next ones start, logs grow, finished jobs complete).
    void tick(int seconds);

    // A frame due to be written (see holdFrames).
    struct DueFrame {
        std::string path;
        int jobId = 0;
        int index = 0;
    };
    // While held, the frames that tick() completes are kept for
    // takeFrames() instead of written at once: a caller that ticks under a
    // lock writes them after it let go (a frame takes milliseconds, and a
    // busy farm completes hundreds a second).
    void holdFrames(bool hold) { holdingFrames_ = hold; }
    std::vector<DueFrame> takeFrames() {
        std::vector<DueFrame> frames;
        frames.swap(dueFrames_);
        return frames;
    }

    // While held (the supervisor's stop_activity mode), tick() lets running
    // work go on but starts no pending instance.
    void holdScheduling(bool hold) { holding_ = hold; }
    bool schedulingHeld() const { return holding_; }

    std::mt19937& random() { return random_; }

    VnJobList& jobs() { return jobs_; }
    const VnJobList& jobs() const { return jobs_; }
    // By id; fast also on a farm of 100,000 jobs (an index of list
    // positions, checked on every look-up and rebuilt when the list moved).
    // Add and remove jobs through addJob/removeJob to keep it exact.
    VnJob* findJob(int id);
    // Takes the job: gives it the next id, a submission time and (when it
    // has none) its instances and agenda. Returns the id.
    int addJob(VnJob* job);
    // Drops a job and its logs; false when there is none.
    bool removeJob(int id);
    int nextJobId() const { return nextJobId_; }

    // A job's work items. Those of a generated job are made when first
    // asked for here (a big farm is mostly jobs nobody looks into, and 24
    // work items weigh more than their job): until then the job's own
    // agenda() is empty, so the farm and its handlers ask here.
    VnWorkList& agenda(VnJob& job);
    // How many work items a job has, and whether one waits to be done,
    // without making them.
    int workCount(const VnJob& job) const;
    bool hasPendingWork(const VnJob& job) const;
    // Jobs whose work items are not made yet.
    std::size_t foldedAgendas() const { return folded_.size(); }
    // What the farm holds beside its records, one "name=count" a word
    // (history entries, logs kept in memory and their bytes, the work-item
    // maps, the job log folders made), for telling what grows in a long run.
    std::string sizes() const;

    // An instance or a work item of a job; null when either is missing.
    VnSubjob* findSubjob(int job, int sub);
    VnWork* findWork(int job, const VnString& name);

    VnHostList& hosts() { return hosts_; }
    const VnHostList& hosts() const { return hosts_; }
    VnHost* findHost(const VnString& name);

    // Every history record, oldest first.
    VnHistoryList& history() { return history_; }
    // Appends a record (and its line to the job's history file).
    void addHistory(int job, int sub, const VnString& workname, const VnString& comment);

    // The text of an instance log (kStdout / kStderr); empty when none. With
    // a log root, read from its file.
    std::string log(int job, int sub, int logtype) const;
    // Appends to an instance log (and to its file when there is a log root).
    void appendLog(int job, int sub, int logtype, const std::string& text);
    // Empties an instance log, as an instance that starts over or a log
    // taken away leaves it.
    void clearLog(int job, int sub, int logtype);
    // The statistics text of an instance (its log of type 3): which instance,
    // where it ran, its status and times. Written to the instance's
    // statistics file (when there is a log root) whenever it changes.
    std::string stats(const VnJob& job, const VnSubjob& sub) const;
    // The instance whose log holds a work item's output; -1 when none.
    int instanceOfWork(int job, const VnString& workname) const;

    // Users who own the jobs; the first is the farm's administrator.
    const std::vector<VnString>& users() const { return users_; }
    // The administrator and "root" may act on every job and worker.
    bool isAdministrator(const VnString& user) const;

    // Job status from its instances and work (after a change to either).
    void refreshJob(VnJob& job);

    // Ends an instance that holds a worker slot (running or suspended)
    // before its work is done: the worker gets the slot back (its
    // "host.processors" and the job's other reservations), the work item the
    // instance was on takes workStatus, the instance takes status. An
    // instance without a slot only takes status. (Kill, interrupt,
    // preemption, migration, requeue and reset all end instances this way.)
    void stopInstance(VnJob& job, VnSubjob& sub, int status, int workStatus);
    // Stops every instance on the worker (it goes down or reboots): the
    // instances and their work items go back to pending. Returns how many.
    int stopInstancesOn(const VnString& host);

private:
    // Blocked jobs waiting for others start once those are complete.
    void releaseDependents();
    const VnJob* dependencyTarget(const std::string& name) const;
    void generate();
    // Puts the texts of a job and of its work items, instances, callbacks
    // and children's summaries in one block per record.
    void packTexts(VnJob& job);
    void makeHost(int index);
    void makeJob(VnJob& job, bool fresh);
    void refreshStatus(VnJob& job);
    // The job's package: what its job type needs to run (scene, frames,
    // camera, outputs), as the submission would have sent it.
    void makePackage(VnJob& job, const char* show, int shot, const char* task);
    // A package tree of one shape (command line or scene, with or without
    // a camera, 1 to 3 outputs), made once and refilled for each job.
    VnPackage& packageShape(bool cmdline, bool camera, int layers);
    // A child's summary in its parent's list of children follows the
    // child's own record (status, work left, last change).
    void syncChild(const VnJob& job);
    // Work items 0 .. count-1, named from 1, pending since `made`.
    void fillAgenda(VnJob& job, int count, int made);
    // Work item `index` of a job of the farm's past, submitted at farm time
    // `submitted`: run and ended with `code`.
    void finishWork(VnWork& work, int index, int submitted, int code) const;
    // A generated job's work items before they are made: `count` items
    // made at farm time `made`, pending or, for a job of the farm's past,
    // all ended with `status` (finishWork) and none of them a frame.
    struct FoldedAgenda {
        int count = 0;
        int made = 0;
        int status = 0;  // 0: pending
        int submitted = 0;
    };
    std::unordered_map<int, FoldedAgenda> folded_;
    const FoldedAgenda* foldedOf(const VnJob& job) const;
    // One job in four writes its frames when the farm has an output folder.
    bool writesFrames(const VnJob& job) const;
    // Names (and writes) the output frame of work item `index` of a job
    // that writes frames; `budget` limits the writes of the farm's past.
    void produceFrame(const VnJob& job, VnWork& work, int index);
    void fillInstances(VnJob& job, int count);
    void startInstance(VnJob& job, VnSubjob& sub, VnHost& host);
    void finishInstance(VnJob& job, VnSubjob& sub);
    // Gives the worker of an instance its slot back (reservations and its
    // copy of the instance).
    void releaseSlot(const VnJob& job, const VnSubjob& sub);
    bool nextWork(VnJob& job, VnSubjob& sub);
    VnHost* freeHost(const VnJob& job);
    void writeFile(const VnString& path, const std::string& text, bool append);
    void writeStats(const VnJob& job, const VnSubjob& sub);
    // Generation: the parent that the next jobs are children of (-1: none)
    // and how many children it still gets.
    int parentId_ = -1;
    int childrenLeft_ = 0;
    int pick(int n) { return n > 0 ? static_cast<int>(random_() % static_cast<unsigned>(n)) : 0; }
    std::string stamp() const;
    // Makes the job's log folders below the log root, once.
    void buildLogDir(int job);
    int pastFramesLeft_ = 400;
    // Drops the oldest history entries past the limit.
    void boundHistory();
    bool holdingFrames_ = false;
    std::vector<DueFrame> dueFrames_;

    FarmStateOptions options_;
    std::mt19937 random_;
    int clock_ = 0;
    double carry_ = 0;  // progress not yet spent, in farm seconds
    bool holding_ = false;
    int nextJobId_ = 1000;
    VnJobList jobs_;
    VnHostList hosts_;
    VnHistoryList history_;
    std::vector<VnString> users_;
    // job id -> position in jobs_
    std::unordered_map<int, int> jobIndex_;
    // (job, instance, log type) -> text, when there is no log root.
    std::map<std::tuple<int, int, int>, std::string> logs_;
    // The logs in the order they were begun, and their bytes together.
    std::deque<std::tuple<int, int, int>> logOrder_;
    std::size_t logBytes_ = 0;
    // Jobs whose log folders are made below the log root, and the folders
    // of a thousand jobs each that hold them.
    std::unordered_set<int> logDirs_;
    std::unordered_set<std::string> logBaseDirs_;
    // (job, work item) -> instance
    std::map<std::pair<int, std::string>, int> workMap_;
    std::map<int, std::unique_ptr<VnPackage>> packageShapes_;
    // Seconds of work left per (job, work item index).
    std::map<std::pair<int, int>, int> remaining_;
};
