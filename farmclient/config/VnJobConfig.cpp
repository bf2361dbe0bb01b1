/*
 * Locates a job type's directory along a colon-separated search path, reads its job.conf and keeps
 * the values as fields and as an option table. A constructor passes the path to _find(), which
 * picks the directory, and _read() then loads the file, checks the versions and fills the fields.
 * File names go through _resolve(), which depends on the directory being stored first. The static
 * available() walks such a path itself and then builds one object per name found, keeping the
 * names whose object turns out valid.
 */
#include "config/VnJobConfig.h"

#include <set>
#include <string>

#include "config/VnClientConfig.h"
#include "config/VnDefaults.h"
#include "config/VnEnv.h"
#include "core/VnDir.h"
#include "core/VnFile.h"
#include "core/VnPath.h"
#include "core/VnStringList.h"

namespace {

// The elements of a ":"-separated path; empty elements are skipped.
void elements(const VnString& searchpath, VnStringList& out) {
    const char* s = searchpath.value();
    const int n = searchpath.length();
    int start = 0;
    // The loop runs one step past the last character so that the final element is closed without a
    // trailing colon; testing i == n first avoids reading s[n] as a separator. For "/a::/b" it
    // pushes "/a" at i = 2, nothing at i = 3 and "/b" at i = 6.
    for (int i = 0; i <= n; ++i) {
        if (i == n || s[i] == ':') {
            if (i > start) {
                out.push(new VnString(s + start, i - start));
            }
            start = i + 1;
        }
    }
}

VnString join(const VnString& dir, const VnString& name) {
    VnString out(dir);
    // The length test has to come first, since the last character is read at length - 1. "/a" and
    // "/a/" both give "/a/x" for the name "x".
    if (dir.length() == 0 || dir.get(dir.length() - 1) != '/') {
        out += '/';
    }
    out += name;
    return out;
}

}  // namespace

VnJobConfig::VnJobConfig(const VnString& type) : _type(type) {
    VnEnv environment;
    environment.setToEnv();
    VnClientConfig settings;
    _find(searchpath(environment, settings));
}

VnJobConfig::VnJobConfig(const VnString& type, const VnString& searchpath) : _type(type) {
    _find(searchpath);
}

VnJobConfig::~VnJobConfig() = default;

VnString VnJobConfig::vn_dir() {
    return vn_default_get_vndir();
}

// The order is a precedence: _find() stops at the first match, so VNPATH overrides the client
// settings, and those override the built-in paths. An empty part merely leaves neighbouring
// colons, which elements() skips.
VnString VnJobConfig::searchpath(const VnEnv& environment, const VnClientConfig& settings) {
    VnString path(environment.value(VnString("VNPATH")));
    path += ':';
    path += settings.worker_template_path();
    path += ':';
    path += vn_default_string(VN_DEFAULT_CLIENT_TEMPLATE_PATH);
    path += ':';
    path += vn_default_string(VN_DEFAULT_WORKER_TEMPLATE_PATH);
    return path;
}

// When nothing matches, _valid keeps its initial false, while path() still tells where the search
// went.
void VnJobConfig::_find(const VnString& searchpath) {
    _path = searchpath;
    VnStringList dirs;
    elements(searchpath, dirs);
    for (int i = 0; i < dirs.length(); ++i) {
        const VnString& dir = *dirs.get(i);
        VnDir entries(dir);
        for (int k = 0; k < entries.length(); ++k) {
            const VnString* entry = entries.get(k);
            if (!entry || !(*entry == _type)) {
                continue;
            }
            const VnString candidate = join(dir, *entry);
            // A plain file bearing the type's name does not end the search; later directories are
            // still tried.
            if (VnDir::isdir(candidate)) {
                _read(candidate);
                // The first matching directory is final, even if _read() left the object invalid:
                // a broken copy early in the path hides a good one further on.
                return;
            }
        }
    }
}

void VnJobConfig::_read(const VnString& directory) {
    // Set before anything else because _resolve() joins relative file names to it.
    _directory = directory;
    const VnString file = join(directory, VnString("job.conf"));
    if (!VnFile::exists(file)) {
        _valid = false;
        return;
    }
    VnConfig definition(file);
    _options.inherit(definition);
    _valid = definition.valid();

    // A version key that is empty or not a number sets no limit. With clientVersion 7.5, a minimum
    // of "8.0" clears _valid and "7.5" passes. A failed check does not stop the reading, so the
    // fields below are filled for an invalid type too.
    const VnString& minimum = _options.option(VnString("minimum_vorn_version"));
    if (minimum.length() > 0 && minimum.isfloat() && minimum.floatvalue() > clientVersion) {
        _valid = false;
    }
    // Needs an exact match, so both "7.0" and "8.0" fail against 7.5. The float comparison works
    // for 7.5 because that number has an exact binary form.
    const VnString& required = _options.option(VnString("required_vorn_version"));
    if (required.length() > 0 && required.isfloat() && required.floatvalue() != clientVersion) {
        _valid = false;
    }
    // Replacing the name is possible here because _find() returns right after this call and
    // compares no further entries with _type.
    _type = directory;

    auto get = [this](const char* key) { return _options.option(VnString(key)); };
    // A binding read with the platform suffix wins together with its library;
    // without one both come from the plain keys.
    auto pair = [&](const char* binding, const char* library, VnString& b, VnString& l) {
        const std::string bl = std::string(binding) + "_linux";
        const std::string ll = std::string(library) + "_linux";
        b = get(bl.c_str());
        l = get(ll.c_str());
        // The binding alone decides which pair is used. With only execute_library_linux set, the
        // suffixed library is dropped and both values come from execute_binding and
        // execute_library.
        if (b.length() == 0) {
            b = get(binding);
            l = get(library);
        }
        l = _resolve(l);
    };

    _gui_icon = _resolve(get("gui_icon"));
    pair("gui_submit_binding", "gui_submit_library", _gui_submit_binding, _gui_submit_library);
    _callback_library = _resolve(get("callback_library"));
    pair("gui_job_display_binding", "gui_job_display_library", _gui_job_display_binding,
         _gui_job_display_library);
    pair("gui_subjob_display_binding", "gui_subjob_display_library", _gui_subjob_display_binding,
         _gui_subjob_display_library);
    _submit_binding = get("submit_binding");
    _submit_library = _resolve(get("submit_library"));
    pair("execute_binding", "execute_library", _execute_binding, _execute_library);
    _display_binding = get("display_binding");
    _display_library = _resolve(get("display_library"));
    _parent_type = get("parent_type");
    _detail = get("detail");
    _version = get("version");
    _minimum_vorn_version = minimum;
    _required_vorn_version = required;
    _short_detail = get("short_detail");
    _job_priority = get("job_priority");
    _job_cluster = get("job_cluster");
    _job_requirements = get("job_requirements");
    _job_restrictions = get("job_restrictions");
    _job_reservations = get("job_reservations");
    _job_kind = get("job_kind");
    _job_label = get("job_label");
    _job_account = get("job_account");
    _job_hosts = get("job_hosts");
    _job_groups = get("job_groups");
    _job_flags = get("job_flags");
    _job_cpus = get("job_cpus");
    _job_name = get("job_name");
    _job_status = get("job_status");
}

VnString VnJobConfig::_resolve(const VnString& value) const {
    // An unset file name must stay empty; join() would otherwise turn it into the type's directory
    // with a slash at the end.
    if (value.length() == 0) {
        return value;
    }
    if (VnPath(value).isFullPath()) {
        return value;
    }
    // With the directory "/jobs/render", the value "lib/x.so" becomes "/jobs/render/lib/x.so".
    return join(_directory, value);
}

VnString VnJobConfig::option(const VnString& key, bool resolve) const {
    const VnString& value = _options.option(key);
    return resolve ? _resolve(value) : value;
}

void VnJobConfig::available(const VnString& path, VnStringList& list) {
    VnEnv environment;
    environment.setToEnv();
    VnClientConfig settings;
    available(path, list, environment, settings);
}

// Appends to list without clearing it. The extra path ranks just below VNPATH and above the
// configured and built-in directories.
void VnJobConfig::available(const VnString& path, VnStringList& list, const VnEnv& environment,
                            const VnClientConfig& settings) {
    VnString searchpath(environment.value(VnString("VNPATH")));
    if (path.length() > 0) {
        searchpath += ':';
        searchpath += path;
    }
    searchpath += ':';
    searchpath += settings.worker_template_path();
    searchpath += ':';
    searchpath += vn_default_string(VN_DEFAULT_CLIENT_TEMPLATE_PATH);
    searchpath += ':';
    searchpath += vn_default_string(VN_DEFAULT_WORKER_TEMPLATE_PATH);
    searchpath += ':';

    // Holds each name once however many directories offer it, and makes the result come out sorted
    // by name rather than in path order.
    std::set<std::string> seen;
    VnStringList dirs;
    elements(searchpath, dirs);
    for (int i = 0; i < dirs.length(); ++i) {
        const VnString& dir = *dirs.get(i);
        VnDir entries(dir);
        for (int k = 0; k < entries.length(); ++k) {
            const VnString* entry = entries.get(k);
            // Skipping a leading dot drops "." and ".." along with hidden directories.
            if (!entry || entry->length() == 0 || entry->get(0) == '.') {
                continue;
            }
            const std::string name(entry->value(), static_cast<size_t>(entry->length()));
            if (seen.count(name) || !VnDir::isdir(join(dir, *entry))) {
                continue;
            }
            // Recorded only after the directory test, so a plain file does not block a directory
            // of the same name later in the path.
            seen.insert(name);
        }
    }
    for (const std::string& name : seen) {
        const VnString type(name.data(), static_cast<int>(name.size()));
        // Looks the name up again over the same path, so the verdict is that of the directory
        // _find() would choose. If /a/x is invalid and /b/x is good, with /a first, x is not
        // listed.
        VnJobConfig candidate(type, searchpath);
        if (candidate.valid()) {
            // Pushes the bare name, as candidate.jobtype() is the directory path by now.
            list.push(new VnString(type));
        }
    }
}
