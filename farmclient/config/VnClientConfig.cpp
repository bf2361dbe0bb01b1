/*
 * Turns the environment and one settings file into the client's settings, reusing earlier work
 * while nothing has changed. Both public constructors end in _build(), which gets the file through
 * parsedFile(), then looks for settings already made from the same parsed object and the same
 * environment values; on a hit it copies them, otherwise it works through the keys and stores a
 * copy for later. The two caches are shared by the process, each under its own mutex, and give out
 * shared pointers to const objects, so an entry can be dropped while another thread still reads
 * it. On either path usePasswordKey() runs.
 */
#include "config/VnClientConfig.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/VnConfig.h"
#include "config/VnDefaults.h"
#include "config/VnEnv.h"
#include "config/VnFlags.h"
#include "core/VnDebug.h"
#include "core/VnRsaPublicKey.h"

namespace {

// The parsed settings files of this process, each with the file's identity
// and age when it was read: a client made while the file is unchanged reads
// the parsed form again instead of the file (every call makes a client). A
// changed, replaced, created or removed file is read afresh.
struct ParsedFile {
    std::string path;
    // False when stat failed for whatever reason; the stamp fields below then stay zero and are
    // not compared.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    // The address of this object also stands for the file's state in BuiltSettings: a new parse
    // gives a new address, and settings built from the old one no longer match.
    std::shared_ptr<const VnConfig> file;
};

// Two absent files match whatever else the records hold, so a missing file is cached as well. The
// change time is compared besides the modification time because a program can set the latter back
// after an edit that keeps the size.
bool sameStamp(const ParsedFile& p, bool exists, const struct stat& st) {
    if (p.exists != exists) {
        return false;
    }
    return !exists ||
           (p.dev == st.st_dev && p.ino == st.st_ino && p.size == st.st_size &&
            p.mtime.tv_sec == st.st_mtim.tv_sec && p.mtime.tv_nsec == st.st_mtim.tv_nsec &&
            p.ctime.tv_sec == st.st_ctim.tv_sec && p.ctime.tv_nsec == st.st_ctim.tv_nsec);
}

std::shared_ptr<const VnConfig> parsedFile(const VnString& path) {
    static std::mutex mutex;
    static std::vector<ParsedFile>* cache = new std::vector<ParsedFile>();  // lives until exit
    struct stat st {};
    const bool exists = ::stat(path.value(), &st) == 0;
    {
        // The lock covers the search only. Reading and parsing run without it, so two threads may
        // parse the same file at once; the one that stores last then overwrites the other's entry.
        std::lock_guard<std::mutex> guard(mutex);
        for (const ParsedFile& p : *cache) {
            if (p.path == path.value() && sameStamp(p, exists, st)) {
                return p.file;
            }
        }
    }
    // The stamp is the one taken before the reading, so that a write during the reading shows up
    // as a difference in the second stat.
    ParsedFile fresh;
    fresh.path = path.value();
    fresh.exists = exists;
    if (exists) {
        fresh.dev = st.st_dev;
        fresh.ino = st.st_ino;
        fresh.size = st.st_size;
        fresh.mtime = st.st_mtim;
        fresh.ctime = st.st_ctim;
    }
    // Also made for an absent file: the object then holds no options and the lookups fall back to
    // their defaults.
    fresh.file = std::make_shared<const VnConfig>(path);
    // A file changed while it was read is read again next time.
    struct stat after {};
    const bool stillThere = ::stat(path.value(), &after) == 0;
    // The caller still gets what was read, it is just not stored. A file that appeared or vanished
    // in the meantime counts as changed too.
    if (stillThere != exists || (exists && !sameStamp(fresh, true, after))) {
        return fresh.file;
    }
    std::lock_guard<std::mutex> guard(mutex);
    // There is one entry for a path, so an outdated one is overwritten in place instead of being
    // left behind for the search to pass over.
    for (ParsedFile& p : *cache) {
        if (p.path == fresh.path) {
            p = fresh;
            return fresh.file;
        }
    }
    // With 16 paths stored, the front entry goes. It is the one added first, since neither a hit
    // nor an overwrite moves an entry.
    if (cache->size() >= 16) {
        cache->erase(cache->begin());
    }
    cache->push_back(fresh);
    return fresh.file;
}

// The text of a key, or the default when the key is missing or empty.
VnString text(const VnConfig& file, const char* key, const VnString& fallback) {
    const VnString& v = file.option(VnString(key));
    return v.length() > 0 ? v : fallback;
}

// A base-10 number read from the start of the value (sign, then digits);
// a missing key, no digits or 0 take the default.
int number(const VnConfig& file, const char* key, int fallback) {
    const VnString& v = file.option(VnString(key));
    const char* s = v.value();
    int i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    // Kept in 64 bits so that one more digit cannot overflow before the check: the largest step is
    // 2147483648 * 10 + 9.
    long long n = 0;
    for (; s[i] >= '0' && s[i] <= '9'; ++i) {
        n = n * 10 + (s[i] - '0');
        // Holds the number at the end of the int range: 3000000000 becomes 2147483647 and
        // -3000000000 becomes -2147483648. Further digits exceed the limit again and are cut back
        // the same way.
        if (n > 0x7fffffffLL) {
            n = 0x7fffffffLL + (negative ? 1 : 0);
        }
    }
    const int value = static_cast<int>(negative ? -n : n);
    // "12abc" gives 12, while "abc", "-" and "0" give the fallback, so a file cannot set a number
    // to zero.
    return value == 0 ? fallback : value;
}

// The settings made of one parsed file and the values they were made with
// (the environment's and the installation folder then in force), kept so
// that a client made while none of them changed copies them instead of
// working through the file again: every call makes a client.
struct BuiltSettings {
    // Holding the object keeps its address from being reused by a later parse, which sameInputs()
    // would take for the same file.
    std::shared_ptr<const VnConfig> file;
    std::string envDir;
    std::string envSupervisor;
    std::string envDomain;
    std::string vnDir;
    // Clients copy from this object and never receive it, so it stays as it was built.
    std::shared_ptr<const VnClientConfig> settings;
};

struct BuiltCache {
    enum { kKeep = 8 };
    std::mutex mutex;
    std::vector<BuiltSettings> entries;
};

BuiltCache& builtCache() {
    static BuiltCache* const cache = new BuiltCache();  // lives until exit
    return *cache;
}

// The file is compared by address, not by content. parsedFile() returns the same object while the
// stamp holds; a file rewritten with the same text merely causes one more build.
bool sameInputs(const BuiltSettings& b, const BuiltSettings& key) {
    return b.file == key.file && b.envDir == key.envDir && b.envSupervisor == key.envSupervisor &&
           b.envDomain == key.envDomain && b.vnDir == key.vnDir;
}

}  // namespace

VnClientConfig::VnClientConfig() {
    VnEnv environment;
    environment.setToEnv();
    _build(vn_default_string(VN_DEFAULT_CLIENT_CONFIG), environment);
}

VnClientConfig::VnClientConfig(const VnString& path, const VnEnv& environment) {
    _build(path, environment);
}

VnClientConfig::~VnClientConfig() = default;

// Meant for a newly constructed object: supervisor_hosts() appends, so a second run on the same
// object could add its hosts to those already listed.
void VnClientConfig::_build(const VnString& path, const VnEnv& environment) {
    // Both folder calls run at every construction, before the cache is searched, because the
    // resulting folder is part of the cache key.
    vn_default_set_vndir(environment.value(VnString("VN_DIR")), VN_DIR_LEVEL_ENVIRONMENT);

    // Section headers are skipped by this reader: every key of the file
    // counts, the last value of a key given twice wins.
    const std::shared_ptr<const VnConfig> parsed = parsedFile(path);
    // The texts taken from the file below are references into this object, which parsed keeps
    // alive to the end of the method.
    const VnConfig& file = *parsed;
    vn_default_set_vndir(file.option(VnString("vn_directory")), VN_DIR_LEVEL_FILE);

    const VnString& supervisor = environment.value(VnString("VN_SUPERVISOR"));
    const VnString& domain = environment.value(VnString("VN_DOMAIN"));
    BuiltSettings key;
    key.file = parsed;
    key.envDir = environment.value(VnString("VN_DIR")).value();
    key.envSupervisor = supervisor.value();
    key.envDomain = domain.value();
    // Read after both folder calls, so that the key holds the folder that results from them and
    // not the one from before.
    key.vnDir = vn_default_get_vndir().value();
    {
        BuiltCache& cache = builtCache();
        std::shared_ptr<const VnClientConfig> built;
        {
            // Only the pointer is taken under the lock. The settings are copied after its release,
            // which works because built holds them and they are const.
            std::lock_guard<std::mutex> guard(cache.mutex);
            for (const BuiltSettings& b : cache.entries) {
                if (sameInputs(b, key)) {
                    built = b.settings;
                    break;
                }
            }
        }
        if (built) {
            copySettings(*built);
            // The password key belongs to the process, not to this object. A client built from
            // another file may have set a different one since these settings were stored, so a hit
            // has to set it again.
            usePasswordKey();
            return;
        }
    }

    // The environment's text replaces both keys of the file. Without it the two keys add up: "a,b"
    // and "b c" list a, b, b and c, since duplicates are not dropped here, and the kept supervisor
    // text is the second, "b c".
    if (supervisor.length() > 0) {
        supervisor_hosts(supervisor);
    } else {
        supervisor_hosts(file.option(VnString("supervisor_host")));
        const VnString& more = file.option(VnString("vn_supervisor"));
        if (more.length() > 0) {
            supervisor_hosts(more);
        }
    }

    // The environment wins over "vn_domain", which wins over "supervisor_domain"; with none of
    // them set the domain stays empty.
    if (domain.length() > 0) {
        _vn_domain = domain;
    } else {
        _vn_domain = text(file, "vn_domain", file.option(VnString("supervisor_domain")));
    }
    _vn_region = file.option(VnString("vn_region"));

    const VnString none;
    _supervisor_logpath =
        text(file, "supervisor_logpath", vn_default_string(VN_DEFAULT_SUPERVISOR_LOGPATH));
    _worker_path_map = text(file, "worker_path_map", none);
    _worker_logpath = text(file, "worker_logpath", vn_default_string(VN_DEFAULT_WORKER_LOGPATH));
    _client_logpath = text(file, "client_logpath", none);
    _worker_address = text(file, "worker_address", none);
    _worker_template_path =
        text(file, "worker_template_path", vn_default_string(VN_DEFAULT_WORKER_TEMPLATE_PATH));
    _worker_logmode = text(file, "worker_logmode", vn_default_string(VN_DEFAULT_WORKER_LOGMODE));
    _client_path_map = text(file, "client_path_map", none);
    _client_cluster = text(file, "client_cluster", none);
    _client_host_domain = text(file, "client_host_domain", none);
    _client_account = text(file, "client_account", none);
    _client_restrictions = text(file, "client_restrictions", none);
    _client_drive_map = text(file, "client_drive_map", none);
    _client_priority = text(file, "client_priority", none);
    _client_p_agenda_priority = text(file, "client_p_agenda_priority", none);
    _client_mail_address = text(file, "client_mail_address", none);

    _client_timeout = number(file, "client_timeout", vn_default_int(VN_DEFAULT_CLIENT_TIMEOUT));
    _worker_port = number(file, "worker_port", vn_default_int(VN_DEFAULT_WORKER_PORT));
    _supervisor_port = number(file, "supervisor_port", vn_default_int(VN_DEFAULT_SUPERVISOR_PORT));
    _supervisor_sub_port =
        number(file, "supervisor_sub_port", vn_default_int(VN_DEFAULT_SUPERVISOR_SUB_PORT));
    _supervisor_http_port =
        number(file, "supervisor_http_port", vn_default_int(VN_DEFAULT_SUPERVISOR_HTTP_PORT));

    // Tested by presence, not by length, unlike the texts above: a key that is there with an empty
    // value is converted too and so replaces the default flags.
    if (file.exists(VnString("client_job_flags"))) {
        _client_job_flags = vn_job_flag_int(file.option(VnString("client_job_flags")));
    } else {
        _client_job_flags = vn_default_int(VN_DEFAULT_CLIENT_JOB_FLAGS);
    }
    _client_flags = vn_client_flag_int(file.option(VnString("client_flags")));

    // The key pair belongs to the deployment, so an installation can name
    // its supervisor's public key here instead of the one built in.
    _client_password_modulus =
        text(file, "client_password_modulus", VnString(VnRsaPublicKey::kBuiltinModulus));
    _client_password_exponent =
        text(file, "client_password_exponent", VnString(VnRsaPublicKey::kBuiltinExponent));
    // Comes before the copy below, so that the stored settings include the outcome of the key
    // check.
    usePasswordKey();

    // The Blank constructor does not call _build(); a public one would come back here without end.
    // It is private, which rules out make_shared.
    std::shared_ptr<VnClientConfig> built(new VnClientConfig(Blank()));
    built->copySettings(*this);
    key.settings = std::move(built);
    BuiltCache& cache = builtCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    // Two threads that both missed may each store an entry for the same inputs. The search takes
    // the first, and the other leaves in its turn as the oldest is erased at eight.
    if (cache.entries.size() >= BuiltCache::kKeep) {
        cache.entries.erase(cache.entries.begin());
    }
    cache.entries.push_back(std::move(key));
}

// When the pair is refused, this object still returns the refused texts; only
// client_password_key_valid() tells that they are not in force.
void VnClientConfig::usePasswordKey() {
    _client_password_key_valid =
        VnRsaPublicKey::setPasswordKey(_client_password_modulus, _client_password_exponent);
    if (!_client_password_key_valid) {
        VnDebug& d = *vn_debug_obj();
        d.lock();
        d.mark();
        d << "WARNING: client_password_modulus/client_password_exponent do not form a usable "
             "key - keeping the previous password key.\n";
        d.unlock();
    }
}

// A new setting must be added here as well as in _build(). If it is forgotten, the first client
// has the right value, while later ones, filled from the cache, keep the member's initial value.
void VnClientConfig::copySettings(const VnClientConfig& o) {
    _supervisor_hosts.clear();
    for (int i = 0; i < o._supervisor_hosts.length(); ++i) {
        // The list owns its entries, so each client needs its own copies; shared pointers would be
        // deleted more than once.
        if (const VnHostname* h = o._supervisor_hosts.get(i)) {
            _supervisor_hosts.push(new VnHostname(*h));
        }
    }
    _vn_domain = o._vn_domain;
    _vn_region = o._vn_region;
    _vn_supervisor = o._vn_supervisor;
    _supervisor_logpath = o._supervisor_logpath;
    _worker_path_map = o._worker_path_map;
    _worker_logpath = o._worker_logpath;
    _client_logpath = o._client_logpath;
    _worker_address = o._worker_address;
    _worker_template_path = o._worker_template_path;
    _worker_logmode = o._worker_logmode;
    _client_path_map = o._client_path_map;
    _client_cluster = o._client_cluster;
    _client_host_domain = o._client_host_domain;
    _client_account = o._client_account;
    _client_restrictions = o._client_restrictions;
    _client_drive_map = o._client_drive_map;
    _client_priority = o._client_priority;
    _client_p_agenda_priority = o._client_p_agenda_priority;
    _client_mail_address = o._client_mail_address;
    _client_password_modulus = o._client_password_modulus;
    _client_password_exponent = o._client_password_exponent;
    _client_password_key_valid = o._client_password_key_valid;
    _worker_port = o._worker_port;
    _supervisor_port = o._supervisor_port;
    _supervisor_sub_port = o._supervisor_sub_port;
    _supervisor_http_port = o._supervisor_http_port;
    _client_flags = o._client_flags;
    _client_job_flags = o._client_job_flags;
    _client_timeout = o._client_timeout;
}

// Splits at blanks and commas. The loop goes one step past the last character so that the last
// name is closed like the others. For "a, b", a is added at i = 1, nothing at i = 2 because start
// is 2 as well, and b at i = 4, the length.
void VnClientConfig::supervisor_hosts(const VnString& text) {
    _vn_supervisor = text;
    const char* s = text.value();
    const int n = text.length();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i == n || s[i] == ' ' || s[i] == ',') {
            if (i > start) {
                _supervisor_hosts.push(new VnHostname(VnString(s + start, i - start)));
            }
            start = i + 1;
        }
    }
}

// The caller must not use the pointer after the call, as it may have been deleted. Texts are
// compared as written, so one machine under two spellings gives two entries.
void VnClientConfig::add_supervisor_host(VnHostname* entry) {
    if (!entry) {
        return;
    }
    const VnString text = entry->value();
    for (int i = 0; i < _supervisor_hosts.length(); ++i) {
        const VnHostname* h = _supervisor_hosts.get(i);
        if (h && h->value() == text) {
            delete entry;
            return;
        }
    }
    _supervisor_hosts.push(entry);
}

// The fallback is chosen at reading time; the member stays as the file set it, and display() shows
// it that way.
const VnString& VnClientConfig::client_logpath() const {
    return _client_logpath.length() > 0 ? _client_logpath : _supervisor_logpath;
}

// Asks for the folder in force now, which a client made later may have changed.
VnString VnClientConfig::vn_directory() {
    return vn_default_get_vndir();
}

void VnClientConfig::display() const {
    VnDebug& d = *vn_debug_obj();
    d.lock();
    d << "vn_supervisor(s) total: " << _supervisor_hosts.length() << "\n";
    for (int i = 0; i < _supervisor_hosts.length(); ++i) {
        const VnHostname* h = _supervisor_hosts.get(i);
        if (h) {
            d << "vn_supervisor: " << h->value() << "\n";
        }
    }
    d << "vn_domain: " << _vn_domain << "\n";
    d << "vn_region: " << _vn_region << "\n";
    d << "supervisor_port: " << _supervisor_port << "\n";
    d << "supervisor_sub_port: " << _supervisor_sub_port << "\n";
    d << "supervisor_logpath: " << _supervisor_logpath << "\n";
    d << "worker_address: " << _worker_address << "\n";
    d << "worker_logmode: " << _worker_logmode << "\n";
    d << "worker_logpath: " << _worker_logpath << "\n";
    d << "worker_template_path: " << _worker_template_path << "\n";
    d << "worker_path_map: " << _worker_path_map << "\n";
    d << "worker_port: " << _worker_port << "\n";
    d << "client_logpath: " << _client_logpath << "\n";
    d << "client_path_map: " << _client_path_map << "\n";
    d << "client_cluster: " << _client_cluster << "\n";
    d << "client_host_domain: " << _client_host_domain << "\n";
    d << "client_account: " << _client_account << "\n";
    d << "client_restrictions: " << _client_restrictions << "\n";
    d << "client_drive_map: " << _client_drive_map << "\n";
    d << "client_mail_address: " << _client_mail_address << "\n";
    d << "client_priority: " << _client_priority << "\n";
    d << "client_p_agenda_priority: " << _client_p_agenda_priority << "\n";
    d << "client_flags: " << _client_flags << "\n";
    d << "client_job_flags: " << _client_job_flags << "\n";
    d << "client_timeout: " << _client_timeout << "\n";
    d.unlock();
}
