/*
 * Holds a text as a pointer, a length and a capacity, and does the copying, appending, testing and
 * number conversion on it. A null text_ is an undefined string, distinct from an empty one; a text
 * with capacity 0 is borrowed, and releaseBuffer() only lets go of it. Copies run into copy(),
 * which gets room from reserveFresh() and drops the old bytes, while appends go through append(),
 * which uses growKeep() and keeps them. Both leave room for a closing zero byte, since comparing
 * and parsing use the C string functions.
 */
#include "core/VnString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <utility>

#include "core/VnCLocale.h"
#include "core/VnDiagnostics.h"

namespace {

// Growth rule "4n + 4, at least 16", computed without overflow.
long long grownCapacity(long long n) {
    long long c = 4 * n + 4;
    return c < 16 ? 16 : c;
}

// needed is a text length, so it must stay below the int maximum to leave a byte for the
// terminator. The wish may be cut: a length of 600,000,000 wants 2,400,000,004 and gets
// 2,147,483,647.
int clampCapacity(long long want, long long needed) {
    const long long maxCap = std::numeric_limits<int>::max();
    if (needed >= maxCap) {
        throw std::bad_alloc();
    }
    return static_cast<int>(want > maxCap ? maxCap : want);
}

void zeroBytes(char* p, int n) {
    if (p != nullptr && n > 0) {
        // explicit_bzero cannot be optimised away, unlike a plain memset
        // right before delete[].
        explicit_bzero(p, static_cast<size_t>(n));
    }
}

// Changes ASCII letters only and ignores the locale; bytes from 0x80 up pass through.
int asciiLower(int c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}
int asciiUpper(int c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

}  // namespace

// ---- construction --------------------------------------------------------

VnString::VnString(const char* text) : capacity_(0), secure_(0) {
    copy(text);
}

VnString::VnString(const char* data, int n) : capacity_(0), secure_(0) {
    copy(data, n);
}

VnString::VnString(const VnString& other) : VnBase(other), capacity_(0), secure_(0) {
    copy(other);
}

VnString::VnString(VnString&& other) noexcept
    : VnBase(other),
      text_(other.text_),
      length_(other.length_),
      capacity_(other.capacity_),
      secure_(other.secure_) {
    if (other.borrowed()) {
        // The bytes belong to the other string's record: copy them.
        text_ = nullptr;
        length_ = 0;
        copyOrEmpty(other);
        return;
    }
    // The source is left undefined, with nothing for its destructor to free.
    other.text_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
}

VnString::VnString(int v) : capacity_(0), secure_(0) {
    copy(v);
}

VnString::VnString(float v) : capacity_(0), secure_(0) {
    copy(v);
}

VnString::VnString(long long v) : capacity_(0), secure_(0) {
    *this += v;
}

VnString::~VnString() {
    releaseBuffer();
}

void VnString::releaseBuffer() {
    if (text_ != nullptr && capacity_ > 0) {
        // The whole capacity is cleared, not just length_ bytes, because a longer text may have
        // stood here before.
        if (secure_) {
            zeroBytes(text_, capacity_);
        }
        delete[] text_;
    }
    text_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

// Makes room for n bytes and a terminator without promising to keep the old text. A borrowed
// string has capacity 0 and so gets a buffer of its own here. The new buffer is allocated before
// the old one goes, so a failed allocation leaves the string as it was.
void VnString::reserveFresh(int n) {
    if (n < capacity_) {
        return;
    }
    const int cap = clampCapacity(grownCapacity(n), n);
    char* fresh = new char[cap];
    releaseBuffer();
    text_ = fresh;
    capacity_ = cap;
}

void VnString::growKeep(long long cap) {
    char* fresh = new char[cap];
    if (text_ != nullptr) {
        std::memcpy(fresh, text_, static_cast<size_t>(length_) + 1);
    } else {
        fresh[0] = '\0';
    }
    // releaseBuffer() sets length_ to 0, so the length is put aside. The old bytes have to be
    // copied before that call, which frees them.
    const int keepLength = length_;
    releaseBuffer();
    text_ = fresh;
    capacity_ = static_cast<int>(cap);
    length_ = keepLength;
}

// ---- assignment ----------------------------------------------------------

void VnString::copy(const VnString& other) {
    if (&other == this) {
        return;
    }
    secure_ = other.secure_;
    if (other.length_ <= 0) {
        clear();
        return;
    }
    copy(other.text_, other.length_);
}

void VnString::copy(const char* text) {
    if (text == nullptr || text == text_) {
        return;
    }
    const size_t n = std::strlen(text);
    if (n >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw std::bad_alloc();
    }
    copy(text, static_cast<int>(n));
    if (n == 0 && text_ == nullptr) {
        // The empty C text makes the string defined.
        reserveFresh(0);
        text_[0] = '\0';
        length_ = 0;
    }
}

// Null data changes nothing, while an n of 0 or less empties the string. The bytes needn't end in
// a zero.
void VnString::copy(const char* data, int n) {
    if (data == nullptr) {
        return;
    }
    if (n <= 0) {
        clear();
        return;
    }
    if (text_ != nullptr && data >= text_ && data < text_ + capacity_) {
        // Source inside our own buffer: take a copy first.
        VnString tmp(data, n);
        // The move below takes over the temporary's flag, so it is given ours first.
        tmp.secure_ = secure_;
        *this = std::move(tmp);
        return;
    }
    reserveFresh(n);
    std::memcpy(text_, data, static_cast<size_t>(n));
    text_[n] = '\0';
    length_ = n;
}

void VnString::copyFitted(const char* data, int n) {
    if (data == nullptr || n <= 0 || n < static_cast<int>(capacity_) ||
        (text_ != nullptr && data >= text_ && data < text_ + capacity_)) {
        // Nothing to take, our buffer holds it already, or the bytes are our
        // own: the ordinary copy.
        copy(data, n);
        return;
    }
    // Takes n + 1 bytes instead of the growth rule's 4n + 4: for 1000 bytes 1001, not 4004. The
    // next append then has to reallocate.
    const int cap = clampCapacity(static_cast<long long>(n) + 1, n);
    char* fresh = new char[cap];
    releaseBuffer();
    text_ = fresh;
    capacity_ = static_cast<unsigned int>(cap);
    std::memcpy(text_, data, static_cast<size_t>(n));
    text_[n] = '\0';
    length_ = n;
}

void VnString::copy(int v) {
    clear();
    appendFormatted("%d", v);
}

void VnString::copy(float v) {
    clear();
    // Six decimals are written, so 0.5 becomes "0.500000".
    appendFormatted("%f", static_cast<double>(v));
}

void VnString::copy(char c) {
    clear();
    append(c);
}

VnString& VnString::operator=(const VnString& other) {
    copy(other);
    return *this;
}

VnString& VnString::operator=(VnString&& other) noexcept {
    if (&other != this && other.borrowed()) {
        // The bytes belong to the other string's record: copy them.
        secure_ = other.secure_;
        copyOrEmpty(other);
        return *this;
    }
    if (&other != this) {
        releaseBuffer();
        text_ = other.text_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        secure_ = other.secure_;
        other.text_ = nullptr;
        other.length_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

VnString& VnString::operator=(const VnString* other) {
    if (other != nullptr) {
        copy(*other);
    }
    return *this;
}

VnString& VnString::operator=(const char* text) {
    copy(text);
    return *this;
}

VnString& VnString::operator=(int v) {
    copy(v);
    return *this;
}

VnString& VnString::operator=(char c) {
    copy(c);
    return *this;
}

// ---- appending -----------------------------------------------------------

VnString& VnString::append(char c) {
    if (length_ + 1 >= capacity_) {
        const long long needed = static_cast<long long>(length_) + 1;
        // Same rule as grownCapacity(length_ + 1): a full buffer of 16 holding 15 characters grows
        // to 4 * 15 + 8 = 68.
        long long want = 4LL * length_ + 8;
        growKeep(clampCapacity(want < 16 ? 16 : want, needed));
    }
    text_[length_++] = c;
    text_[length_] = '\0';
    return *this;
}

VnString& VnString::append(const char* data, int n) {
    if (data == nullptr || n <= 0) {
        return *this;
    }
    // Added in 64 bits, as the sum of two int lengths can exceed an int.
    const long long total = static_cast<long long>(length_) + n;
    if (total >= capacity_) {
        if (text_ != nullptr && data >= text_ && data < text_ + capacity_) {
            // growKeep() would free the bytes that data points to. The second call gets the
            // temporary's bytes and doesn't come back here, which is what lets a string be
            // appended to itself.
            VnString tmp(data, n);
            return append(tmp.value(), n);
        }
        growKeep(clampCapacity(grownCapacity(total), total));
    }
    std::memmove(text_ + length_, data, static_cast<size_t>(n));
    length_ = static_cast<int>(total);
    text_[length_] = '\0';
    return *this;
}

VnString& VnString::append(const char* text) {
    if (text == nullptr) {
        return *this;
    }
    const size_t n = std::strlen(text);
    if (n >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw std::bad_alloc();
    }
    return append(text, static_cast<int>(n));
}

VnString& VnString::operator+=(const VnString& other) {
    if (other.length_ > 0) {
        append(other.text_, other.length_);
    }
    return *this;
}

VnString& VnString::operator+=(const VnString* other) {
    if (other != nullptr) {
        *this += *other;
    }
    return *this;
}

VnString& VnString::operator+=(int v) {
    appendFormatted("%d", v);
    return *this;
}

VnString& VnString::operator+=(float v) {
    appendFormatted("%f", static_cast<double>(v));
    return *this;
}

VnString& VnString::operator+=(long long v) {
    appendFormatted("%lld", v);
    return *this;
}

// Appends, with zeros after the sign and the sign counted in the width: -7 in width 4 gives
// "-007".
VnString& VnString::integervalue(int v, int width) {
    appendFormatted("%0*d", width, v);
    return *this;
}

VnString& VnString::integervalue(int v, int width, char pad) {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", v);
    // The padding comes before the sign: -7 in width 4 with '*' gives "**-7". A number longer than
    // width is not cut.
    for (int i = n; i < width; ++i) {
        append(pad);
    }
    return append(digits, n);
}

VnString& VnString::hexvalue(char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    // As a plain char a byte such as 0xAB could be negative and index before the table; unsigned,
    // it gives "AB".
    const unsigned char b = static_cast<unsigned char>(byte);
    append(kHex[b >> 4]);
    return append(kHex[b & 0x0F]);
}

// Replaces the text, whereas the integervalue() and hexvalue() writers append to it.
VnString& VnString::floatvalue(float v) {
    copy(v);
    return *this;
}

VnString VnString::padded_int(int v, int width) {
    VnString s;
    s.integervalue(v, width);
    return s;
}

void VnString::appendFormatted(const char* fmt, ...) {
    VnCLocale cLocale;
    char small[64];
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The first vsnprintf uses up ap, so a second pass needs its own copy, which each way out must
    // end.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        return;
    }
    // n excludes the terminator, so 63 characters still fit and 64 don't.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(ap2);
        append(small, n);
        return;
    }
    // Wide fields (a caller's large width): format into a buffer of the
    // exact size instead of truncating.
    char* big = new char[static_cast<size_t>(n) + 1];
    std::vsnprintf(big, static_cast<size_t>(n) + 1, fmt, ap2);
    va_end(ap2);
    append(big, n);
    delete[] big;
}

// ---- access and tests ----------------------------------------------------

char* VnString::copyvalue() const {
    // Counts up to the first zero byte, not length_. The caller gets a new[] array and must free
    // it with delete[].
    const size_t n = std::strlen(value());
    char* out = new char[n + 1];
    std::memcpy(out, value(), n + 1);
    return out;
}

// Gives 0 to 255, never a negative value, and 0 for an index outside the text.
int VnString::get(int i) const {
    if (i < 0 || i >= length_) {
        return 0;
    }
    return static_cast<unsigned char>(text_[i]);
}

void VnString::set(int i, char c) {
    if (i >= 0 && i < length_) {
        text_[i] = c;
    }
}

void VnString::clear() {
    // An undefined string stays undefined; otherwise the buffer is kept for reuse.
    if (text_ != nullptr) {
        length_ = 0;
        text_[0] = '\0';
    }
}

void VnString::wipe() {
    // A borrowed text has no capacity to go by, so its length and terminator are zeroed.
    zeroBytes(text_, borrowed() ? length_ + 1 : static_cast<int>(capacity_));
}

void VnString::secure(unsigned char on) {
    secure_ = on ? 1 : 0;
    if (secure_ && borrowed()) {
        // A secret gets a buffer of its own, zeroed when it is given up; the
        // record's block is cleared of it now.
        char* shared = text_;
        const int n = length_;
        // text_ is let go before the copy, so that copy() allocates; the shared bytes are zeroed
        // only after they have been read.
        text_ = nullptr;
        length_ = 0;
        copy(shared, n);
        // copy() makes no buffer for an empty text, so one is made here to keep the string
        // defined.
        if (text_ == nullptr) {
            reserveFresh(0);
            text_[0] = '\0';
        }
        zeroBytes(shared, n);
    }
}

// A copy of other's bytes that keeps the string defined when other is (a
// moved borrowed string must not turn undefined).
void VnString::copyOrEmpty(const VnString& other) {
    if (other.length_ > 0) {
        copy(other.text_, other.length_);
    } else if (other.text_ != nullptr) {
        reserveFresh(0);
        text_[0] = '\0';
        length_ = 0;
    }
}

bool VnString::multiline() const {
    for (int i = 0; i < length_; ++i) {
        if (text_[i] == '\n' || text_[i] == '\r')
            return true;
    }
    return false;
}

bool VnString::hasspace() const {
    for (int i = 0; i < length_; ++i) {
        const char c = text_[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

bool VnString::haschar(char c) const {
    for (int i = 0; i < length_; ++i) {
        if (text_[i] == c)
            return true;
    }
    return false;
}

bool VnString::find(const VnString& s) const {
    if (s.length_ == 0) {
        return true;
    }
    return std::strstr(value(), s.value()) != nullptr;
}

// Checks the form, not the range. A leading '+' is refused here but taken by isfloat(), so "+5" is
// a float text and no integer text.
bool VnString::isinteger() const {
    if (length_ == 0)
        return false;
    const char first = text_[0];
    if (!(first == '-' || (first >= '0' && first <= '9')))
        return false;
    for (int i = 1; i < length_; ++i) {
        if (text_[i] < '0' || text_[i] > '9')
            return false;
    }
    return true;
}

// Plain digits pass too, so a caller who wants to tell the kinds apart must ask isinteger() first.
// Exponents such as "1e5" are refused.
bool VnString::isfloat() const {
    if (length_ == 0)
        return false;
    const char first = text_[0];
    const bool digit0 = first >= '0' && first <= '9';
    if (!(first == '+' || first == '-' || first == '.' || digit0))
        return false;
    int dots = first == '.' ? 1 : 0;
    for (int i = 1; i < length_; ++i) {
        const char c = text_[i];
        if (c == '.') {
            if (++dots > 1)
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// ---- comparison ----------------------------------------------------------

bool VnString::operator==(const VnString& o) const {
    // An undefined and an empty string both have length 0 and count as equal.
    if (length_ != o.length_)
        return false;
    if (length_ == 0)
        return true;
    return std::strcmp(value(), o.value()) == 0;
}

bool VnString::operator<(const VnString& o) const {
    if (length_ == 0)
        return o.length_ != 0;
    if (o.length_ == 0)
        return false;
    return std::strcmp(value(), o.value()) < 0;
}

// Rely only on the sign of the result, as strcmp's value is passed on. An empty text sorts before
// a non-empty one.
int VnString::cmp(const VnString& o) const {
    if (length_ == 0)
        return o.length_ == 0 ? 0 : -1;
    if (o.length_ == 0)
        return 1;
    return std::strcmp(value(), o.value());
}

// Mode 0 compares exactly and mode 1 ignores case. Another mode gives false, except for two empty
// strings, which are settled before the mode is looked at.
bool VnString::compare(const VnString& o, int mode) const {
    if (length_ != o.length_)
        return false;
    if (length_ == 0)
        return true;
    if (mode == 0)
        return std::strcmp(value(), o.value()) == 0;
    if (mode == 1)
        return strcasecmp_l(value(), o.value(), VnCLocale::c()) == 0;
    return false;
}

// ---- derived strings -----------------------------------------------------

VnString VnString::substr(int pos, int n) const {
    VnString out;
    if (pos < 0 || pos >= length_ || n <= 0) {
        return out;
    }
    // Written as a difference because pos + n could overflow. For "abcdef" with pos 4 and n 10
    // this takes 2.
    const int take = n > length_ - pos ? length_ - pos : n;
    out.copy(text_ + pos, take);
    return out;
}

VnString VnString::tolower() const {
    VnString out(*this);
    for (int i = 0; i < out.length_; ++i) {
        out.text_[i] = static_cast<char>(asciiLower(static_cast<unsigned char>(out.text_[i])));
    }
    return out;
}

VnString VnString::toupper() const {
    VnString out(*this);
    for (int i = 0; i < out.length_; ++i) {
        out.text_[i] = static_cast<char>(asciiUpper(static_cast<unsigned char>(out.text_[i])));
    }
    return out;
}

// Goes from left to right and doesn't search the inserted text again, so replacing "aa" by "b"
// turns "aaa" into "ba". An exact of 0 ignores the case of ASCII letters.
VnString VnString::replacevalue(const VnString& from, const VnString& to,
                                unsigned char exact) const {
    if (from.length_ == 0) {
        return *this;
    }
    VnString out;
    const int m = from.length_;
    auto same = [exact](char a, char b) {
        if (exact)
            return a == b;
        return asciiLower(static_cast<unsigned char>(a)) ==
               asciiLower(static_cast<unsigned char>(b));
    };
    int i = 0;
    while (i < length_) {
        bool match = false;
        if (same(text_[i], from.text_[0]) && i + m <= length_) {
            match = true;
            for (int k = 1; k < m; ++k) {
                if (!same(text_[i + k], from.text_[k])) {
                    match = false;
                    break;
                }
            }
        }
        if (match) {
            out += to;
            i += m;
        } else {
            out.append(text_[i]);
            ++i;
        }
    }
    // When nothing was appended the result would be undefined; a defined source has to give a
    // defined empty one.
    if (out.text_ == nullptr && text_ != nullptr) {
        out.copy("");
    }
    return out;
}

VnString VnString::removecontrolchars() const {
    VnString out;
    for (int i = 0; i < length_; ++i) {
        const unsigned char c = static_cast<unsigned char>(text_[i]);
        // Bytes from 0x80 up are dropped as well, so a non-ASCII character in UTF-8 vanishes
        // whole.
        if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E)) {
            out.append(static_cast<char>(c));
        }
    }
    return out;
}

VnString VnString::LFtoCRLF() const {
    VnString out;
    for (int i = 0; i < length_; ++i) {
        // Looks back in the source, so an existing CR LF gets no second CR and running this on its
        // own result changes nothing.
        if (text_[i] == '\n' && (i == 0 || text_[i - 1] != '\r')) {
            out.append('\r');
        }
        out.append(text_[i]);
    }
    return out;
}

// ---- number parsing ------------------------------------------------------

int VnString::integervalue() const {
    if (length_ == 0)
        return 0;
    // Reads as far as the digits go: "12ab" gives 12 and "abc" gives 0.
    return static_cast<int>(std::strtol(value(), nullptr, 10));
}

long long VnString::longlongvalue() const {
    if (length_ == 0)
        return 0;
    return std::strtoll(value(), nullptr, 10);
}

float VnString::floatvalue() const {
    if (length_ == 0)
        return 0.0f;
    // The locale is passed in, so the decimal sign doesn't depend on the one the process has set.
    return static_cast<float>(strtod_l(value(), nullptr, VnCLocale::c()));
}

unsigned int VnString::hexvalue() const {
    unsigned int v = 0;
    for (int i = 0; i < length_; ++i) {
        // A character that is no hex digit counts as 0, so "0x1F" gives 31. Beyond eight digits
        // the leading ones are shifted out.
        v = v * 16u + static_cast<unsigned int>(hexDigit(static_cast<unsigned char>(text_[i])));
    }
    return v;
}

// Reads at most two characters: "4A7" gives 74.
int VnString::hexchar() const {
    int v = 0;
    for (int i = 0; i < length_ && i < 2; ++i) {
        v = v * 16 + hexDigit(static_cast<unsigned char>(text_[i]));
    }
    return v;
}

void VnString::_debug_info() const {
    VnDiagnostics::format(VnDiagnostics::kDisplay,
                          "VnString:\n\tsize: %u\n\tlength: %d\n\tdata: '%s'\n",
                          static_cast<unsigned>(capacity_), length_, value());
}

// ---- free operators ------------------------------------------------------

VnString operator+(const VnString& a, const VnString& b) {
    VnString s(a);
    s += b;
    return s;
}

VnString operator+(const VnString& a, const char* b) {
    VnString s(a);
    s += b;
    return s;
}

VnString operator+(const char* a, const VnString& b) {
    // copy() ignores null, so a null a adds nothing and the result is b's text.
    VnString s(a);
    s += b;
    return s;
}

VnString operator+(const VnString& a, int b) {
    VnString s(a);
    s += b;
    return s;
}

VnString operator+(int a, const VnString& b) {
    VnString s(a);
    s += b;
    return s;
}

VnString operator+(const VnString& a, float b) {
    VnString s(a);
    s += b;
    return s;
}

VnString operator+(float a, const VnString& b) {
    VnString s(a);
    s += b;
    return s;
}

std::ostream& operator<<(std::ostream& os, const VnString& s) {
    // Goes through a C string, so output stops at the first zero byte in the text.
    return os << s.value();
}
