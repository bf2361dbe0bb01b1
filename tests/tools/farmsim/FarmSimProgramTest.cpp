// The farmsim program as CI and developers start it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BuildPaths.h"
#include "FarmSimFixture.h"
#include "TempFolder.h"
#include "api/VnQuery.h"
#include "core/VnConnection.h"
#include "core/VnIntro.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"

namespace {

pid_t spawn(const std::vector<std::string>& args, const std::string& output = std::string()) {
    std::vector<char*> argv;
    std::string program = vntest::builtPath(FARMSIM_BINARY);
    argv.push_back(&program[0]);
    std::vector<std::string> copy = args;
    for (std::string& a : copy) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!output.empty()) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::close(fd);
            }
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The exit status, or -1 when the process has not ended within ms.
int waitFor(pid_t pid, int ms) {
    for (int waited = 0; waited <= ms; waited += 20) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::map<std::string, int> readPorts(const std::string& path, int ms) {
    std::map<std::string, int> ports;
    for (int waited = 0; waited <= ms && ports.empty(); waited += 20) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) {
                ports[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
            }
        }
        if (ports.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return ports;
}

// A ping of the port; false when no reply frame came.
bool pingReply(int port, VnMessage& reply) {
    VnMessage request(400);
    return farmSimExchange(port, VnConnection::kTcp, request, reply, 2000);
}

int pingTag(int port) {
    VnMessage reply;
    return pingReply(port, reply) && dynamic_cast<VnIntro*>(reply.content()) ? reply.tag() : -1;
}

// Stops a spawned farm; its exit status (-1 when it had to be killed).
int terminate(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = waitFor(pid, 5000);
    if (status < 0) {
        ::kill(pid, SIGKILL);
        waitFor(pid, 5000);
    }
    return status;
}

#ifdef FARMSIM_SERVES_PROXY
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How often `word` stands in `text`.
int occurrences(const std::string& text, const std::string& word) {
    int n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++n;
    }
    return n;
}

// A connection to the loopback port that reads only when told; its receive
// buffer small unless `fast`, so that what it leaves unread stays with the
// farm. -1 when it cannot connect.
int connectSlowly(int port, bool fast = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    if (!fast) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

// A web socket client of the change feed that has sent its opening.
int feedClient(int port) {
    const int fd = connectSlowly(port);
    const std::string opening =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (fd >= 0 && ::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL) !=
                       static_cast<ssize_t>(opening.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads what has arrived without waiting; false once the peer has ended
// the connection. Adds the bytes read to `total`.
bool drainNow(int fd, long long& total) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            total += n;
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
}
#endif

// A figure of a process's status in KiB ("VmRSS", "VmHWM"); -1 when it
// cannot be read.
long statusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    return -1;
}

// The resident size of a process in KiB; -1 when it cannot be read.
long residentKb(pid_t pid) {
    return statusKb(pid, "VmRSS");
}

#ifdef FARMSIM_SERVES_PROXY
// A farm that holds still (rate 0), its catch-up history filled by a flood
// of its own rows right after the start (tens of megabytes); its pid, or
// -1 with `failure` said when it did not come up flooded.
pid_t startFloodedFarm(const vntest::TempFolder& folder, std::map<std::string, int>& ports,
                       std::string& failure) {
    const std::string portsFile = folder.file("ports");
    const std::string output = folder.file("out");
    const pid_t pid = spawn({"--supervisor-port",
                             "0",
                             "--sub-port",
                             "-1",
                             "--worker-port",
                             "0",
                             "--proxy-port",
                             "0",
                             "--catchup-port",
                             "0",
                             "--jobs",
                             "300",
                             "--workers",
                             "20",
                             "--rate",
                             "0",
                             "--proxy-history-mb",
                             "64",
                             "--proxy-history",
                             "100000",
                             "--proxy-history-rows",
                             "1000000",
                             "--flood-after",
                             "1",
                             "--flood",
                             "3",
                             "--flood-kind",
                             "updates",
                             "--run-for",
                             "120",
                             "--ports-file",
                             portsFile},
                            output);
    if (pid <= 0) {
        failure = "farmsim did not start";
        return -1;
    }
    ports = readPorts(portsFile, 60000);
    bool flooded = false;
    for (int i = 0; i < 300 && !flooded; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        flooded = readAll(output).find("flood ended") != std::string::npos;
    }
    if (ports.count("catchup") == 0 || !flooded) {
        terminate(pid);
        failure = "no flooded proxy: " + readAll(output);
        return -1;
    }
    return pid;
}

// A flooded farm of a test's own (see startFloodedFarm); pid -1 with
// `failure` said when it did not come up.
struct FloodedFarm {
    FloodedFarm() {
        pid = folder.path().empty() ? -1 : startFloodedFarm(folder, ports, failure);
        if (folder.path().empty()) {
            failure = "no temporary folder";
        }
    }
    const vntest::TempFolder folder{"farmsimflooded"};
    std::map<std::string, int> ports;
    std::string failure;
    pid_t pid = -1;
};

// Asks the farm's catch-up port for its whole history and reads the reply
// until more than `enough` bytes have come and then nothing more for half
// a second (60 s at most: a pause before that is the farm's thread waiting
// its turn on a busy machine, not the reply's end). Its bytes; `sample` is
// called between reads.
long long readWholeCatchUp(int port, long long enough, const std::function<void()>& sample) {
    const int fd = connectSlowly(port, true);
    if (fd < 0) {
        return -1;
    }
    unsigned char ask[16] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
    if (::send(fd, ask, sizeof ask, MSG_NOSIGNAL) != 16) {
        ::close(fd);
        return -1;
    }
    long long reply = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto lastBytes = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        if (i % 25 == 0) {
            sample();
        }
        const long long had = reply;
        if (!drainNow(fd, reply)) {
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (reply > had) {
            lastBytes = now;
        } else if (reply > enough && now - lastBytes > std::chrono::milliseconds(500)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fd);
    return reply;
}
#endif
}  // namespace

TEST(FarmSimProgramTest, ServesUntilTerminated) {
    const vntest::TempFolder folder("farmsimprog");
    ASSERT_FALSE(folder.path().empty());
    const std::string& dir = folder.path();
    const std::string portsFile = dir + "/ports";
    const pid_t pid = spawn({"--proxy-port", "-1", "--supervisor-port", "0", "--sub-port", "0",
                             "--worker-port", "0", "--jobs", "5", "--workers", "2", "--run-for",
                             "60", "--ports-file", portsFile, "--log-folder", dir + "/logs"});
    ASSERT_GT(pid, 0);
    const auto ports = readPorts(portsFile, 10000);
    // Supervisor, sub and worker ports (and the proxy's when it is built in).
    if (ports.count("supervisor") && ports.count("sub") && ports.count("worker")) {
        EXPECT_EQ(pingTag(ports.at("supervisor")), 1);
        EXPECT_EQ(pingTag(ports.at("worker")), 1);
        EXPECT_EQ(pingTag(ports.at("sub")), 1);
    } else {
        ADD_FAILURE() << "no ports file from farmsim";
    }
    ::kill(pid, SIGTERM);
    int status = waitFor(pid, 5000);
    if (status < 0) {
        ::kill(pid, SIGKILL);
        status = waitFor(pid, 5000);
        ADD_FAILURE() << "farmsim did not stop at SIGTERM";
    }
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/logs/job"));
}

TEST(FarmSimProgramTest, BadArgumentsEndWithUsage) {
    const vntest::TempFolder folder("farmsimargs");
    ASSERT_FALSE(folder.path().empty());
    const std::string blank = folder.path() + "/blank";
    std::ofstream(blank) << "\n\r\n\n";
    const std::vector<std::vector<std::string>> cases = {
        {"--names-file", folder.path() + "/missing"},
        {"--names-file", blank},
        {"--jobs", "many"},
        {"--supervisor-port", "70000"},
        {"--rate", "-1"},
        {"--no-such-option", "1"},
        {"--seed"},
        {"--bind", "10.0.0.1", "--run-for", "1"},
        {"--ping-form", "fancy"},
        {"--supervisor-mode", "sleepy"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        const pid_t pid = spawn(args);
        ASSERT_GT(pid, 0);
        const int status = waitFor(pid, 10000);
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -1);
        if (status == -1) {
            ::kill(pid, SIGKILL);
            waitFor(pid, 5000);
        }
    }
}

TEST(FarmSimProgramTest, OldPeerOptionsAnswerInTheOlderForms) {
    const vntest::TempFolder folder("farmsimprog");
    ASSERT_FALSE(folder.path().empty());
    const std::string& dir = folder.path();
    const std::string portsFile = dir + "/ports";
    const pid_t pid = spawn({"--proxy-port", "-1", "--supervisor-port", "0", "--sub-port", "-1",
                             "--worker-port", "0", "--jobs", "2", "--workers", "1", "--run-for",
                             "60", "--old-peer", "--ping-form", "none", "--ports-file", portsFile});
    ASSERT_GT(pid, 0);
    const auto ports = readPorts(portsFile, 10000);
    VnMessage reply;
    if (ports.count("supervisor") != 0 && pingReply(ports.at("supervisor"), reply)) {
        EXPECT_EQ(reply.tag(), 1);
        EXPECT_EQ(reply.version(), 529);
        EXPECT_EQ(reply.content(), nullptr);
    } else {
        ADD_FAILURE() << "farmsim did not answer";
    }
    EXPECT_EQ(terminate(pid), 0);
}

// SIGUSR1 holds the farm as a stopped supervisor: connections are taken
// and nothing is answered; SIGUSR2 lets it answer again.
TEST(FarmSimProgramTest, HeldBySigusr1ItAnswersAgainAfterSigusr2) {
    const vntest::TempFolder folder("farmsimprog");
    ASSERT_FALSE(folder.path().empty());
    const std::string portsFile = folder.path() + "/ports";
    const pid_t pid =
        spawn({"--proxy-port", "-1", "--supervisor-port", "0", "--sub-port", "-1", "--worker-port",
               "0", "--jobs", "5", "--workers", "2", "--run-for", "60", "--ports-file", portsFile});
    ASSERT_GT(pid, 0);
    const auto ports = readPorts(portsFile, 10000);
    ASSERT_EQ(ports.count("supervisor"), 1u);
    const int port = ports.at("supervisor");
    EXPECT_EQ(pingTag(port), 1);
    ::kill(pid, SIGUSR1);
    // The farm takes the signal at its next tenth of a second: pings until
    // one goes unanswered (it waits its two seconds), for 10 s at most.
    bool silent = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!silent && std::chrono::steady_clock::now() < until) {
        silent = pingTag(port) == -1;
    }
    EXPECT_TRUE(silent) << "the held farm still answered";
    ::kill(pid, SIGUSR2);
    bool answered = false;
    for (int i = 0; i < 10 && !answered; ++i) {
        answered = pingTag(port) == 1;
    }
    EXPECT_TRUE(answered) << "the farm did not answer after SIGUSR2";
    EXPECT_EQ(terminate(pid), 0);
}

#ifdef FARMSIM_WRITES_FRAMES
// The frames of --output-folder are real pictures of each format, and the
// third frame of each writing job is missing.
TEST(FarmSimProgramTest, OutputFramesArePicturesOfEachFormat) {
    const vntest::TempFolder folder("farmsimprog");
    ASSERT_FALSE(folder.path().empty());
    const std::string frames = folder.path() + "/frames";
    const pid_t pid = spawn({"--proxy-port",
                             "-1",
                             "--supervisor-port",
                             "0",
                             "--sub-port",
                             "-1",
                             "--worker-port",
                             "0",
                             "--jobs",
                             "48",
                             "--workers",
                             "16",
                             "--work-items",
                             "4",
                             "--rate",
                             "20",
                             "--work-seconds",
                             "2",
                             "--run-for",
                             "60",
                             "--output-folder",
                             frames});
    ASSERT_GT(pid, 0);
    const std::map<std::string, std::string> magic = {{".png", "\x89PNG"},
                                                      {".jpg", "\xFF\xD8\xFF"},
                                                      {".tif", "II*"},
                                                      {".exr", "\x76\x2F\x31\x01"}};
    std::map<std::string, int> found;
    int missingThird = 0;
    for (int waited = 0; waited < 30000 && found.size() < magic.size(); waited += 200) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        found.clear();
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(frames, error)) {
            const std::string ext = entry.path().extension().string();
            if (magic.count(ext) == 0) {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            std::string head(magic.at(ext).size(), '\0');
            in.read(&head[0], static_cast<std::streamsize>(head.size()));
            EXPECT_EQ(head, magic.at(ext)) << entry.path() << " " << in.gcount() << " of "
                                           << std::filesystem::file_size(entry.path(), error);
            ++found[ext];
            missingThird += entry.path().string().find(".0003.") != std::string::npos ? 1 : 0;
        }
    }
    EXPECT_EQ(found.size(), magic.size());
    EXPECT_EQ(missingThird, 0);
    // Written by the farm's own threads: a frame handed to OpenImageIO's
    // and OpenEXR's pools (a thread per core each) waited for them, and on
    // a loaded machine a busy farm's ticks stalled behind its frames.
    std::error_code error;
    const auto tasks =
        std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error);
    const long threads = std::distance(tasks, std::filesystem::directory_iterator());
    EXPECT_LE(threads, 10) << "threads of farmsim after writing frames";
    EXPECT_EQ(terminate(pid), 0);
}
#endif

#ifdef FARMSIM_SERVES_PROXY
// A peer of the change feed that stops reading, and one that opens catch-up
// connections without end, leave the farm's memory as it was: the feed
// client that leaves more unread than the catch-up history holds is cut
// off (while one that reads goes on), and of too many catch-up connections
// the oldest are closed. The farm kept every frame for a reader that never
// read, and grew by megabytes a second for each.
TEST(FarmSimProgramTest, ReadersThatLeaveTooMuchUnreadAreCutOff) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Under a sanitizer the farm makes its frames several times slower and
    // its allocator neither keeps nor gives back memory as the system's
    // does: what this measures (a backlog's bytes within the test's bound,
    // resident memory) is the normal build's to measure.
    GTEST_SKIP() << "measures the farm's pace and resident memory, not kept under a sanitizer";
#endif
    const vntest::TempFolder folder("farmsimfeed");
    ASSERT_FALSE(folder.path().empty());
    const std::string portsFile = folder.file("ports");
    const std::string output = folder.file("out");
    // A farm whose rows change at every look, with a small history (the
    // cut-off then comes after a few megabytes, the least it allows).
    const pid_t pid =
        spawn({"--supervisor-port", "0",   "--sub-port",     "-1",     "--worker-port",      "0",
               "--proxy-port",      "0",   "--catchup-port", "0",      "--proxy-history-mb", "1",
               "--proxy-scan-ms",   "100", "--jobs",         "2000",   "--workers",          "200",
               "--work-items",      "24",  "--rate",         "20",     "--work-seconds",     "10",
               "--run-for",         "120", "--ports-file",   portsFile},
              output);
    ASSERT_GT(pid, 0);
    const auto ports = readPorts(portsFile, 60000);
    if (ports.count("proxy") == 0 || ports.count("catchup") == 0) {
        terminate(pid);
        FAIL() << "no proxy ports from farmsim: " << readAll(output);
    }
    const int stalled = feedClient(ports.at("proxy"));
    const int reading = feedClient(ports.at("proxy"));
    ASSERT_GE(stalled, 0);
    ASSERT_GE(reading, 0);
    // More catch-up connections than are kept, none of them asking.
    const int catchUps = 70;
    std::vector<int> idle;
    for (int i = 0; i < catchUps; ++i) {
        idle.push_back(connectSlowly(ports.at("catchup")));
        ASSERT_GE(idle.back(), 0);
    }
    long long read = 0;
    bool readerOpen = true;
    std::string said;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && readerOpen &&
           (said.find("change-feed client cut off") == std::string::npos ||
            occurrences(said, "catch-up connection closed") < catchUps - 64)) {
        readerOpen = drainNow(reading, read);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        said = readAll(output);
    }
    EXPECT_EQ(occurrences(said, "change-feed client cut off"), 1) << said;
    EXPECT_EQ(occurrences(said, "catch-up connection closed"), catchUps - 64) << said;
    EXPECT_TRUE(readerOpen) << "the client that reads was cut off too";
    EXPECT_GT(read, 0);
    // What the stalled client is given still comes, then its end: the farm
    // left off sending (at most the bound, 8 MB, and what the system held).
    long long stalledRead = 0;
    bool stalledOpen = true;
    for (int i = 0; i < 2000 && stalledOpen && stalledRead < (64 << 20); ++i) {
        stalledOpen = drainNow(stalled, stalledRead);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(stalledOpen) << stalledRead << " bytes read and the feed still sends";
    EXPECT_LT(stalledRead, 32 << 20);
    // The oldest catch-up connections were closed, the newest kept.
    long long ignored = 0;
    for (int i = 0; i < catchUps; ++i) {
        EXPECT_EQ(drainNow(idle[i], ignored), i >= catchUps - 64) << "catch-up connection " << i;
        ::close(idle[i]);
    }
    ::close(stalled);
    ::close(reading);
    EXPECT_EQ(terminate(pid), 0);
}
#endif

#ifdef FARMSIM_SERVES_PROXY
// What the farm frees after its work goes back to the system within
// seconds: the allocator kept it for the thread that freed it, so that one
// catch-up of a full history left farmsim 190 MB bigger for good, and at
// 5,000 jobs with a client attached it kept some 100 MB free.
TEST(FarmSimProgramTest, GivesTheHeapItFreedBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Under a sanitizer the farm makes its frames several times slower and
    // its allocator neither keeps nor gives back memory as the system's
    // does: what this measures (a backlog's bytes within the test's bound,
    // resident memory) is the normal build's to measure.
    GTEST_SKIP() << "measures the farm's pace and resident memory, not kept under a sanitizer";
#endif
    const FloodedFarm farm;
    ASSERT_GT(farm.pid, 0) << farm.failure;
    const pid_t pid = farm.pid;
    const std::map<std::string, int>& ports = farm.ports;
    const long before = residentKb(pid);
    // The whole history at once: tens of megabytes read back, made into a
    // reply and sent.
    const long long enough = 32 << 20;
    long most = before;
    const long long reply = readWholeCatchUp(ports.at("catchup"), enough,
                                             [&] { most = std::max(most, residentKb(pid)); });
    EXPECT_GT(reply, enough) << "the catch-up brought less than the flood kept";
    // Within 30 s, less than half of what the catch-up took is still held
    // (some of it stays free among the farm's live records).
    most = std::max(most, residentKb(pid));
    long now = most;
    for (int i = 0; i < 300 && now - before > (most - before) / 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        now = residentKb(pid);
    }
    EXPECT_GT(most - before, 32 * 1024) << "the catch-up took little memory: nothing to give back";
    EXPECT_LE(now - before, (most - before) / 2)
        << "resident KiB: " << before << " before the catch-up of " << reply << " bytes, " << most
        << " at most, " << now << " after it";
    EXPECT_EQ(terminate(pid), 0);
}
#endif

#ifdef FARMSIM_SERVES_PROXY
// A catch-up of the whole history takes about the reply's size at its
// peak: the farm decoded the whole range, encoded the reply and then the
// socket copied it, three times the reply at once.
TEST(FarmSimProgramTest, ACatchUpTakesAboutItsOwnSizeAtItsPeak) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "measures the farm's resident memory, not kept under a sanitizer";
#endif
    const FloodedFarm farm;
    ASSERT_GT(farm.pid, 0) << farm.failure;
    const pid_t pid = farm.pid;
    const std::map<std::string, int>& ports = farm.ports;
    const long before = residentKb(pid);
    // The peak counted from here on (the flood's own peak set aside).
    {
        std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
        clear << "5";
    }
    const long peakBefore = statusKb(pid, "VmHWM");
    if (peakBefore < 0 || peakBefore > before + 4096) {
        terminate(pid);
        GTEST_SKIP() << "the system does not let the peak be counted afresh";
    }
    const long long enough = 32 << 20;
    const long long reply = readWholeCatchUp(ports.at("catchup"), enough, [] {});
    const long peak = statusKb(pid, "VmHWM");
    std::printf("FIGURE catch-up of %lld KiB: peak %ld KiB above the farm before it\n",
                reply / 1024, peak - before);
    EXPECT_GT(reply, enough) << "the catch-up brought less than the flood kept";
    EXPECT_LT(peak - before, reply / 1024 * 3 / 2)
        << "resident KiB: " << before << " before the catch-up of " << reply << " bytes, " << peak
        << " at its peak";
    EXPECT_EQ(terminate(pid), 0);
}

// A flood goes on at the pace of the client that reads while another reads
// nothing: that one is cut off at the bound of a slow reader. The flood
// waited for every client, so the one that read nothing held it for all
// the others, below that bound and for good.
TEST(FarmSimProgramTest, AFloodKeepsItsPaceBesideAClientThatReadsNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "measures the farm's pace, not kept under a sanitizer";
#endif
    const vntest::TempFolder folder("farmsimflood");
    ASSERT_FALSE(folder.path().empty());
    const std::string portsFile = folder.file("ports");
    const std::string output = folder.file("out");
    // Frames of job rows (about 2 KB each), a history of 1 MB: a reader is
    // cut off past 8 MB unread.
    const pid_t pid = spawn({"--supervisor-port",  "0",       "--sub-port",   "-1",
                             "--worker-port",      "0",       "--proxy-port", "0",
                             "--catchup-port",     "0",       "--jobs",       "100",
                             "--workers",          "10",      "--rate",       "0",
                             "--proxy-history-mb", "1",       "--flood",      "4",
                             "--flood-kind",       "updates", "--run-for",    "120",
                             "--ports-file",       portsFile},
                            output);
    ASSERT_GT(pid, 0);
    const auto ports = readPorts(portsFile, 60000);
    if (ports.count("proxy") == 0) {
        terminate(pid);
        FAIL() << "no proxy port from farmsim: " << readAll(output);
    }
    const int stalled = feedClient(ports.at("proxy"));
    ASSERT_GE(stalled, 0);
    const int reading = feedClient(ports.at("proxy"));
    ASSERT_GE(reading, 0);
    // The reading client's opening answered (the stalled one's was first).
    long long read = 0;
    for (int i = 0; i < 3000 && read == 0; ++i) {
        ASSERT_TRUE(drainNow(reading, read));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(read, 0) << "the feed never answered the opening";
    ASSERT_EQ(::kill(pid, SIGRTMIN), 0);
    bool open = true;
    std::string said;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && open &&
           said.find("flood ended") == std::string::npos) {
        open = drainNow(reading, read);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        said = readAll(output);
    }
    EXPECT_TRUE(open) << "the client that reads was cut off";
    EXPECT_NE(said.find("flood ended"), std::string::npos) << said;
    EXPECT_EQ(occurrences(said, "change-feed client cut off"), 1) << said;
    // Well past what the stalled client may leave unread (8 MB) and what
    // the system holds for it.
    EXPECT_GT(read, 32LL << 20) << "the reading client got " << read << " bytes: " << said;
    ::close(stalled);
    ::close(reading);
    EXPECT_EQ(terminate(pid), 0);
}
#endif
