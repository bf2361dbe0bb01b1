/*
 * Keeps a job's environment as two parallel lists, variable names and their values, with a file
 * mask, a working directory and a table of mounts. One capture copies the running process; the
 * other runs a login program, collects what its shell prints and feeds that to revert. convert
 * writes the record as text lines and revert reads such text back, adding to the variables already
 * present, so a caller wanting a fresh set clears first. A name's position selects its value, so
 * the two lists must stay aligned. The login program's path is shared by the whole process behind
 * a mutex.
 */
#include "config/VnEnv.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "config/VnRegEx.h"

extern char** environ;

namespace {

std::mutex& loginmutex() {
    // A static inside the function is built on first use, so the login path can be set or read
    // even while other static objects are still being constructed.
    static std::mutex m;
    return m;
}

VnString& loginpath() {
    static VnString path("su");
    return path;
}

}  // namespace

VnEnv::VnEnv() = default;

VnEnv::VnEnv(const VnEnv& other) : VnPack(other) {
    copy(other);
}

VnEnv& VnEnv::operator=(const VnEnv& other) {
    if (&other != this) {
        copy(other);
    }
    return *this;
}

VnEnv::~VnEnv() = default;

void VnEnv::copy(const VnEnv& other) {
    copyFields(other);
}

const VnFieldTable& VnEnv::fields() {
    // Built once on the first call and not deleted, so references to the table stay valid even
    // while static objects are destroyed at exit. The numbers and names are the wire identity of
    // the fields; renumbering one changes the format that peers see.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnEnv, 1, _keys, "keys"),
                                     VN_FIELD(VnEnv, 2, _values, "values"),
                                     VN_FIELD(VnEnv, 3, _mask, "umask"),
                                     VN_FIELD(VnEnv, 4, _cwd, "cwd"),
                                     VN_FIELD(VnEnv, 5, _mounts, "mounts"),
                                 });
    return table;
}

// A record decoded from a peer may carry more names than values; the names
// without a value read as empty and are never written back out.
int VnEnv::_find(const VnString& name) const {
    // A linear scan that stops at the first match, so with a repeated name the earliest entry
    // wins. Null slots are stepped over.
    for (int i = 0; i < _keys.length(); ++i) {
        const VnString* k = _keys.get(i);
        if (k && *k == name) {
            return i;
        }
    }
    return -1;
}

const VnString& VnEnv::value(const VnString& name) const {
    const int i = _find(name);
    if (i < 0 || i >= _values.length() || !_values.get(i)) {
        // The result is a reference into this object, here to its empty member, so it must not
        // outlive the object. An absent name and an empty value look alike; exists tells them
        // apart.
        return _empty;
    }
    return *_values.get(i);
}

bool VnEnv::exists(const VnString& name) const {
    return _find(name) >= 0;
}

void VnEnv::set(const VnString& name, const VnString& value) {
    const int i = _find(name);
    if (i < 0) {
        // Fill the gap before appending, or the new value would land beside an older name. With 3
        // names and 1 value, two empty values go in first and the new pair then sits at index 3 in
        // both lists.
        while (_values.length() < _keys.length()) {
            _values.push(new VnString);
        }
        _keys.push(new VnString(name));
        _values.push(new VnString(value));
        return;
    }
    while (_values.length() <= i) {
        _values.push(new VnString);
    }
    VnString* v = _values.get(i);
    if (v) {
        *v = value;
    } else {
        _values.set(new VnString(value), i);
    }
}

void VnEnv::clear() {
    _keys.clear();
    _values.clear();
}

void VnEnv::setToEnv() {
    clear();
    for (char** e = environ; e && *e; ++e) {
        const char* entry = *e;
        const char* eq = std::strchr(entry, '=');
        if (eq) {
            _keys.push(new VnString(entry, static_cast<int>(eq - entry)));
            _values.push(new VnString(eq + 1));
        } else {
            _keys.push(new VnString(entry));
            _values.push(new VnString);
        }
    }
    // The mask can be read only by setting it, so a temporary 0 goes in and the old mask is put
    // back at once.
    const mode_t m = ::umask(0);
    ::umask(m);
    _mask = static_cast<int>(m);
    std::vector<char> dir(10240);
    // When getcwd fails, the previous working directory is kept.
    if (::getcwd(dir.data(), dir.size())) {
        _cwd = dir.data();
    }
}

void VnEnv::loginprogram(const VnString& path) {
    std::lock_guard<std::mutex> lock(loginmutex());
    loginpath() = path;
}

void VnEnv::setToEnv(const VnString& user, const VnString& shell) {
    // Take a copy under the lock, so that the mutex is not held while the login program runs.
    VnString program;
    {
        std::lock_guard<std::mutex> lock(loginmutex());
        program = loginpath();
    }
    // The marker line separates the variables from anything a login script prints before them. The
    // backslashes keep shell aliases from replacing the commands. The mask is printed last, in the
    // name=value form that revert reads.
    const char* script =
        "\\echo __WIPE__ && \\echo __VNSTART__ && \\env && \\echo -n umask= && umask";
    std::vector<std::string> args{program.value()};
    if (shell.length() > 0) {
        args.emplace_back("-s");
        args.emplace_back(shell.value());
    }
    args.emplace_back("-");
    args.emplace_back(user.value());
    args.emplace_back("-c");
    args.emplace_back(script);
    // These pointers refer to the characters inside args, so args must be complete by now: adding
    // another string could move the ones already there.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps both pipe ends out of the started program, apart from the copy that dup2
    // places on its standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        setToEnv();
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The login program must never wait for a password on our terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        setToEnv();
        return;
    }
    std::string output;
    char buffer[4096];
    // Read until end of file, which comes once no process holds the write end; that is why this
    // process closed its own copy first. An interrupted read is simply repeated.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    // Collect the ended child so that it does not stay behind as a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    std::string captured;
    size_t pos = 0;
    // Look for a line that equals the marker exactly and keep what follows. From
    // "Hello\n__VNSTART__\nHOME=/h\numask=0022\n" the part kept is "HOME=/h\numask=0022\n".
    while (pos < output.size()) {
        const size_t end = output.find('\n', pos);
        if (end == std::string::npos) {
            break;
        }
        if (output.compare(pos, end - pos, "__VNSTART__") == 0) {
            captured = output.substr(end + 1);
            break;
        }
        pos = end + 1;
    }
    // revert appends, so the old variables have to go first.
    clear();
    revert(captured.data(), static_cast<int>(captured.size()));
}

void VnEnv::mount(const VnString& name, const VnString& value) {
    _mounts.set(new VnString(value), name);
}

const VnString& VnEnv::mount(const VnString& name) const {
    const VnString* v = _mounts.get(name);
    return v ? *v : _empty;
}

bool VnEnv::mount(const VnString& name, VnString& first, VnString& second, VnString& third) const {
    const VnString* v = _mounts.get(name);
    if (!v) {
        return false;
    }
    // The three parts are appended to the caller's strings, so these should be empty beforehand.
    _mountsplit(*v, first, second, third);
    return true;
}

int VnEnv::mountcount() const {
    VnStringList names;
    mounts(names);
    return names.length();
}

void VnEnv::mounts(VnStringList& list) const {
    VnStringList borrowed;
    // The table hands out its own key strings. They are copied for the caller, and the forget
    // below lets go of them so that the temporary list does not free what the table still owns.
    _mounts.keys(borrowed);
    for (int i = 0; i < borrowed.length(); ++i) {
        list.push(new VnString(*borrowed.get(i)));
    }
    borrowed.forget();
}

void VnEnv::mountclear() {
    _mounts.clear();
}

namespace {

// "name|value|ignored": the name before the first bar, the value between the
// first and a second bar (empty without a bar).
void splitdrive(const char* s, int n, VnString& name, VnString& value) {
    int bar = 0;
    while (bar < n && s[bar] != '|') {
        ++bar;
    }
    name = VnString(s, bar);
    if (bar >= n) {
        value = VnString();
        return;
    }
    int end = bar + 1;
    while (end < n && s[end] != '|') {
        ++end;
    }
    value = VnString(s + bar + 1, end - bar - 1);
}

}  // namespace

void VnEnv::mountmap(const VnString& text) {
    mountmap(text.value(), text.length());
}

void VnEnv::mountmap(const char* bytes, int length) {
    if (!bytes || length <= 0) {
        return;
    }
    int start = 0;
    while (start < length) {
        int end = start;
        while (end < length && bytes[end] != '\n') {
            ++end;
        }
        VnString name, value;
        splitdrive(bytes + start, end - start, name, value);
        mount(name, value);
        start = end + 1;
    }
}

void VnEnv::_mountsplit(const VnString& value, VnString& first, VnString& second, VnString& third) {
    const char* s = value.value();
    const int n = value.length();
    // "a:b@c" gives a, b and c; "a@c" gives a and c and leaves the second part alone; a text
    // without "@" goes whole into the third.
    if (!value.haschar('@')) {
        third += value;
        return;
    }
    int i = 0;
    while (i < n && s[i] != ':' && s[i] != '@') {
        ++i;
    }
    first.append(s, i);
    if (i < n && s[i] == '@') {
        third.append(s + i + 1, n - i - 1);
        return;
    }
    int j = i + 1;
    while (j < n && s[j] != '@') {
        ++j;
    }
    second.append(s + i + 1, j - i - 1);
    if (j < n) {
        third.append(s + j + 1, n - j - 1);
    }
}

VnString VnEnv::convert() const {
    VnString out;
    char mask[32];
    // The mask is written in octal, to match the base 8 reading in revert: 18 becomes "22" and is
    // read back as 18.
    std::snprintf(mask, sizeof mask, "%o", static_cast<unsigned int>(_mask));
    out += "umask=";
    out += mask;
    out += "\ncwd=";
    out += _cwd;
    VnStringList names;
    mounts(names);
    for (int i = 0; i < names.length(); ++i) {
        out += "\ndrivemap=";
        out += *names.get(i);
        out += '|';
        out += mount(*names.get(i));
    }
    const int n = _keys.length() < _values.length() ? _keys.length() : _values.length();
    for (int i = 0; i < n; ++i) {
        const VnString* k = _keys.get(i);
        const VnString* v = _values.get(i);
        out += '\n';
        if (k) {
            out += *k;
        }
        out += '=';
        if (v) {
            out += *v;
        }
    }
    return out;
}

void VnEnv::revert(const VnString& text) {
    revert(text.value(), text.length());
}

void VnEnv::revert(const char* s, int n) {
    if (!s || n <= 0) {
        return;
    }
    VnRegEx function("^\\(\\) {");
    bool sawmask = false;
    bool sawcwd = false;
    int i = 0;
    while (i < n) {
        int eq = i;
        while (eq < n && s[eq] != '=') {
            ++eq;
        }
        // Reading stops here for good, but what was taken from earlier lines stays.
        if (eq >= n || eq == i) {
            return;  // an empty name, or no "=" left: the reading ends
        }
        const VnString name(s + i, eq - i);
        int end = eq + 1;
        while (end < n && s[end] != '\n') {
            ++end;
        }
        VnString value(s + eq + 1, end - eq - 1);
        i = end + 1;

        // Only the first umask line sets the mask, and likewise the first cwd line the directory.
        // convert writes both ahead of the variables, so a variable that happens to be called
        // umask comes back as a variable.
        if (!sawmask && name == VnString("umask")) {
            sawmask = true;
            _mask = static_cast<int>(std::strtol(value.value(), nullptr, 8));
            continue;
        }
        if (!sawcwd && name == VnString("cwd")) {
            sawcwd = true;
            _cwd = value;
            continue;
        }
        if (name == VnString("drivemap")) {
            VnString drive, path;
            splitdrive(value.value(), value.length(), drive, path);
            mount(drive, path);
            continue;
        }
        if (function.match(value) && end < n) {
            // An exported shell function runs on, line feeds included, to a
            // line that starts with the closing brace.
            int k = end;
            // Starting at the line feed, bytes are added until a brace directly follows a line
            // feed. For "f=() { a\n}\nB=1" the value becomes "() { a\n}" and reading resumes at B.
            char previous = '\0';
            while (k < n) {
                const char c = s[k++];
                value += c;
                if (c == '}' && previous == '\n') {
                    break;
                }
                previous = c;
            }
            if (k < n && s[k] == '\n') {
                ++k;
            }
            i = k;
        }
        _keys.push(new VnString(name));
        _values.push(new VnString(value));
    }
}

// Takes over the variables alone; mask, working directory and mounts keep their own settings.
void VnEnv::modify(const VnEnv& other) {
    _keys.copy(other._keys);
    _values.copy(other._values);
}

VnString VnEnv::valueEnv(const VnString& name) {
    const char* v = std::getenv(name.value());
    // An unset variable and an empty one both give the empty text.
    return v ? VnString(v) : VnString();
}

void VnEnv::setEnv(const VnString& name, const VnString& value) {
    ::setenv(name.value(), value.value(), 1);
}
