#include "api/VnApiFlight.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/VnApiConfig.h"
#include "api/VnProcessEnv.h"
#include "config/VnConfig.h"
#include "config/VnExpression.h"
#include "config/VnRegEx.h"
#include "core/VnConnection.h"
#include "core/VnDir.h"
#include "core/VnFile.h"
#include "model/VnJob.h"

namespace {

void out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void err(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

const char* suffix(VnFlightCheckType type) {
    switch (type) {
        case VN_INSTANCE_PREFLIGHT:
            return "/instance/pre";
        case VN_INSTANCE_POSTFLIGHT:
            return "/instance/post";
        case VN_AGENDA_PREFLIGHT:
            return "/agenda/pre";
        case VN_AGENDA_POSTFLIGHT:
            return "/agenda/post";
    }
    return "";
}

const VnString* jobcommands(const VnJob& job, VnFlightCheckType type) {
    switch (type) {
        case VN_INSTANCE_PREFLIGHT:
            return &job.preflights();
        case VN_INSTANCE_POSTFLIGHT:
            return &job.postflights();
        case VN_AGENDA_PREFLIGHT:
            return &job.agenda_preflights();
        case VN_AGENDA_POSTFLIGHT:
            return &job.agenda_postflights();
    }
    return nullptr;
}

// A check file runs only when it is a program: a regular file (after
// following links) that this process may execute.
bool runnable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    return ::access(path.c_str(), X_OK) == 0;
}

// The program file to start: a name with "/" as it is, any other looked up
// along PATH of the job's environment (the name as it is when none fits, so
// the start fails with the system's own error).
std::string locate(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const std::string path = VnProcessEnv::value(VnString("PATH")).str();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string dir = path.substr(start, end - start);
        if (dir.empty()) {
            dir = ".";
        }
        const std::string candidate = dir + "/" + program;
        if (runnable(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return program;
}

// Starts `program` with the argument vector and the job's environment, waits
// for it and turns the outcome into the launcher's result. `notice` is
// written to standard output by the child before it starts the program.
// Everything the child needs is prepared before fork(), so that the child of
// a threaded process only writes, starts the program and exits.
int launch(const std::string& program, const std::vector<std::string>& args,
           const std::string& notice, bool shfallback) {
    std::vector<std::string> envstrings = VnProcessEnv::entries();
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(envstrings.size() + 1);
    for (const std::string& e : envstrings) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    // The fallback for a script without "#!": /bin/sh reads it as a file.
    const std::string shell = "/bin/sh";
    std::vector<char*> shargv = {const_cast<char*>("sh"), const_cast<char*>(program.c_str()),
                                 nullptr};

    // The child reports a failed start through this pipe; a successful
    // start closes it (close-on-exec) and the parent reads nothing.
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        report[0] = report[1] = -1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (report[0] >= 0) {
            ::close(report[0]);
            ::close(report[1]);
        }
        err("ERROR: unable to create new process... exiting.\n");
        return -1;
    }
    if (pid == 0) {
        if (report[0] >= 0) {
            ::close(report[0]);
        }
        size_t done = 0;
        while (done < notice.size()) {
            const ssize_t n = ::write(1, notice.data() + done, notice.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        int code = errno;
        if (code == ENOEXEC && shfallback) {
            ::execve(shell.c_str(), shargv.data(), envp.data());
            code = errno;
        }
        if (report[1] >= 0) {
            const ssize_t ignored = ::write(report[1], &code, sizeof code);
            (void)ignored;
        }
        ::_exit(1);
    }
    if (report[1] >= 0) {
        ::close(report[1]);
    }
    if (report[0] >= 0) {
        int code = 0;
        ssize_t n;
        do {
            n = ::read(report[0], &code, sizeof code);
        } while (n < 0 && errno == EINTR);
        ::close(report[0]);
        if (n == static_cast<ssize_t>(sizeof code)) {
            err(std::string("ERROR: problem encountered - ") + std::strerror(code) + "\n");
        }
    }

    int status = 0;
    pid_t w;
    do {
        w = ::waitpid(pid, &status, WUNTRACED);
    } while (w < 0 && errno == EINTR);
    if (w < 0) {
        err("ERROR: problem with waitpid(" + std::to_string(pid) + ").\n");
        return -1;
    }
    if (WIFSTOPPED(status)) {
        err("ERROR: process stopped by signal(" + std::to_string(WSTOPSIG(status)) + ")\n");
        // Nobody would ever continue or collect it: end it rather than
        // leave a stopped process (and the streams it holds) behind.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    if (WIFSIGNALED(status)) {
        std::string line =
            "ERROR: child terminated by a signal(" + std::to_string(WTERMSIG(status)) + ")";
#ifdef WCOREDUMP
        if (WCOREDUMP(status)) {
            line += "... core dumped.";
        }
#endif
        err(line + "\n");
        return -1;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) {
        err("ERROR: non-zero child exit status: " + std::to_string(code) + "\n");
        return code;
    }
    out("INFO: execution successful.\n");
    return 0;
}

void setexitcode(int result) {
    VnProcessEnv::set(VnString("VN_SYSTEM_EXIT_CODE"), VnString(result));
}

}  // namespace

VnStringList _vn_get_worker_flight_checks(VnFlightCheckType type) {
    // A worker that does not answer leaves the section empty: no checks.
    VnConfig worker;
    vnworkerconfig(VnString("localhost"), worker);
    return _vn_get_worker_flight_checks(type, worker);
}

VnStringList _vn_get_worker_flight_checks(VnFlightCheckType type, const VnConfig& worker) {
    VnStringList checks;
    VnStringList dirs;
    VnExpression::split(worker.option(VnString("worker_flight_check_path")), dirs);
    // Skips the directory's own entries and a bare ".txt" only: every other
    // entry is a check, and one that cannot run fails where the worker's
    // log shows it instead of being left out unseen.
    VnRegEx skip(VnString("^(\\.|\\.\\.|\\.txt)$"));
    skip.caseless(true);
    for (int i = 0; i < dirs.length(); ++i) {
        const VnString* d = dirs.get(i);
        if (!d || d->length() == 0) {
            continue;
        }
        const VnString dir = *d + suffix(type);
        if (!VnDir::isdir(dir)) {
            continue;
        }
        VnDir listing(dir);
        for (int k = 0; k < listing.length(); ++k) {
            const VnString* entry = listing.get(k);
            if (!entry || entry->length() == 0 || skip.match(*entry)) {
                continue;
            }
            checks.push(new VnString(dir + "/" + *entry));
        }
    }
    return checks;
}

namespace {

int runchecks(const VnJob& job, VnFlightCheckType type, const VnStringList& files) {
    struct Check {
        VnString text;
        bool file;
    };
    std::vector<Check> checks;
    if (const VnString* field = jobcommands(job, type)) {
        VnStringList commands;
        VnExpression::split(*field, commands);
        for (int i = 0; i < commands.length(); ++i) {
            if (const VnString* c = commands.get(i)) {
                checks.push_back({*c, false});
            }
        }
    }
    for (int i = 0; i < files.length(); ++i) {
        if (const VnString* f = files.get(i)) {
            checks.push_back({*f, true});
        }
    }
    for (size_t n = 0; n < checks.size(); ++n) {
        const Check& check = checks[n];
        out("INFO: running flightcheck [" + std::to_string(n) + ":" + check.text.str() + "]\n");
        const int result = check.file ? _vn_run_check_file(check.text) : vnsystem(check.text);
        if (result != 0) {
            err("ERROR: flight-check command[" + check.text.str() +
                "] returned non-zero exit code[" + std::to_string(result) + "]. " +
                "Stopping processing of any additional flight-checks " + "and returning.\n");
            return result;
        }
    }
    return 0;
}

}  // namespace

int _vn_run_flight_checks(const VnJob& job, VnFlightCheckType type) {
    return runchecks(job, type, _vn_get_worker_flight_checks(type));
}

int _vn_run_flight_checks(const VnJob& job, VnFlightCheckType type, const VnConfig& worker) {
    return runchecks(job, type, _vn_get_worker_flight_checks(type, worker));
}

int vnsystem(const VnString& shell, unsigned char login, const VnString& command) {
    VnConnection::init();
    const int result = _vnsystem_unix(shell, login, command);
    setexitcode(result);
    return result;
}

int vnsystem(const VnString& shell, const VnString& command) {
    return vnsystem(shell, 0, command);
}

int vnsystem(const VnString& command) {
    return vnsystem(VnString(), 0, command);
}

int _vnsystem_unix(const VnString& shell, unsigned char login, const VnString& command) {
    const std::string sh = shell.length() > 0 ? shell.str() : std::string("/bin/sh");
    std::string name = VnFile::filename(VnString(sh.c_str())).str();
    if (name.empty()) {
        name = sh;
    }
    if (login) {
        name = "-" + name;
    }
    const std::string notice =
        "INFO: Using shell: " + sh + "\n" + "COMMAND: " + command.str() + "\n";
    return launch(locate(sh), {name, "-c", command.str()}, notice, false);
}

int _vnsystem_win32(const VnString&, unsigned char, const VnString&) {
    return -1;
}

int _vn_run_check_file(const VnString& path) {
    VnConnection::init();
    const std::string program = path.str();
    const int result = launch(program, {program}, "COMMAND: " + program + "\n", true);
    setexitcode(result);
    return result;
}
