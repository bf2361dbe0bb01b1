#pragma once

#include <ostream>
#include <string>

#include "core/VnBase.h"

// The client library's byte string. It stores bytes (no encoding), always
// keeps a zero byte behind them once it has a buffer, and never hands out a
// null C text. A string that never had a buffer is "undefined".
//
// A secure string zeroes every buffer it gives up (growth, destruction), so
// secrets do not linger in released memory.
//
// Number formatting and parsing always use the C locale: the GUI process runs
// under the user's locale, and the farm's texts must not change with it.
class VnString : public VnBase {
public:
    enum { kType = 72 };

    VnString() : capacity_(0), secure_(0) {}
    VnString(const char* text);  // NOLINT: implicit, like a C text
    VnString(const char* data, int n);
    VnString(const VnString& other);
    VnString(VnString&& other) noexcept;
    VnString(int v);        // NOLINT
    VnString(float v);      // NOLINT
    VnString(long long v);  // NOLINT
    // The bytes of a standard string, embedded zero bytes included.
    explicit VnString(const std::string& bytes)
        : VnString(bytes.data(), static_cast<int>(bytes.size())) {}
    ~VnString() override;

    int type() const override { return kType; }

    virtual void copy(const VnString& other);
    void copy(const char* text);
    void copy(const char* data, int n);
    void copy(int v);
    void copy(float v);
    void copy(char c);
    // Like copy(data, n), but a new buffer is made just large enough for the
    // bytes: for texts decoded from the farm, which are read far more often
    // than they grow.
    void copyFitted(const char* data, int n);

    VnString& operator=(const VnString& other);
    VnString& operator=(VnString&& other) noexcept;
    VnString& operator=(const VnString* other);
    VnString& operator=(const char* text);
    VnString& operator=(int v);
    VnString& operator=(char c);

    // Appending; each returns the string.
    VnString& append(char c);
    VnString& append(const char* data, int n);
    VnString& append(const char* text);
    VnString& operator+=(char c) { return append(c); }
    VnString& operator+=(const char* text) { return append(text); }
    VnString& operator+=(const VnString& other);
    VnString& operator+=(const VnString* other);
    VnString& operator+=(int v);
    VnString& operator+=(float v);
    VnString& operator+=(long long v);
    // Appends v zero-padded to at least width digits ("%0<width>d").
    VnString& integervalue(int v, int width);
    // Appends v preceded by as many pad characters as it is shorter than width.
    VnString& integervalue(int v, int width, char pad);
    // Appends the byte as two upper-case hexadecimal digits.
    VnString& hexvalue(char byte);
    // Sets the string to the "%f" text of v.
    VnString& floatvalue(float v);

    static VnString padded_int(int v, int width);

    // Access and tests.
    const char* value() const { return text_ ? text_ : ""; }
    char* copyvalue() const;  // caller releases with delete[]
    int length() const { return length_; }
    // The bytes as a standard string, embedded zero bytes included.
    std::string str() const { return std::string(value(), static_cast<size_t>(length_)); }
    int get(int i) const;
    void set(int i, char c);
    void clear();
    bool isundef() const { return text_ == nullptr; }
    unsigned char secure() const { return secure_; }
    void secure(unsigned char on);
    void wipe();
    bool multiline() const;
    bool hasspace() const;
    bool haschar(char c) const;
    bool find(const VnString& s) const;
    bool isinteger() const;
    bool isfloat() const;

    // Comparison by the bytes of the C text.
    bool operator==(const VnString& o) const;
    bool operator!=(const VnString& o) const { return !(*this == o); }
    bool operator<(const VnString& o) const;
    bool operator>(const VnString& o) const { return !(*this < o) && !(*this == o); }
    bool operator>=(const VnString& o) const { return !(*this < o); }
    bool operator<=(const VnString& o) const { return *this < o || *this == o; }
    int cmp(const VnString& o) const;
    // mode 0: exact; mode 1: ignoring ASCII case; other modes: false.
    bool compare(const VnString& o, int mode) const;

    // Derived strings; the receiver is unchanged.
    VnString substr(int pos, int n) const;
    VnString tolower() const;
    VnString toupper() const;
    VnString replacevalue(const VnString& from, const VnString& to, unsigned char exact) const;
    VnString removecontrolchars() const;
    VnString LFtoCRLF() const;

    // Number parsing; the receiver is unchanged.
    int integervalue() const;
    long long longlongvalue() const;
    float floatvalue() const;
    unsigned int hexvalue() const;
    int hexchar() const;

    void _debug_info() const;

private:
    // The record decoders hand a decoded record's texts one block of the
    // record's own (see VnPack::tableLoop): the string then points into that
    // block and owns no buffer (capacity 0). It never frees or hands on those
    // bytes: a change, a copy or a move gives the receiver a buffer of its own.
    friend class VnPack;
    bool borrowed() const { return text_ != nullptr && capacity_ == 0; }
    void borrow(char* text, int n) {
        releaseBuffer();
        text_ = text;
        length_ = n;
    }
    void reserveFresh(int n);           // replaces the buffer, content dropped
    void growKeep(long long capacity);  // replaces the buffer, content kept
    void releaseBuffer();
    void copyOrEmpty(const VnString& other);
    void appendFormatted(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Farm records hold dozens of strings each: the buffer size (never above
    // INT_MAX) and the secure flag share one word, so a string is three
    // words and its vtable pointer.
    char* text_ = nullptr;
    int length_ = 0;
    unsigned int capacity_ : 31;
    unsigned int secure_ : 1;
};

VnString operator+(const VnString& a, const VnString& b);
VnString operator+(const VnString& a, const char* b);
VnString operator+(const char* a, const VnString& b);
VnString operator+(const VnString& a, int b);
VnString operator+(int a, const VnString& b);
VnString operator+(const VnString& a, float b);
VnString operator+(float a, const VnString& b);

std::ostream& operator<<(std::ostream& os, const VnString& s);
