#pragma once
// The Python class "VornStatusTally" (PythonQt.zav): its constructor, destructor and
// read-only methods over a type::VornStatusTally. Lists and maps hand Python
// independent copies. GUI thread only (Python runs there).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "type/VornStatusTally.h"

namespace plugin {
namespace integration {

class VornStatusTallyDecorators : public QObject {
    Q_OBJECT
public slots:
    /// A default record (empty texts, zeros, null times); Python owns it.
    type::VornStatusTally* new_VornStatusTally();
    /// Frees a record Python owned; null is ignored.
    void delete_VornStatusTally(type::VornStatusTally* record);
    /// The tally's count of "assigned" items.
    int assigned(const type::VornStatusTally* r) const;
    /// The tally's count of "active" items.
    int active(const type::VornStatusTally* r) const;
    /// The tally's count of "done" items.
    int done(const type::VornStatusTally* r) const;
    /// The tally's count of "complete" items.
    int complete(const type::VornStatusTally* r) const;
    /// The tally's count of "failed" items.
    int failed(const type::VornStatusTally* r) const;
    /// The tally's count of "killed" items.
    int killed(const type::VornStatusTally* r) const;
    /// The tally's count of "blocked" items.
    int blocked(const type::VornStatusTally* r) const;
    /// The tally's count of "waiting" items.
    int waiting(const type::VornStatusTally* r) const;
    /// The tally's count of "suspended" items.
    int suspended(const type::VornStatusTally* r) const;
    /// The tally's count of "pending" items.
    int pending(const type::VornStatusTally* r) const;
    /// The tally's count of "running" items.
    int running(const type::VornStatusTally* r) const;
    /// The tally's count of "warning" items.
    int warning(const type::VornStatusTally* r) const;
    /// The tally's count of "badlogin" items.
    int badlogin(const type::VornStatusTally* r) const;
    /// The tally's count of "unknown" items.
    int unknown(const type::VornStatusTally* r) const;
    /// The tally's total stored in the tally.
    int total(const type::VornStatusTally* r) const;
};

}  // namespace integration
}  // namespace plugin
