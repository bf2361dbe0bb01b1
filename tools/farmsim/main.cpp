// The simulated farm as a program: a supervisor and its workers on
// loopback, for trying the client and the GUI on a machine without a farm.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/VnFlags.h"
#include "farmsim/FarmDbMirror.h"
#include "farmsim/FarmMotion.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#ifdef FARMSIM_WITH_FRAMES
#include "farmsim/frames/FarmSimFrames.h"
#endif
#ifdef FARMSIM_WITH_PROXY
#include <memory>

#include "farmsim/proxy/FarmSimProxy.h"
#include "farmsim/proxy/FarmSimProxyRunner.h"
#endif

namespace {

// Set by the signal handlers, read by the main loop. A signal may be handled
// on any of the farm's threads, so the flags are atomics (lock-free, and so
// safe in a handler), not volatile flags, which only the thread that was
// interrupted may read.
std::atomic<int> gStop{0};
// SIGUSR1 holds the farm still, SIGUSR2 lets it go again.
std::atomic<int> gHold{0};
// SIGRTMIN starts a flood of the change feed.
std::atomic<int> gFlood{0};
// SIGRTMIN+1 asks for the sizes of what the farm holds.
std::atomic<int> gSizes{0};
// SIGRTMIN+2 holds the farm still (no work, no motion; requests answered),
// SIGRTMIN+3 lets it move again.
std::atomic<int> gStill{0};
// SIGRTMIN+4 cuts the change feed's clients off (they connect again).
std::atomic<int> gCutFeed{0};
// Each SIGRTMIN+5 asks for one change of the motion more (a caller that
// sets its own pace; real-time signals are queued, not merged).
std::atomic<int> gChanges{0};
// A platform where these flags would need a lock fails to compile here. Otherwise a handler could
// wait for a lock that the very thread it interrupted is holding.
static_assert(std::atomic<int>::is_always_lock_free, "the signal flags must be lock-free");

// Only stores the request. The main loop reads the flag before each tick and does the shutdown
// itself, as stopping the farm takes locks and frees memory, which a handler must not do.
void onSignal(int) {
    gStop = 1;
}

// One handler serves both signals and the last one to arrive wins, so a second SIGUSR1 in a row
// changes nothing. The lock itself is taken and released by the main loop, since a mutex may not
// be locked in a handler and has to be unlocked by the thread that locked it.
void onHold(int signal) {
    gHold = signal == SIGUSR1 ? 1 : 0;
}

// A flag and not a count: several signals before the loop's next look start one flood.
void onFloodSignal(int) {
    gFlood = 1;
}

// SIGRTMIN is a run-time value in glibc, so the signal is compared here and could not be a case
// label of a switch.
void onStillSignal(int signal) {
    gStill = signal == SIGRTMIN + 2 ? 1 : 0;
}

// Counts instead of setting a flag, so three signals within one tick still give three changes. The
// loop takes the whole count with one exchange.
void onChangeSignal(int) {
    ++gChanges;
}

// The loop clears this flag before it cuts the clients off, so a signal arriving during the cut is
// kept for the next tick.
void onCutFeedSignal(int) {
    gCutFeed = 1;
}

// The handler of each signal named.
void handle(void (*handler)(int), std::initializer_list<int> numbers) {
    // The empty braces zero every field, which leaves sa_flags at 0: no SA_RESTART, so a blocking
    // system call that one of these signals interrupts may return early with EINTR.
    struct sigaction action {};
    action.sa_handler = handler;
    // Only the signal being handled is blocked while its handler runs. Another one may interrupt
    // it, which does no harm as each handler makes a single atomic store or increment.
    sigemptyset(&action.sa_mask);
    for (const int number : numbers) {
        sigaction(number, &action, nullptr);
    }
}

// The report takes the farm's lock, allocates and prints, none of which a handler may do, so it is
// left to the main loop.
void onSizesSignal(int) {
    gSizes = 1;
}

// The farm gives the heap it has freed back to the system every 10 s (in
// tenths of a second of the main loop). glibc keeps what a thread freed
// for that thread's next request, in pieces between live records: at 5,000
// jobs with a client attached farmsim kept some 100 MB free after a few
// minutes, and its resident size grew by that much beyond what it held.
constexpr long kGiveBackTicks = 100;
// How long the latest trim took, in microseconds; 0 until the first one has run, about 10 s after
// the start. printSizes shows it as give_back_us.
std::atomic<long> gLastGiveBackUs{0};

// The trim goes through the allocator's arenas and locks each in turn, so other threads'
// allocations may wait for it. It is timed so that this cost shows in the sizes line.
void giveBackFreeHeap() {
    // The steady clock does not jump when the system's time is set, so the difference cannot turn
    // negative.
    const auto start = std::chrono::steady_clock::now();
    ::malloc_trim(0);
    gLastGiveBackUs = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
}

// One line of what the farm holds and of its heap (glibc's own count:
// what is in use, and what it keeps free for later), so that a long run
// tells growth of the farm's records from memory the allocator keeps.
void printSizes(FarmSim& sim) {
    // The farm's part is copied into this string under the lock and printed after the lock is
    // released, so a slow reader of standard output does not hold up the farm's requests.
    std::string farm;
    {
        // The inner block ends the lock's life right after the copy; the heap's figures below do
        // not need it.
        auto lock = sim.lock();
        farm = sim.state().sizes();
    }
    // mallinfo2 counts in size_t, where the older mallinfo has int fields that wrap on a large
    // heap. hblkhd is the memory of blocks mapped on their own, which the other two figures leave
    // out. The division gives whole KB: 10,485,760 bytes print as 10240.
    const struct mallinfo2 heap = ::mallinfo2();
    std::printf(
        "farmsim: sizes %s heap_in_use_kb=%zu heap_free_kb=%zu heap_mapped_kb=%zu "
        "give_back_us=%ld\n",
        farm.c_str(), heap.uordblks / 1024, heap.fordblks / 1024, heap.hblkhd / 1024,
        gLastGiveBackUs.load());
    // Standard output is buffered in full when it goes to a pipe or a file, so without the flush a
    // script waiting for this line would not see it.
    std::fflush(stdout);
}

// Goes to standard output for --help and to standard error after a wrong command line. The text is
// a printf format with one %d, filled by the protocol version at the end, so a literal percent
// sign added here must be doubled. The defaults in parentheses are plain text and have to be
// changed together with the options' real defaults.
void usage(FILE* out) {
    std::fprintf(out,
                 "usage: farmsim [options]\n"
                 "  --bind ADDRESS          loopback address to listen on (127.0.0.1)\n"
                 "  --supervisor-port N     supervisor port, TCP and UDP (50001; 0: any free)\n"
                 "  --sub-port N            running jobs' supervisor port (50002; -1: none)\n"
                 "  --worker-port N         worker port, TCP and UDP (50011; 0: any free)\n"
                 "  --domain NAME           farm domain (farmsim)\n"
                 "  --seed N                seed of the farm (1)\n"
                 "  --jobs N                jobs (20)\n"
                 "  --instances N           instances per job (4)\n"
                 "  --work-items N          work items per job (10)\n"
                 "  --workers N             workers (8)\n"
                 "  --rate X                farm progress per second (1.0)\n"
                 "  --work-seconds N        mean seconds per work item (60)\n"
                 "  --protocol-version N    envelope version of replies (%d); 529 or lower\n"
                 "                          answers in the older forms (bare id and host-name\n"
                 "                          lists for commands and worker orders, bare error\n"
                 "                          texts)\n"
                 "  --old-peer              answer as a peer of version 529 (the older forms)\n"
                 "  --ping-form FORM        ping answers: intro (introduction record), text\n"
                 "                          (bare text of older peers), none (peers before 3.0)\n"
                 "  --farm-version V        release named in ping introductions and\n"
                 "                          reported by every worker (7.5-0)\n"
                 "  --supervisor-mode M     supervisor modes at start: reject_submit,\n"
                 "                          stop_activity, enforce_password (comma list or bits)\n"
                 "  --worker-names FORM     render (render01 ...) or address: each worker\n"
                 "                          named by its own loopback address (127.0.1.1 ...)\n"
                 "                          and answering there, so that clients reach it\n"
                 "                          without a name service\n"
                 "  --names-file PATH       names for the jobs and the workers, one a line\n"
                 "                          (UTF-8; empty lines skipped), taken in turn from\n"
                 "                          the first: job i and worker i get the name at i;\n"
                 "                          a worker past the last name gets \" (2)\", \" (3)\"\n"
                 "                          ... after it. Any text may be a name (markup,\n"
                 "                          quotes, paths), for trying what clients make of it\n"
                 "  --output-folder PATH    one job in four writes its frames below PATH\n"
                 "                          (PATH/<job id>/<name>.<frame>.png, .jpg, .tif or\n"
                 "                          .exr by job; the third frame goes missing) and\n"
                 "                          names them in its work items' results\n"
                 "  --log-folder PATH       write the job logs below PATH\n"
                 "  --service-logs PATH     write the services' logs PATH/supelog and\n"
                 "                          PATH/workerlog (a line per request)\n"
                 "  --ports-file PATH       write the bound ports to PATH once listening\n"
                 "  --run-for N             stop after N seconds (0: at SIGINT/SIGTERM)\n"
                 "  --farm-db URL           mirror the farm into the vorn schema of that\n"
                 "                          PostgreSQL database every second (libpq URL)\n"
                 "  --admin USER            make USER a farm administrator (repeatable)\n"
                 "  --motion N              changes a second made on the farm beside its work\n"
                 "                          (0: none; fractions allowed): jobs submitted and\n"
                 "                          removed, priorities changed, jobs suspended and\n"
                 "                          resumed, workers going down and coming back\n"
                 "  --motion-kinds LIST     which of those (comma list of submit, remove,\n"
                 "                          priority, status, workers; all)\n"
                 "  --no-central-prefs      tell clients to keep their preferences locally\n"
                 "                          (the disable_central_prefs supervisor flag)\n"
#ifdef FARMSIM_WITH_PROXY
                 "  --proxy-port N          supervisor proxy's change feed, web socket\n"
                 "                          (50555; 0: any free; -1: no proxy). A port in\n"
                 "                          use, the default too, stops farmsim with an error\n"
                 "                          (exit status 1)\n"
                 "  --catchup-port N        the proxy's catch-up, TCP (50556; 0: any free)\n"
                 "  --proxy-scan-ms N       milliseconds between the proxy's looks for\n"
                 "                          changes (500)\n"
                 "  --proxy-history N       messages the proxy keeps for catch-up (10000)\n"
                 "  --proxy-history-rows N  changed records those messages carry at most\n"
                 "                          (50000)\n"
                 "  --proxy-history-mb N    megabytes of their frames at most (32): the\n"
                 "                          history's memory\n"
                 "  --flood SECONDS         length of a flood of valid change-feed frames (20);\n"
                 "                          SIGRTMIN starts one (kill -s RTMIN), as fast as\n"
                 "                          the clients read (the proxy holds back while a\n"
                 "                          client has 4 MB unread); its start and end\n"
                 "                          (frames, ms) go to standard output\n"
                 "  --flood-after SECONDS   also start a flood this long after the start\n"
                 "  --flood-kind KIND       removals (of 10,000 ids the farm never has; the\n"
                 "                          default) or updates (the farm's rows of its first\n"
                 "                          100 jobs again and again)\n"
                 "  --flood-rate N          frames per second at most (0: no limit)\n"
#endif
                 "  --help                  this text\n"
                 "SIGUSR1 holds the farm as a stopped supervisor would: connections are\n"
                 "taken but every request (and the proxy's next look) waits, until SIGUSR2.\n"
                 "SIGRTMIN+1 prints a line of what the farm holds (history entries, logs,\n"
                 "work-item maps, its heap in use and kept free; the proxy's clients and\n"
                 "history) to standard output.\n"
                 "SIGRTMIN+2 holds the farm still (no work done, no motion; requests are\n"
                 "answered) until SIGRTMIN+3; SIGRTMIN+4 cuts the change feed's clients off\n"
                 "(they connect again). The motion's counts go to standard output at each\n"
                 "SIGRTMIN+2; each SIGRTMIN+5 makes one change of the motion's kinds.\n",
                 static_cast<int>(VnMessage::kVersion));
}

// Accepts a decimal number only if it uses up the whole text and lies within lo and hi, both
// included: "12" passes, while "12x" and an empty text fail. On failure `out` keeps its value, so
// callers must test the result before using it.
bool number(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but never resets it, so an older error would otherwise make a
    // good number look bad.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    out = v;
    return true;
}

// The lines of `path` that are not empty (a line's "\r" end dropped);
// false when it cannot be read or holds none.
bool readNames(const char* path, std::vector<std::string>& names) {
    // Binary mode hands over the bytes as they are; the line ends are dealt with below.
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    // A second --names-file replaces the names of the first instead of adding to them.
    names.clear();
    std::string line;
    // `c` stays an int so that EOF differs from the byte 0xFF. The loop has no condition because
    // EOF must pass through the body once, to store a last line that has no newline.
    for (int c = std::fgetc(f);; c = std::fgetc(f)) {
        // For example, the bytes "a\r\n\nb" give the names "a" and "b": the first line loses its
        // "\r", the second is empty and skipped, and the third is stored at EOF.
        if (c == '\n' || c == EOF) {
            // This comes before the test for an empty line, so a line of nothing but "\r\n" is
            // skipped too.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                names.push_back(line);
            }
            line.clear();
            if (c == EOF) {
                break;
            }
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    std::fclose(f);
    // A path that opens but yields no bytes, such as a folder, also ends up here with no names and
    // is refused.
    return !names.empty();
}

}  // namespace

// Reads the options, installs the signal handlers, builds and starts the farm, then its proxy and
// its database mirror, and runs the loop until a signal or the time limit. The exit status is 2
// for a wrong command line, 1 when something cannot start, and 0 after a normal run or --help.
int main(int argc, char** argv) {
    // A big farm's answers are tens of megabytes, made on the connections'
    // threads. With glibc's defaults every thread has an arena of its own
    // whose trim threshold grows with the biggest block it gave back, so
    // the farm would keep its biggest answers' worth per thread: a few
    // arenas, big blocks mapped on their own, and a fixed threshold.
    ::mallopt(M_ARENA_MAX, 4);
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
    FarmSimOptions o;
    o.autoTick = true;
    int runFor = 0;
    // 0 means that the option was not given and leaves the farm's mode as it is.
    int modeBits = 0;
    std::string portsFile;
    std::string farmDb;
    std::vector<std::string> admins;
    bool noCentralPrefs = false;
    double motionRate = 0;
    int motionKinds = FarmMotion::kAll;
#ifdef FARMSIM_WITH_PROXY
    int proxyPort = 50555;
    int catchUpPort = 50556;
    int proxyScanMs = 500;
    int proxyHistory = 10000;
    int proxyHistoryRows = 50000;
    int proxyHistoryMb = 32;
    FarmSimFloodOptions flood;
    // -1 means no timed flood. 0 is a real value and starts one on the first tick.
    int floodAfter = -1;
#endif
    // Options are taken from left to right and a later one overwrites an earlier one of the same
    // kind, except --admin, which collects.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--no-central-prefs") {
            noCentralPrefs = true;
            continue;
        }
        // Writes the same field as --protocol-version, so whichever of the two comes last decides.
        if (arg == "--old-peer") {
            o.protocolVersion = FarmSim::kLastOldVersion;
            continue;
        }
        // Every option handled below this check takes a value. A new option without one belongs
        // above it, or it would swallow the next argument.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "farmsim: %s needs a value\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        // The next argument is taken as the value whatever it looks like, which is what lets
        // "--sub-port -1" work.
        const char* value = argv[++i];
        long n = 0;
        // Stores a checked number in `target` or ends the program, since a lambda cannot return
        // from main. The farm does not exist yet, so there is nothing to shut down. The bounds
        // given must fit an int, because the result is cast to one.
        auto integer = [&](long lo, long hi, int& target) {
            if (!number(value, lo, hi, n)) {
                std::fprintf(stderr, "farmsim: bad value for %s: %s\n", arg.c_str(), value);
                std::exit(2);
            }
            target = static_cast<int>(n);
        };
        if (arg == "--bind") {
            o.bindAddress = VnString(value);
        } else if (arg == "--supervisor-port") {
            integer(0, 65535, o.supervisorPort);
        } else if (arg == "--sub-port") {
            integer(-1, 65535, o.subPort);
        } else if (arg == "--worker-port") {
            integer(0, 65535, o.workerPort);
        } else if (arg == "--domain") {
            o.domain = VnString(value);
        } else if (arg == "--motion") {
            char* end = nullptr;
            motionRate = std::strtod(value, &end);
            // Written as !(x >= 0) and not x < 0, so that "nan", which strtod accepts, is refused:
            // every ordering comparison with NaN is false. "inf" fails the upper limit.
            if (end == value || *end != '\0' || !(motionRate >= 0) || motionRate > 100000) {
                std::fprintf(stderr, "farmsim: bad value for --motion: %s\n", value);
                return 2;
            }
        } else if (arg == "--motion-kinds") {
            motionKinds = FarmMotion::kindsOf(value);
            if (motionKinds == 0) {
                std::fprintf(stderr, "farmsim: bad value for --motion-kinds: %s\n", value);
                return 2;
            }
        } else if (arg == "--seed") {
            int seed = 0;
            // Goes through an int because the helper writes one, hence the limit of 2147483647
            // although the field is unsigned.
            integer(0, 2147483647L, seed);
            o.state.seed = static_cast<std::uint32_t>(seed);
        } else if (arg == "--jobs") {
            integer(0, 10000000, o.state.jobs);
        } else if (arg == "--instances") {
            integer(1, 100000, o.state.instances);
        } else if (arg == "--work-items") {
            integer(0, 1000000, o.state.workItems);
        } else if (arg == "--workers") {
            integer(0, 100000, o.state.workers);
        } else if (arg == "--work-seconds") {
            integer(1, 86400 * 365, o.state.workSeconds);
        } else if (arg == "--protocol-version") {
            integer(0, 1000000, o.protocolVersion);
        } else if (arg == "--ping-form") {
            const std::string form = value;
            if (form == "intro") {
                o.pingForm = FarmSim::kPingIntro;
            } else if (form == "text") {
                o.pingForm = FarmSim::kPingText;
            } else if (form == "none") {
                o.pingForm = FarmSim::kPingBlank;
            } else {
                std::fprintf(stderr, "farmsim: bad value for --ping-form: %s\n", value);
                return 2;
            }
        } else if (arg == "--farm-version") {
            // One word: clients read the introduction word by word.
            const std::string version = value;
            if (version.empty() || version.find_first_of(" \t\r\n") != std::string::npos) {
                std::fprintf(stderr, "farmsim: bad value for --farm-version: %s\n", value);
                return 2;
            }
            o.version = VnString(value);
            o.state.workerVersion = version;
        } else if (arg == "--supervisor-mode") {
            modeBits = vn_supervisor_mode_flag_int(VnString(value));
            if (modeBits <= 0) {
                std::fprintf(stderr, "farmsim: bad value for --supervisor-mode: %s\n", value);
                return 2;
            }
        } else if (arg == "--rate") {
            char* end = nullptr;
            const double r = std::strtod(value, &end);
            // The negated range refuses "nan" along with values outside 0 to 1,000,000.
            if (end == value || *end != '\0' || !(r >= 0 && r <= 1e6)) {
                std::fprintf(stderr, "farmsim: bad value for --rate: %s\n", value);
                return 2;
            }
            o.state.rate = r;
        } else if (arg == "--run-for") {
            integer(0, 86400 * 365, runFor);
        } else if (arg == "--ports-file") {
            portsFile = value;
        } else if (arg == "--farm-db") {
            farmDb = value;
        } else if (arg == "--admin") {
            if (*value == '\0') {
                std::fprintf(stderr, "farmsim: --admin needs a user name\n");
                return 2;
            }
            // Only collected here; the rights are granted once the farm, and with it the FarmBook,
            // has been built.
            admins.emplace_back(value);
#ifndef FARMSIM_WITH_PROXY
        } else if (arg == "--proxy-port" && std::strcmp(value, "-1") == 0) {
            // No proxy is what this farm serves anyway.
#else
        } else if (arg == "--proxy-port") {
            // -1 is kept as it is and tested later: the proxy is made only for a port of 0 or
            // more.
            integer(-1, 65535, proxyPort);
        } else if (arg == "--catchup-port") {
            integer(0, 65535, catchUpPort);
        } else if (arg == "--proxy-scan-ms") {
            integer(0, 86400 * 1000, proxyScanMs);
        } else if (arg == "--proxy-history") {
            integer(1, 10000000, proxyHistory);
        } else if (arg == "--proxy-history-rows") {
            integer(1, 100000000, proxyHistoryRows);
        } else if (arg == "--proxy-history-mb") {
            integer(1, 65536, proxyHistoryMb);
        } else if (arg == "--flood") {
            integer(1, 86400, flood.seconds);
        } else if (arg == "--flood-after") {
            integer(0, 86400, floodAfter);
        } else if (arg == "--flood-rate") {
            integer(0, 100000000, flood.rate);
        } else if (arg == "--flood-kind") {
            const std::string kind = value;
            if (kind == "removals") {
                flood.kind = FarmSimFloodOptions::Removals;
            } else if (kind == "updates") {
                flood.kind = FarmSimFloodOptions::Updates;
            } else {
                std::fprintf(stderr, "farmsim: bad value for --flood-kind: %s\n", value);
                return 2;
            }
#endif
        } else if (arg == "--worker-names") {
            const std::string form = value;
            if (form != "render" && form != "address") {
                std::fprintf(stderr, "farmsim: bad value for --worker-names: %s\n", value);
                return 2;
            }
            o.state.workersNamedByAddress = form == "address";
        } else if (arg == "--names-file") {
            if (!readNames(value, o.state.names)) {
                std::fprintf(stderr, "farmsim: no names in %s\n", value);
                return 2;
            }
        } else if (arg == "--output-folder") {
            o.state.outputFolder = VnString(value);
#ifdef FARMSIM_WITH_FRAMES
            // The frame writer is compiled in only with FARMSIM_WITH_FRAMES. Other builds take the
            // option too, but set just the folder.
            o.state.frameWriter = writeFarmSimFrame;
#endif
        } else if (arg == "--log-folder") {
            o.state.logFolder = VnString(value);
        } else if (arg == "--service-logs") {
            o.serviceLogFolder = VnString(value);
        } else {
            std::fprintf(stderr, "farmsim: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }

    // Installed before the farm is built, so a SIGTERM during a long start is remembered and ends
    // the loop at its first check, and an early SIGUSR1 does not end the process, as its default
    // action would.
    handle(onSignal, {SIGINT, SIGTERM});
    handle(onHold, {SIGUSR1, SIGUSR2});
    handle(onSizesSignal, {SIGRTMIN + 1});
    handle(onStillSignal, {SIGRTMIN + 2, SIGRTMIN + 3});
    handle(onCutFeedSignal, {SIGRTMIN + 4});
    handle(onChangeSignal, {SIGRTMIN + 5});
#ifdef FARMSIM_WITH_PROXY
    // Builds without the proxy leave SIGRTMIN at its default action, which ends the process.
    handle(onFloodSignal, {SIGRTMIN});
#endif

    if (o.state.workersNamedByAddress) {
        // Every worker answers at the address it is named by.
        o.workerAddresses = std::max(o.workerAddresses, o.state.workers);
    }
    FarmSim sim(o);
    // The mode, the preferences flag and the administrators are all set between building the farm
    // and start(), so they are in place for the first client that connects.
    if (modeBits != 0) {
        auto lock = sim.lock();
        sim.ext<FarmBook>().setMode(modeBits);
    }
    if (noCentralPrefs) {
        auto lock = sim.lock();
        FarmBook& book = sim.ext<FarmBook>();
        // The option holds the flags as decimal text. They are read first and the new bit is added
        // with "or", so flags already set survive: 5 becomes 262149, as 0x40000 is 262144. Text
        // without a number counts as 0.
        const long flags =
            std::strtol(book.supervisorConfig.option("supervisor_flags").value(), nullptr, 10);
        book.supervisorConfig.option("supervisor_flags",
                                     VnString(static_cast<int>(flags | 0x40000)));
    }
    if (!admins.empty()) {
        auto lock = sim.lock();
        for (const std::string& user : admins) {
            sim.ext<FarmBook>().grantAdmin(VnString(user.c_str()));
        }
    }
    if (!sim.start()) {
        std::fprintf(stderr, "farmsim: %s\n", sim.error().c_str());
        return 1;
    }
    // The ports are asked of the farm and not taken from the options, as an option of 0 means any
    // free port, known only after start().
    std::printf("farmsim: supervisor %s:%d, sub port %d, worker port %d, %d jobs, %d workers\n",
                sim.bindAddress().value(), sim.supervisorPort(), sim.subPort(), sim.workerPort(),
                o.state.jobs, o.state.workers);
    std::string proxyPorts;
#ifdef FARMSIM_WITH_PROXY
    std::unique_ptr<FarmSimProxyRunner> proxy;
    if (proxyPort >= 0) {
        FarmSimProxyOptions po;
        po.bindAddress = QHostAddress(QString::fromUtf8(sim.bindAddress().value()));
        po.feedPort = proxyPort;
        po.catchUpPort = catchUpPort;
        po.scanIntervalMs = proxyScanMs;
        po.historyLimit = proxyHistory;
        po.historyRows = proxyHistoryRows;
        // Widened to 64 bits before the shift: the default of 32 gives 33,554,432 bytes, but the
        // largest allowed value, 65536, gives 68,719,476,736, which an int cannot hold.
        po.historyBytes = static_cast<qint64>(proxyHistoryMb) << 20;
        // The runner works on `sim`, so it has to be gone before the farm stops. Both the failure
        // path below and the end of main keep that order.
        proxy.reset(new FarmSimProxyRunner(sim, po));
        std::string problem;
        if (proxy->start(problem)) {
            std::printf("farmsim: supervisor proxy on port %d, catch-up on port %d\n",
                        proxy->feedPort(), proxy->catchUpPort());
            // Two more lines for the ports file. Without a proxy the string stays empty and the
            // file ends after the worker's port.
            proxyPorts = "proxy=" + std::to_string(proxy->feedPort()) +
                         "\ncatchup=" + std::to_string(proxy->catchUpPort()) + "\n";
        } else {
            // Another farm has the port: running without a proxy would leave
            // this farm's clients listening to the other farm's changes.
            std::fprintf(stderr,
                         "farmsim: cannot serve the supervisor proxy: %s (--proxy-port 0 and "
                         "--catchup-port 0 take free ports, --proxy-port -1 runs without)\n",
                         problem.c_str());
            proxy.reset();
            sim.stop();
            return 1;
        }
    }
#endif
    std::fflush(stdout);
    if (!portsFile.empty()) {
        // Written whole under another name first, so a reader never sees half.
        const std::string part = portsFile + ".part";
        // The file appears only once the farm, and the proxy if there is one, are listening, so a
        // script may wait for it and then connect. The result of fclose counts as well, because
        // buffered text may reach the disk, and fail to, only there.
        FILE* f = std::fopen(part.c_str(), "w");
        if (!f ||
            std::fprintf(f, "supervisor=%d\nsub=%d\nworker=%d\n%s", sim.supervisorPort(),
                         sim.subPort(), sim.workerPort(), proxyPorts.c_str()) < 0 ||
            std::fclose(f) != 0 || std::rename(part.c_str(), portsFile.c_str()) != 0) {
            std::fprintf(stderr, "farmsim: cannot write %s\n", portsFile.c_str());
            sim.stop();
            return 1;
        }
    }
    std::unique_ptr<FarmDbMirror> mirror;
    if (!farmDb.empty()) {
        mirror = std::make_unique<FarmDbMirror>(farmDb);
        auto lock = sim.lock();
        // The first copy is made before the loop, and its failure ends the program, so a wrong
        // database URL shows at once. Later failures are only reported.
        if (!mirror->mirror(sim.state())) {
            std::fprintf(stderr, "farmsim: cannot mirror into the farm database: %s\n",
                         mirror->error().c_str());
            sim.stop();
            return 1;
        }
    }
    // Ten checks a second for the signal or the end of the run; the farm
    // database follows once a second.
    bool mirrorFailed = false;
    // The motion gets a seed of its own, worked out from the farm's: seed 1 gives 7936. The same
    // --seed thus starts the motion the same way again.
    FarmMotion motion(motionRate, motionKinds, o.state.seed * 7919u + 17u);
    bool wasStill = false;
    // Owns nothing at first. While SIGUSR1 holds the farm, it keeps the farm's lock from one tick
    // to the next, which is what makes requests wait.
    std::unique_lock<std::recursive_mutex> held;
    // --run-for 3 ends after 30 ticks. Ticks pass while the farm is held too, so that time counts
    // towards the run.
    for (long ticks = 0; !gStop && (runFor == 0 || ticks < runFor * 10L); ++ticks) {
        ::usleep(100 * 1000);
        // Testing owns_lock() makes this act only on a change, so each message appears once.
        // Taking the lock may itself wait for whoever has it now.
        if (gHold && !held.owns_lock()) {
            held = sim.lock();
            std::fprintf(stderr, "farmsim: held (SIGUSR2 lets it go)\n");
        } else if (!gHold && held.owns_lock()) {
            held.unlock();
            std::fprintf(stderr, "farmsim: going on\n");
        }
        // Nothing below runs while the farm is held. The signal flags stay set and the asked
        // changes add up, to be served on the first tick after SIGUSR2.
        if (held.owns_lock()) {
            continue;
        }
#ifdef FARMSIM_WITH_PROXY
        // The timed flood compares for equality so that it starts on one tick only: --flood-after
        // 20 means tick 200.
        if (proxy && (gFlood || (floodAfter >= 0 && ticks == floodAfter * 10L))) {
            gFlood = 0;
            proxy->startFlood(flood);
        }
#endif
        // Read once, so that the comparison, the call and the message agree even if a signal
        // arrives between them.
        const bool still = gStill != 0;
        if (still != wasStill) {
            wasStill = still;
            sim.holdStill(still);
            std::printf("farmsim: %s motion %s\n", still ? "still" : "moving",
                        motion.countsText().c_str());
            std::fflush(stdout);
        }
        // Reads and clears in one step, so a signal arriving between the two is not lost. This
        // happens while the farm is still as well: changes asked for then are dropped and do not
        // come in a burst later.
        const int asked = gChanges.exchange(0);
        if (!still && (motionRate > 0 || asked > 0)) {
            auto lock = sim.lock();
            // 0.1 is the length of a tick in seconds and must follow the usleep above, or --motion
            // would no longer mean changes a second. The asked changes come on top, under the same
            // lock.
            motion.step(sim.state(), 0.1);
            for (int i = 0; i < asked; ++i) {
                motion.change(sim.state());
            }
        }
#ifdef FARMSIM_WITH_PROXY
        if (proxy && gCutFeed) {
            gCutFeed = 0;
            // The main loop reaches the proxy itself only through the runner's call(), here and
            // for the sizes below.
            proxy->call([](FarmSimProxy& p) { p.closeClients(); });
            std::printf("farmsim: change feed's clients cut off\n");
            std::fflush(stdout);
        }
#endif
        if (gSizes) {
            gSizes = 0;
            printSizes(sim);
#ifdef FARMSIM_WITH_PROXY
            if (proxy) {
                proxy->call([](FarmSimProxy& p) {
                    std::printf(
                        "farmsim: proxy sizes clients=%d feed_unsent=%lld catch_ups=%d "
                        "catch_up_unsent=%lld history=%d history_rows=%lld "
                        "history_bytes=%lld\n",
                        p.clientCount(), static_cast<long long>(p.feedBacklog()), p.openCatchUps(),
                        static_cast<long long>(p.catchUpBacklog()), p.historyMessages(),
                        static_cast<long long>(p.historyRows()),
                        static_cast<long long>(p.historyBytes()));
                    std::fflush(stdout);
                });
            }
#endif
        }
        // True at ticks 99, 199 and so on, so the first trim comes some 10 s after the start and
        // not at tick 0.
        if (ticks % kGiveBackTicks == kGiveBackTicks - 1) {
            giveBackFreeHeap();
        }
        // True at ticks 9, 19 and so on: the copy made before the loop is followed by the next one
        // about a second later. The lock keeps the records from changing while they are copied.
        if (mirror && ticks % 10 == 9) {
            auto lock = sim.lock();
            const bool ok = mirror->mirror(sim.state());
            // Reports the first failure of a row only. A success resets the mark, so fail, fail,
            // success, fail prints two messages.
            if (!ok && !mirrorFailed) {
                std::fprintf(stderr, "farmsim: mirroring into the farm database failed: %s\n",
                             mirror->error().c_str());
            }
            mirrorFailed = !ok;
        }
    }
    // Requests may be waiting for this lock and cannot finish until it is free, so it is released
    // before the proxy and the farm are shut down.
    if (held.owns_lock()) {
        held.unlock();
    }
#ifdef FARMSIM_WITH_PROXY
    // The proxy goes first, as it still uses the farm.
    proxy.reset();
#endif
    sim.stop();
    // The system takes the farm's memory back at once; freeing a large
    // farm record by record would keep the exit waiting for seconds.
    std::fflush(nullptr);
    // _Exit runs no destructors or exit handlers and does not flush the streams, hence the fflush
    // before it. Anything added to main that needs an orderly end must be closed above this point.
    std::_Exit(0);
}
