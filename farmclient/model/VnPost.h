#pragma once

#include "core/VnAddress.h"
#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

class VnCallback;

// A listener's registration for the triggers of one job: when the triggers
// fire, the supervisor tells address:port. The waiting call registers one for
// its own port; as a job callback it is one of the language "post".
class VnPost : public VnPack {
public:
    enum { kType = 133 };

    VnPost() = default;
    VnPost(const VnPost& other);
    VnPost& operator=(const VnPost& other);
    ~VnPost() override = default;

    void copy(const VnPost& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("post"); }

    // Id of the job whose triggers are watched.
    int pid() const { return pid_; }
    void pid(int pid) { pid_ = pid; }
    int id() const { return id_; }
    void id(int id) { id_ = id; }
    int port() const { return port_; }
    void port(int port) { port_ = port; }
    const VnString& triggers() const { return triggers_; }
    void triggers(const VnString& text) { triggers_ = text; }
    void triggers(const char* bytes, int length);
    const VnAddress& address() const { return address_; }
    void address(const VnAddress& address) { address_ = address; }

    // A new job callback (the caller owns it) that posts to this listener:
    // pid and triggers of the post, language "post", code "address:port".
    VnCallback* callback() const;

private:
    int pid_ = -1;
    int id_ = -1;
    int port_ = -1;
    VnString triggers_;
    VnAddress address_;
};
