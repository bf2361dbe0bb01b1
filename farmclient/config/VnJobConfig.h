#pragma once

// One job type: a directory named after the type, found along a search
// path, holding the definition file "job.conf". Offers the definition's
// values, file names resolved against the type's directory.

#include "config/VnConfig.h"
#include "core/VnBase.h"
#include "core/VnString.h"

class VnClientConfig;
class VnEnv;
class VnStringList;

class VnJobConfig : public VnBase {
public:
    enum { kType = 76 };
    // The client version the definition's version keys are checked against.
    static constexpr float clientVersion = 7.5f;

    // Searches VNPATH, the worker template path of the client settings and
    // the two built-in template paths.
    explicit VnJobConfig(const VnString& type);
    VnJobConfig(const VnString& type, const VnString& searchpath);
    VnJobConfig(const VnJobConfig&) = delete;
    VnJobConfig& operator=(const VnJobConfig&) = delete;
    ~VnJobConfig() override;

    int type() const override { return kType; }
    // The job type's name (its directory once the definition is read). A
    // const type() returning the name beside the virtual type() of the
    // base would not compile: the two differ in their result alone.
    const VnString& jobtype() const { return _type; }

    bool valid() const { return _valid; }
    VnString option(const VnString& key, bool resolve) const;

    const VnString& gui_icon() const { return _gui_icon; }
    const VnString& gui_submit_binding() const { return _gui_submit_binding; }
    const VnString& gui_submit_library() const { return _gui_submit_library; }
    const VnString& callback_library() const { return _callback_library; }
    const VnString& gui_job_display_binding() const { return _gui_job_display_binding; }
    const VnString& gui_job_display_library() const { return _gui_job_display_library; }
    const VnString& gui_subjob_display_binding() const { return _gui_subjob_display_binding; }
    const VnString& gui_subjob_display_library() const { return _gui_subjob_display_library; }
    const VnString& execute_binding() const { return _execute_binding; }
    const VnString& execute_library() const { return _execute_library; }
    const VnString& detail() const { return _detail; }
    const VnString& version() const { return _version; }
    const VnString& minimum_vorn_version() const { return _minimum_vorn_version; }
    const VnString& required_vorn_version() const { return _required_vorn_version; }
    const VnString& short_detail() const { return _short_detail; }
    const VnString& path() const { return _path; }
    const VnString& directory() const { return _directory; }

    const VnString& job_priority() const { return _job_priority; }
    const VnString& job_cluster() const { return _job_cluster; }
    const VnString& job_requirements() const { return _job_requirements; }
    const VnString& job_restrictions() const { return _job_restrictions; }
    const VnString& job_reservations() const { return _job_reservations; }
    const VnString& job_kind() const { return _job_kind; }
    const VnString& job_label() const { return _job_label; }
    const VnString& job_account() const { return _job_account; }
    const VnString& job_hosts() const { return _job_hosts; }
    const VnString& job_groups() const { return _job_groups; }
    const VnString& job_flags() const { return _job_flags; }
    const VnString& job_cpus() const { return _job_cpus; }
    const VnString& job_name() const { return _job_name; }
    const VnString& job_status() const { return _job_status; }

    static VnString vn_dir();

    // The search path of the one-argument constructor.
    static VnString searchpath(const VnEnv& environment, const VnClientConfig& settings);

    // Appends the name of every valid job type along the search path made of
    // VNPATH, path, the worker template path and the built-in paths.
    static void available(const VnString& path, VnStringList& list);
    // The same with the environment and client settings given.
    static void available(const VnString& path, VnStringList& list, const VnEnv& environment,
                          const VnClientConfig& settings);

private:
    void _find(const VnString& searchpath);
    void _read(const VnString& directory);
    VnString _resolve(const VnString& value) const;

    bool _valid = false;
    VnString _type;
    VnConfig _options;
    VnString _gui_icon;
    VnString _gui_submit_binding;
    VnString _gui_submit_library;
    VnString _callback_library;
    VnString _gui_job_display_binding;
    VnString _gui_job_display_library;
    VnString _gui_subjob_display_binding;
    VnString _gui_subjob_display_library;
    VnString _submit_binding;
    VnString _submit_library;
    VnString _execute_binding;
    VnString _execute_library;
    VnString _display_binding;
    VnString _display_library;
    VnString _parent_type;
    VnString _detail;
    VnString _version;
    VnString _minimum_vorn_version;
    VnString _required_vorn_version;
    VnString _short_detail;
    VnString _path;
    VnString _directory;
    VnString _job_priority;
    VnString _job_cluster;
    VnString _job_requirements;
    VnString _job_restrictions;
    VnString _job_reservations;
    VnString _job_kind;
    VnString _job_label;
    VnString _job_account;
    VnString _job_hosts;
    VnString _job_groups;
    VnString _job_flags;
    VnString _job_cpus;
    VnString _job_name;
    VnString _job_status;
};
