/*
 * Turns IPv4 addresses from text, integers or name look-ups into one 32-bit number in host byte
 * order, and prints that number in decimal or hex. Reading text with copy() is lenient, while
 * isaddress() is a separate strict test that copy() does not call. Whatever sets the number also
 * clears the blank mark, and wipe() restores both to their defaults.
 */
#include "core/VnAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

#include "core/VnDebug.h"
#include "core/VnFieldTable.h"

// Keeps the bits of a negative number, so -1 is 255.255.255.255. Even 0 counts as set, not blank.
VnAddress::VnAddress(int value) : value_(static_cast<std::uint32_t>(value)), blank_(false) {}

VnAddress::VnAddress(const VnString& text) {
    copy(text);
}

VnAddress::VnAddress(const VnAddress& other)
    : VnPack(other), value_(other.value_), blank_(other.blank_) {}

VnAddress& VnAddress::operator=(const VnAddress& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnAddress::~VnAddress() = default;

void VnAddress::copy(const VnAddress& other) {
    value_ = other.value_;
    blank_ = other.blank_;
}

bool VnAddress::copy(const VnString& text) {
    unsigned int octets[4] = {0, 0, 0, 0};
    int group = 0;
    const char* p = text.value();
    const int n = text.length();
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            // Reducing at each digit keeps the octet below 256, so the shifts below cannot spill
            // into a neighbour: "300" runs through 3 and 30 to 44.
            octets[group] = (octets[group] * 10 + static_cast<unsigned>(c - '0')) % 256;
        } else if (++group == 4) {
            return false;  // a fifth group
        }
    }
    value_ = (octets[0] << 24) | (octets[1] << 16) | (octets[2] << 8) | octets[3];
    blank_ = false;
    return true;
}

const VnFieldTable& VnAddress::fields() {
    // Built on the first call and never deleted, so the table stays usable while other static
    // objects are destroyed.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {VN_FIELD(VnAddress, 1, value_, "value")});
    return table;
}

void VnAddress::wipe() {
    value_ = 0;
    blank_ = true;
}

VnString VnAddress::stringvalue() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (value_ >> 24) & 0xFF, (value_ >> 16) & 0xFF,
                  (value_ >> 8) & 0xFF, value_ & 0xFF);
    return VnString(buf);
}

VnString VnAddress::hexvalue() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X.%02X.%02X.%02X", (value_ >> 24) & 0xFF,
                  (value_ >> 16) & 0xFF, (value_ >> 8) & 0xFF, value_ & 0xFF);
    return VnString(buf);
}

bool VnAddress::isaddress(const VnString& text) {
    const char* p = text.value();
    const int n = text.length();
    int groups = 0;
    int i = 0;
    for (;;) {
        int digits = 0;
        unsigned int v = 0;
        while (i < n && p[i] >= '0' && p[i] <= '9') {
            v = v * 10 + static_cast<unsigned>(p[i] - '0');
            // Checked at every digit, so v never passes 2559 and a long run of digits cannot
            // overflow. Leading zeros are accepted.
            if (v > 255) {
                return false;
            }
            ++digits;
            ++i;
        }
        if (digits == 0) {
            return false;
        }
        ++groups;
        if (groups == 4) {
            // The fourth group must end the text; "1.2.3.4." fails here.
            return i == n;
        }
        if (i >= n || p[i] != '.') {
            return false;
        }
        ++i;
    }
}

VnAddress VnAddress::hostname(const VnString& name) {
    VnAddress out;
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* res = nullptr;
    if (::getaddrinfo(name.value(), nullptr, &hints, &res) != 0 || !res) {
        return out;
    }
    for (const struct addrinfo* ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr &&
            ai->ai_addrlen >= static_cast<socklen_t>(sizeof(struct sockaddr_in))) {
            const auto* sin = reinterpret_cast<const struct sockaddr_in*>(ai->ai_addr);
            // The resolver delivers network byte order, while value_ has the first octet in its
            // top bits on every machine.
            out.value_ = ntohl(sin->sin_addr.s_addr);
            out.blank_ = false;
        }
    }
    ::freeaddrinfo(res);
    return out;
}

std::ostream& operator<<(std::ostream& os, const VnAddress& a) {
    return os << a.stringvalue();
}

VnDebug& operator<<(VnDebug& d, const VnAddress& a) {
    return d << a.stringvalue();
}
