#pragma once

// The client library's view of the farm settings, built afresh from the
// process environment and the main configuration file at every
// construction: supervisor hosts and ports, farm domain and region, worker
// port, log paths, the conversation time-out and the defaults new jobs take.

#include "core/VnBase.h"
#include "core/VnHostname.h"
#include "core/VnHostnameList.h"
#include "core/VnString.h"

class VnEnv;

class VnClientConfig : public VnBase {
public:
    enum { kType = 75 };

    // From the process environment and the file of text default 301.
    VnClientConfig();
    // From the given environment snapshot and configuration file: lets tools
    // and tests point the settings somewhere else than the machine's own.
    VnClientConfig(const VnString& path, const VnEnv& environment);
    VnClientConfig(const VnClientConfig&) = delete;
    VnClientConfig& operator=(const VnClientConfig&) = delete;
    ~VnClientConfig() override;

    int type() const override { return kType; }

    VnHostnameList& supervisor_hosts() { return _supervisor_hosts; }
    const VnHostnameList& supervisor_hosts() const { return _supervisor_hosts; }
    // Sets the supervisor text and appends one entry per host it names.
    void supervisor_hosts(const VnString& text);
    // Takes ownership; an entry already listed (by its text) is deleted.
    void add_supervisor_host(VnHostname* entry);

    const VnString& vn_domain() const { return _vn_domain; }
    const VnString& vn_region() const { return _vn_region; }
    const VnString& vn_supervisor() const { return _vn_supervisor; }
    const VnString& supervisor_logpath() const { return _supervisor_logpath; }
    const VnString& worker_path_map() const { return _worker_path_map; }
    const VnString& worker_logpath() const { return _worker_logpath; }
    // The client log path, or the supervisor log path when it is not set.
    const VnString& client_logpath() const;
    const VnString& worker_address() const { return _worker_address; }
    const VnString& worker_template_path() const { return _worker_template_path; }
    const VnString& worker_logmode() const { return _worker_logmode; }
    const VnString& client_path_map() const { return _client_path_map; }
    const VnString& client_cluster() const { return _client_cluster; }
    const VnString& client_host_domain() const { return _client_host_domain; }
    const VnString& client_account() const { return _client_account; }
    const VnString& client_restrictions() const { return _client_restrictions; }
    const VnString& client_drive_map() const { return _client_drive_map; }
    const VnString& client_priority() const { return _client_priority; }
    const VnString& client_p_agenda_priority() const { return _client_p_agenda_priority; }
    const VnString& client_mail_address() const { return _client_mail_address; }
    int worker_port() const { return _worker_port; }
    int supervisor_port() const { return _supervisor_port; }
    int supervisor_sub_port() const { return _supervisor_sub_port; }
    int supervisor_http_port() const { return _supervisor_http_port; }
    int client_flags() const { return _client_flags; }
    int client_job_flags() const { return _client_job_flags; }
    int client_timeout() const { return _client_timeout; }
    // The supervisor's public password key (64 and 8 hexadecimal digits),
    // the built-in key unless "client_password_modulus" and
    // "client_password_exponent" name another. Constructing the settings
    // makes it the key passwords are encrypted with; a key that is not
    // usable is refused with a debug record and the previous key stays.
    const VnString& client_password_modulus() const { return _client_password_modulus; }
    const VnString& client_password_exponent() const { return _client_password_exponent; }
    bool client_password_key_valid() const { return _client_password_key_valid; }

    static VnString vn_directory();

    // Writes the settings to the debug stream, one line each.
    void display() const;

private:
    struct Blank {};
    explicit VnClientConfig(Blank) {}
    void _build(const VnString& path, const VnEnv& environment);
    // Every setting of other (the host list as copies of its entries).
    void copySettings(const VnClientConfig& other);
    // The checks and notes of the password key pair, done for every client.
    void usePasswordKey();

    VnHostnameList _supervisor_hosts;
    VnString _vn_domain;
    VnString _vn_region;
    VnString _vn_supervisor;
    VnString _supervisor_logpath;
    VnString _worker_path_map;
    VnString _worker_logpath;
    VnString _client_logpath;
    VnString _worker_address;
    VnString _worker_template_path;
    VnString _worker_logmode;
    VnString _client_path_map;
    VnString _client_cluster;
    VnString _client_host_domain;
    VnString _client_account;
    VnString _client_restrictions;
    VnString _client_drive_map;
    VnString _client_priority;
    VnString _client_p_agenda_priority;
    VnString _client_mail_address;
    VnString _client_password_modulus;
    VnString _client_password_exponent;
    bool _client_password_key_valid = true;
    int _worker_port = 0;
    int _supervisor_port = 0;
    int _supervisor_sub_port = 0;
    int _supervisor_http_port = 0;
    int _client_flags = 0;
    int _client_job_flags = 0;
    int _client_timeout = 0;
};
