#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "type/ConfigDetail.h"

namespace config {

/// One user setting, live: its declaration, its current value and a few
/// flags. The storage kind (config::pack) decides where the value lives.
///
/// Readers call value() at every use: it answers the environment override
/// VORNUI_<KEY> when one is set and allowed, else whatever the storage kind
/// holds. Values arrive as variants without a guaranteed type (an override
/// is a text or a string list, numbers of the settings file are doubles),
/// so readers convert.
///
/// Settings belong to the GUI thread; nothing here is locked.
class IConfig : public QObject {
    Q_OBJECT
public:
    explicit IConfig(const type::ConfigDetail& detail);
    ~IConfig() override;

    /// Refreshes the current value and returns it.
    const QVariant& value();
    /// Stores the value (also when unchanged) and, unless quiet, signals it
    /// (also when unchanged). Any variant is accepted as it is.
    void setValue(const QVariant& value, bool quiet = false);
    void reset();

    QString type() const;
    QString dataTypeName() const;
    QString comment() const;

    /// A new setting of this kind for the declaration; a float default is a
    /// failed check. The new setting is shown in Preferences as declared.
    std::shared_ptr<IConfig> makeConfig(const type::ConfigDetail& detail) const;

    const type::ConfigDetail& details() const { return detail_; }
    /// The value as it stands, without refreshing it (for the restore
    /// functions of the function kind, which run inside value()).
    const QVariant& currentValue() const { return value_; }
    bool valid() const { return valid_; }

    bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool availableInPreferences() const { return availableInPreferences_; }
    void setAvailableInPreferences(bool available) { availableInPreferences_ = available; }
    bool readOnly() const { return readOnly_; }
    /// Signals readOnlySet every time, also when unchanged.
    void setReadOnly(bool readOnly);
    void dissallowSetByEnvironment() { setByEnvironmentAllowed_ = false; }
    bool setByEnvironmentAllowed() const { return setByEnvironmentAllowed_; }

    /// Clears the changed mark (the Preferences view calls it when it opens).
    void initDisplay() { changed_ = false; }
    bool wasChanged() const { return changed_; }

    void setOnConfigurationEndCallback(const std::function<void(IConfig*)>& callback);
    /// Runs the end-of-configuration callback; its exceptions are dropped.
    void endConfiguration();

    QVariant keyValue(const QString& key) const { return keyValues_.value(key); }
    void setKeyValue(const QString& key, const QVariant& value) { keyValues_.insert(key, value); }
    QVariant supportingData() const { return supportingData_; }
    void setSupportingData(const QVariant& data) { supportingData_ = data; }

    /// The name of the variable that overrides the setting: "VORNUI_" + key.
    static QString environmentVariableName(const QString& key);

signals:
    void valueChanged(QVariant value);
    void readOnlySet(bool readOnly);

protected:
    virtual void dummy() {}
    virtual void store_() = 0;
    virtual void restore_() = 0;
    virtual void reset_() = 0;
    virtual QString type_() const = 0;
    virtual QString comment_() const { return QString(); }
    virtual std::shared_ptr<IConfig> makeConfig_(const type::ConfigDetail& detail) const = 0;
    virtual QString dataTypeName_() const;

    /// Holds value_ to the bounds of the key values, when it has any.
    void applyBounds();
    /// Replaces the current value without storing or signalling.
    void assignValue(const QVariant& value) { value_ = value; }
    void markChanged() { changed_ = true; }
    void setValid(bool valid) { valid_ = valid; }

private:
    QMap<QString, QVariant> keyValues_;
    QVariant value_;
    QVariant supportingData_;
    type::ConfigDetail detail_;
    std::function<void(IConfig*)> onConfigurationEnd_;
    bool availableInPreferences_ = false;
    bool editable_ = true;
    bool readOnly_ = false;
    bool valid_ = true;
    bool changed_ = false;
    bool setByEnvironmentAllowed_ = true;
};

/// Whether two setting values are equal; composite value types compare by
/// content.
bool sameValue(const QVariant& a, const QVariant& b);

/// The key values that bound a number setting: value() answers nothing
/// outside them, and the Preferences editors offer nothing outside them.
/// The settings file, a central store row and the environment all bypass
/// the editors, and a reader that turns the number into a timer interval
/// or a size cannot take just any double: 0 minutes between log refreshes
/// spun the GUI thread, "nan" pixels hid the status buttons.
inline const QString kMinimumKey = QStringLiteral("minimum");
inline const QString kMaximumKey = QStringLiteral("maximum");

/// The value held to [minimum, maximum] in the type of the default: a text
/// is read as a number, a value that is no number (or NaN) is the default.
QVariant boundedNumber(const QVariant& value, const QVariant& defaultValue, const QVariant& minimum,
                       const QVariant& maximum);

}  // namespace config
