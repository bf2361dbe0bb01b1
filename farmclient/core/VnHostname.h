#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// One entry of a host list: a host name or address, an optional port (0: the
// caller's default port) and an optional id (-1: none). Its text form is
// "host" or "host:port". A supervisor's redirect carries one.
class VnHostname : public VnPack {
public:
    enum { kType = 63 };

    VnHostname() = default;
    // The text is taken as the host as it stands; a colon stays in the host.
    explicit VnHostname(const VnString& host) : host_(host) {}
    VnHostname(const VnString& host, int port) : host_(host), port_(port) {}
    VnHostname(const VnString& host, int port, int id) : host_(host), port_(port), id_(id) {}
    VnHostname(const VnHostname& other);
    VnHostname& operator=(const VnHostname& other);
    // Parses the text form "host[:port]"; the id is kept.
    VnHostname& operator=(const VnString& text);
    ~VnHostname() override = default;

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("host_name"); }

    void copy(const VnHostname& other);
    // Host before the first ":", port the number after it (0 when absent).
    void copy(const VnString& text);

    // "host", or "host:port" when the port is not 0.
    VnString value() const;
    void value(const VnString& text) { copy(text); }
    const VnString& host() const { return host_; }
    void host(const VnString& host) { host_ = host; }
    int port() const { return port_; }
    void port(int port) { port_ = port; }
    int id() const { return id_; }
    void id(int id) { id_ = id; }

private:
    VnString host_;
    int port_ = 0;
    int id_ = -1;
};
