/*
 * Keeps a host entry's text, port and id, and converts between the fields and the "host:port"
 * form. Copying and assignment both go through copy(), so the parsing rules sit in one place, and
 * the field table ties the same three members to their stream ids and XML names.
 */
#include "core/VnHostname.h"

// Field table of the stream and XML forms, written in this order.
namespace {
enum : short { kHostField = 1, kPortField = 2, kIdField = 3 };
}

VnHostname::VnHostname(const VnHostname& other) : VnPack(other) {
    copy(other);
}

VnHostname& VnHostname::operator=(const VnHostname& other) {
    copy(other);
    return *this;
}

VnHostname& VnHostname::operator=(const VnString& text) {
    copy(text);
    return *this;
}

void VnHostname::copy(const VnHostname& other) {
    copyFields(other);
}

void VnHostname::copy(const VnString& text) {
    const char* bytes = text.value();
    int colon = -1;
    for (int i = 0; i < text.length(); ++i) {
        if (bytes[i] == ':') {
            colon = i;
            break;
        }
    }
    // No colon means no port: an earlier port is reset to 0, not kept.
    if (colon < 0) {
        host_ = text;
        port_ = 0;
        return;
    }
    // Build both parts before assigning: the text may be this host's own.
    const VnString host(bytes, colon);
    // Only the first colon splits, so "a:80" gives "a" and the text "80".
    const VnString port = text.substr(colon + 1, text.length() - colon - 1);
    host_ = host;
    port_ = port.integervalue();
}

VnString VnHostname::value() const {
    VnString text(host_);
    if (port_ != 0) {
        text += ':';
        text += port_;
    }
    return text;
}

const VnFieldTable& VnHostname::fields() {
    // Built on the first call and never deleted, so the reference stays valid until the process
    // ends.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnHostname, kHostField, host_, "host"),
                                     VN_FIELD(VnHostname, kPortField, port_, "port"),
                                     VN_FIELD(VnHostname, kIdField, id_, "id"),
                                 });
    return table;
}
