/*
 * Produces a setting's value on demand and passes changes to its storage kind. value() takes a
 * non-empty environment text or else has restore_() refresh value_, and either way applies the
 * bounds before answering. setValue() goes the other way: it notes a change, replaces value_,
 * calls store_() and then signals. Storage kinds supply the underscore methods and so run in the
 * middle of these sequences.
 */
#include "config/IConfig.h"

#include <QDir>
#include <cmath>
#include <limits>

#include "config/Constants.h"
#include "exception/Assert.h"
#include "type/ValueTypes.h"

namespace config {

IConfig::IConfig(const type::ConfigDetail& detail) : QObject(nullptr), detail_(detail) {
    // Value comparisons of the composite types need their comparators.
    type::registerMetaTypes();
}

IConfig::~IConfig() = default;

QString IConfig::environmentVariableName(const QString& key) {
    return QStringLiteral("VORNUI_%1").arg(key);
}

// The reference is to value_ itself, so a later value() or setValue() changes what the caller
// sees; copy it to keep it.
const QVariant& IConfig::value() {
    if (!setByEnvironmentAllowed_) {
        restore_();
        applyBounds();
        return value_;
    }
    const QByteArray name = environmentVariableName(detail_.key).toUtf8();
    const QByteArray bytes = qgetenv(name.constData());
    // Up to the first zero byte, as a C text would end.
    const int end = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    // An unset variable and an empty one count the same: the stored value is used, so the
    // environment cannot override a setting with an empty text.
    if (text.isEmpty()) {
        restore_();
        applyBounds();
        return value_;
    }
    const QChar separator = QDir::listSeparator();
    // Empty parts are kept: where the separator is a colon, "a::b" gives "a", "" and "b". A text
    // without a separator stays a plain text, not a list of one.
    if (text.contains(separator)) {
        value_ = text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    } else {
        value_ = text;
    }
    applyBounds();
    return value_;
}

void IConfig::applyBounds() {
    const auto minimum = keyValues_.constFind(kMinimumKey);
    const auto maximum = keyValues_.constFind(kMaximumKey);
    // Without bounds the value keeps the type it arrived with. With just one, the missing side is
    // passed as an invalid variant, which boundedNumber takes as open.
    if (minimum == keyValues_.cend() && maximum == keyValues_.cend()) {
        return;
    }
    value_ = boundedNumber(value_, detail_.defaultValue,
                           minimum == keyValues_.cend() ? QVariant() : minimum.value(),
                           maximum == keyValues_.cend() ? QVariant() : maximum.value());
}

QVariant boundedNumber(const QVariant& value, const QVariant& defaultValue, const QVariant& minimum,
                       const QVariant& maximum) {
    bool ok = false;
    double number = value.toDouble(&ok);
    if (!ok || std::isnan(number)) {
        return defaultValue;
    }
    if (minimum.isValid()) {
        number = qMax(number, minimum.toDouble());
    }
    // Applied after the minimum, so the maximum wins if the two contradict each other.
    if (maximum.isValid()) {
        number = qMin(number, maximum.toDouble());
    }
    // The default's type decides the result's. With an int default and a minimum of 1, "0.5" is
    // raised to 1, and "7.9" becomes 7 because the cast drops the fraction.
    const int declared = defaultValue.userType();
    if (declared == QMetaType::Int) {
        // Clamped to int first: the cast of a double beyond int is undefined.
        const double whole = qBound(static_cast<double>(std::numeric_limits<int>::min()), number,
                                    static_cast<double>(std::numeric_limits<int>::max()));
        return QVariant(static_cast<int>(whole));
    }
    if (declared == QMetaType::LongLong) {
        // The largest qlonglong, about 9.22e18, has no exact double and would round up out of
        // range; 9.0e18 keeps the cast defined.
        const double whole = qBound(-9.0e18, number, 9.0e18);
        return QVariant(static_cast<qlonglong>(whole));
    }
    return QVariant(number);
}

void IConfig::setValue(const QVariant& value, bool quiet) {
    // Compared before value_ is overwritten. The mark is only ever set here, so putting the old
    // value back does not clear it.
    if (!sameValue(value, value_)) {
        changed_ = true;
    }
    value_ = value;
    // Stored before signalling, so a slot that reads the setting finds the new value in place.
    // Bounds are not applied here: the signal carries the value as given, and value() bounds it at
    // the next read.
    store_();
    if (!quiet) {
        emit valueChanged(value);
    }
}

void IConfig::reset() {
    reset_();
}

QString IConfig::type() const {
    return type_();
}

QString IConfig::dataTypeName() const {
    return dataTypeName_();
}

QString IConfig::comment() const {
    return comment_();
}

QString IConfig::dataTypeName_() const {
    // The declaration's default fixes the setting's type: a whole number
    // read back from the settings file as a double is still edited as a
    // whole number (9, not 9.00). Without a default the value tells.
    const char* const declared = detail_.defaultValue.typeName();
    if (declared != nullptr && !detail_.defaultValue.isNull()) {
        return QString::fromLatin1(declared);
    }
    const char* const name = value_.typeName();
    return name ? QString::fromLatin1(name) : QString();
}

std::shared_ptr<IConfig> IConfig::makeConfig(const type::ConfigDetail& detail) const {
    if (detail.typeName() == ::util::stringTypeFloat) {
        exception::zavAssert(
            false, QStringLiteral(__FILE__), __LINE__,
            QStringLiteral("Float config types are not supported, use doubles (%1::%2::%3).")
                .arg(detail.area, detail.key, detail.label));
    }
    std::shared_ptr<IConfig> made = makeConfig_(detail);
    if (made) {
        made->setAvailableInPreferences(detail.availableInPreferences);
    }
    return made;
}

void IConfig::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    emit readOnlySet(readOnly);
}

void IConfig::setOnConfigurationEndCallback(const std::function<void(IConfig*)>& callback) {
    onConfigurationEnd_ = callback;
}

void IConfig::endConfiguration() {
    if (!onConfigurationEnd_) {
        return;
    }
    try {
        onConfigurationEnd_(this);
    } catch (...) {
        // An editor's clean-up must not take the Preferences view down.
    }
}

bool sameValue(const QVariant& a, const QVariant& b) {
    // Needed here too, as this free function can run before any IConfig has been constructed.
    type::registerMetaTypes();
    return a == b;
}

}  // namespace config
