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
    if (&other == this) {
        return;
    }
    host_ = other.host_;
    port_ = other.port_;
    id_ = other.id_;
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
    if (colon < 0) {
        host_ = text;
        port_ = 0;
        return;
    }
    // Build both parts before assigning: the text may be this host's own.
    const VnString host(bytes, colon);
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

void VnHostname::encode() {
    store(kHostField, host_);
    store(kPortField, port_);
    store(kIdField, id_);
}

void VnHostname::decode() {
    restore(kHostField, host_);
    restore(kPortField, port_);
    restore(kIdField, id_);
}

void VnHostname::encodeXML() {
    storeXML("host", host_);
    storeXML("port", port_);
    storeXML("id", id_);
}

void VnHostname::decodeXML() {
    restoreXML("host", host_);
    restoreXML("port", port_);
    restoreXML("id", id_);
}
