#pragma once

// A local settings file that does not read whole (cut by a crash or a full
// disk, edited by hand, overwritten by something else) must not be replaced
// by defaults without a word: what the user had would be gone. Before the
// settings store first opens such a file, its bytes are kept aside beside it
// under a time-stamped name, the members that still read are written back,
// and the user is told what was kept where.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace config {

/// What became of a settings file that did not read whole.
struct SettingsFileDamage {
    QString fileName;  ///< the settings file
    QString keptAs;    ///< where its original bytes are now; empty when they could not be moved
    int valuesKept = 0;
    /// The text the user and the log are given.
    QString message() const;
};

class SettingsFileRecovery {
public:
    /// The members of a settings text that read, in the order of the text: a
    /// member whose value is cut or unreadable is left out, the members
    /// around it are kept. `whole` tells whether the text was one complete
    /// JSON object and nothing else.
    static QJsonObject readableMembers(const QByteArray& text, bool* whole);

    /// Checks the file at `path`. A missing file, or one that reads whole,
    /// is left alone (nullopt). Otherwise the file is renamed beside itself
    /// ("<name>.damaged-<yyyyMMdd-HHmmss>", numbered when that exists), the
    /// members that read are written to `path` (written whole to a temporary
    /// file and renamed over it), a WARNING is logged and the damage is
    /// returned. When the original cannot be moved aside, `path` is not
    /// touched.
    static std::optional<SettingsFileDamage> recover(const QString& path, const QDateTime& now);

    /// The name the damaged file at `path` is kept under at `now`, before any
    /// numbering.
    static QString keptAsideName(const QString& path, const QDateTime& now);
};

}  // namespace config
