/*
 * Sorts an id into one of four kinds when it is built, then compares and hashes only the field
 * that kind uses. The kind is checked first, so the text "0" and the number 0 stay apart. Equality
 * and hash must change together: ids that compare equal have to hash alike, or a hash lookup would
 * miss them.
 */
#include "model/RowId.h"

#include <cmath>

namespace model {

namespace {

bool isIntegerType(int type) {
    switch (type) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

}  // namespace

RowId::RowId(const QVariant& id) : value_(id) {
    if (!id.isValid()) {
        return;
    }
    const int type = id.userType();
    if (isIntegerType(type)) {
        kind_ = Kind::Integer;
        integer_ = id.toLongLong();
        return;
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double real = id.toDouble();
        // Whole numbers that a double holds equal the same integer id.
        if (std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.0e18) {
            // A double 7.0 is stored as the integer 7 and so equals and hashes like an int 7,
            // while 7.5 stays real. The bound lies below the largest qint64, about 9.22e18, so the
            // cast cannot overflow.
            kind_ = Kind::Integer;
            integer_ = static_cast<qint64>(real);
        } else {
            kind_ = Kind::Real;
            real_ = real;
        }
        return;
    }
    kind_ = Kind::Text;
    text_ = id.toString();
}

bool RowId::operator==(const RowId& other) const {
    if (kind_ != other.kind_) {
        return false;
    }
    switch (kind_) {
        case Kind::Invalid:
            return true;
        case Kind::Integer:
            return integer_ == other.integer_;
        case Kind::Real:
            // NaN differs from itself under ==; without this case such an id could not be found
            // again, even by its own copy.
            return real_ == other.real_ || (std::isnan(real_) && std::isnan(other.real_));
        case Kind::Text:
            return text_ == other.text_;
    }
    return false;
}

uint RowId::hash() const {
    switch (kind_) {
        case Kind::Invalid:
            return 0;
        case Kind::Integer:
            return ::qHash(integer_);
        case Kind::Real:
            return std::isnan(real_) ? 1u : ::qHash(real_);
        case Kind::Text:
            return ::qHash(text_) ^ 0x9e3779b9u;
    }
    return 0;
}

}  // namespace model
