/*
 * Turns cell values into bytes at the end of a caller's buffer, leaving what it already holds in
 * place.
 */
#include "model/SearchedText.h"

#include <charconv>

namespace model {
namespace searched {

bool appendAsciiLower(const QString& text, std::vector<char>* out) {
    const QChar* chars = text.constData();
    const int size = text.size();
    // ORs all units together, so a single test finds any of 0x80 or above before the buffer is
    // touched.
    ushort all = 0;
    for (int i = 0; i < size; ++i) {
        all |= chars[i].unicode();
    }
    if (all >= 0x80) {
        return false;
    }
    const std::size_t at = out->size();
    out->resize(at + static_cast<std::size_t>(size));
    // Taken after the resize, which may move the storage.
    char* to = out->data() + at;
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i].unicode();
        to[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return true;
}

void appendInteger(const QVariant& value, std::vector<char>* out) {
    // The longest results, 18446744073709551615 and -9223372036854775808, take 20 characters, so
    // to_chars cannot run out of room.
    char digits[24];
    std::to_chars_result end{};
    switch (value.userType()) {
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
            end = std::to_chars(digits, digits + sizeof digits, value.toULongLong());
            break;
        default:
            end = std::to_chars(digits, digits + sizeof digits, value.toLongLong());
            break;
    }
    out->insert(out->end(), digits, end.ptr);
}

}  // namespace searched
}  // namespace model
