/*
 * Describes a listener and turns that description into a job callback. Field transfer and copying
 * go through the shared helpers of the base class, while callback() builds a new object from pid,
 * triggers, address and port; id_ is not passed on.
 */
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
    copyFields(other);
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
    // The port must be set by now, as the default -1 would be written out as ":-1".
    code += port_;
    cb->code(code);
    return cb;
}

const VnFieldTable& VnPost::fields() {
    // Row order is the encode order, so pid (2) goes out before id (1); moving a row changes the
    // wire format.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnPost, kPidField, pid_, "pid"),
                                     VN_FIELD(VnPost, kIdField, id_, "id"),
                                     VN_FIELD(VnPost, kPortField, port_, "port"),
                                     VN_FIELD(VnPost, kTriggersField, triggers_, "triggers"),
                                     VN_FIELD(VnPost, kAddressField, address_, "address"),
                                 });
    return table;
}
