#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace type {

/// A program the user registered for opening output frames. Its argument
/// template holds fields such as {FRAME} that are filled per frame.
class ExternalViewer {
public:
    ExternalViewer() = default;
    ExternalViewer(QString name, QString executable, QString commandLineArguments, bool enabled);

    QString name() const { return name_; }
    QString executable() const { return executable_; }
    QString commandLineArguments() const { return commandLineArguments_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    /// The template with every "{name}" of the map replaced by its value.
    /// Names are applied in ascending order and match case-sensitively;
    /// fields of unknown names stay as written.
    QString commandLineArguments(const QMap<QString, QString>& variables) const;

    /// The template split into arguments first (at blanks, double quotes
    /// grouping) and then filled per argument as above, so that a value
    /// with blanks or quotes stays one argument. What the viewer is started
    /// with; the filled text is never split again.
    QStringList commandLineArgumentList(const QMap<QString, QString>& variables) const;

    bool operator==(const ExternalViewer& other) const;
    bool operator!=(const ExternalViewer& other) const { return !(*this == other); }

private:
    static QString fill(QString text, const QMap<QString, QString>& variables);

    QString name_;
    QString executable_;
    QString commandLineArguments_;
    bool enabled_ = true;
};

}  // namespace type

Q_DECLARE_METATYPE(type::ExternalViewer)
