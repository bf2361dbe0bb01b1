#include "model/VnPost.h"

#include "model/VnCallback.h"

namespace {
// Encode order: pid, id, port, triggers, address.
enum : short { kIdField = 1, kPidField = 2, kAddressField = 3, kPortField = 4, kTriggersField = 5 };
// The callback language that delivers to a listening port.
constexpr int kPostLanguage = 6;
}  // namespace

VnPost::VnPost(const VnPost& other) : VnPack(other) {
    copy(other);
}

VnPost& VnPost::operator=(const VnPost& other) {
    copy(other);
    return *this;
}

void VnPost::copy(const VnPost& other) {
    if (&other == this) {
        return;
    }
    pid_ = other.pid_;
    id_ = other.id_;
    port_ = other.port_;
    triggers_ = other.triggers_;
    address_ = other.address_;
}

void VnPost::triggers(const char* bytes, int length) {
    triggers_ = VnString(bytes, length);
}

VnCallback* VnPost::callback() const {
    VnCallback* cb = new VnCallback();
    cb->pid(pid_);
    cb->triggers(triggers_);
    cb->language(kPostLanguage);
    VnString code = address_.stringvalue();
    code += ':';
    code += port_;
    cb->code(code);
    return cb;
}

void VnPost::encode() {
    store(kPidField, pid_);
    store(kIdField, id_);
    store(kPortField, port_);
    store(kTriggersField, triggers_);
    store(kAddressField, address_);
}

void VnPost::decode() {
    restore(kPidField, pid_);
    restore(kIdField, id_);
    restore(kPortField, port_);
    restore(kTriggersField, triggers_);
    restore(kAddressField, address_);
}

void VnPost::encodeXML() {
    storeXML("pid", pid_);
    storeXML("id", id_);
    storeXML("port", port_);
    storeXML("triggers", triggers_);
    storeXML("address", address_);
}

void VnPost::decodeXML() {
    restoreXML("pid", pid_);
    restoreXML("id", id_);
    restoreXML("port", port_);
    restoreXML("triggers", triggers_);
    restoreXML("address", address_);
}
