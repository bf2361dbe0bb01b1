#pragma once

#include <QString>
#include <QVariant>
#include <utility>

namespace preference {

/// One preference value as it travels between the central preference store
/// and the rest of the program. Always held by shared pointer: every holder
/// sees the setters of every other holder. Key, type, version and pipeline
/// are fixed at construction.
class Preference {
public:
    /// An empty key or type is a failed assertion ("Preference key cannot be
    /// empty", "Preference type cannot be empty"; the key is checked first).
    /// The level may be empty.
    Preference(QString key, QString type, QString level, QVariant value, QString username,
               qint32 version, bool mandated, qint32 pipeline);

    const QString& key() const { return key_; }
    /// The store's type name ("text", "integer", "boolean", "stringlist" ...).
    const QString& type() const { return type_; }
    const QString& level() const { return level_; }
    const QVariant& value() const { return value_; }
    const QString& username() const { return username_; }
    const QString& description() const { return description_; }
    const QString& comment() const { return comment_; }
    qint32 version() const { return version_; }
    bool mandated() const { return mandated_; }
    qint32 pipeline() const { return pipeline_; }

    void setMandated(bool mandated) { mandated_ = mandated; }
    void setDescription(const QString& description) { description_ = description; }
    void setComment(const QString& comment) { comment_ = comment; }
    void setValue(const QVariant& value) { value_ = value; }
    void setLevel(const QString& level) { level_ = level; }
    void setUsername(const QString& username) { username_ = username; }

private:
    QString key_;
    QString type_;
    QString level_;
    QVariant value_;
    QString username_;
    QString description_;
    QString comment_;
    qint32 version_;
    qint32 pipeline_;
    bool mandated_;
};

}  // namespace preference
