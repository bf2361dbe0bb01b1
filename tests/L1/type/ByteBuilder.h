#pragma once

// Builds expected stream bytes by hand, independent of QDataStream, so that
// the golden tests check our writers against the wire form itself.

#include <QByteArray>
#include <QString>
#include <cstdint>

class ByteBuilder {
public:
    ByteBuilder& u8(std::uint8_t v) {
        bytes_.append(static_cast<char>(v));
        return *this;
    }
    ByteBuilder& u32(std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            u8(static_cast<std::uint8_t>(v >> shift));
        }
        return *this;
    }
    ByteBuilder& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ByteBuilder& u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v >> 32));
        return u32(static_cast<std::uint32_t>(v));
    }
    ByteBuilder& i64(std::int64_t v) { return u64(static_cast<std::uint64_t>(v)); }
    ByteBuilder& boolean(bool v) { return u8(v ? 1 : 0); }

    // Byte length, then UTF-16 big-endian code units.
    ByteBuilder& text(const QString& s) {
        u32(static_cast<std::uint32_t>(s.size() * 2));
        for (QChar c : s) {
            u8(static_cast<std::uint8_t>(c.unicode() >> 8));
            u8(static_cast<std::uint8_t>(c.unicode() & 0xff));
        }
        return *this;
    }
    ByteBuilder& nullText() { return u32(0xffffffffu); }
    ByteBuilder& nullTexts(int count) {
        for (int i = 0; i < count; ++i) {
            nullText();
        }
        return *this;
    }

    // Julian day number of a Gregorian date (Fliegel and Van Flandern).
    static std::int64_t julianDay(int y, int m, int d) {
        const int a = (14 - m) / 12;
        const int yy = y + 4800 - a;
        const int mm = m + 12 * a - 3;
        return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    }
    // A QDateTime in UTC: date as qint64 Julian day, time as quint32 ms since
    // midnight, then the zone kind as qint8 1 (Qt::UTC).
    ByteBuilder& utc(int y, int mo, int d, int h, int mi, int s) {
        i64(julianDay(y, mo, d));
        u32(static_cast<std::uint32_t>(((h * 60 + mi) * 60 + s) * 1000));
        return u8(1);
    }
    // An invalid QDateTime: null date, null time, zone kind Qt::LocalTime.
    ByteBuilder& invalidDateTime() { return u64(0x8000000000000000ull).u32(0xffffffffu).u8(0); }

    // QVariant: quint32 type id, qint8 null flag, the value.
    ByteBuilder& variantInvalid() { return u32(0).u8(1); }
    ByteBuilder& variantInt(std::int32_t v) { return u32(2).u8(0).i32(v); }
    ByteBuilder& variantText(const QString& s) { return u32(10).u8(0).text(s); }
    ByteBuilder& variantUtc(int y, int mo, int d, int h, int mi, int s) {
        return u32(16).u8(0).utc(y, mo, d, h, mi, s);
    }

    ByteBuilder& append(const QByteArray& more) {
        bytes_.append(more);
        return *this;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};
