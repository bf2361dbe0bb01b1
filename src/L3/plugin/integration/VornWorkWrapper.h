#pragma once
// The Python class "VornWork" (PythonQt.zav): its constructor, destructor and
// read-only methods over a type::VornWork. Lists and maps hand Python
// independent copies. GUI thread only (Python runs there).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "type/VornStatusTally.h"
#include "type/VornWork.h"

namespace plugin {
namespace integration {

class VornWorkDecorators : public QObject {
    Q_OBJECT
public slots:
    /// A default record (empty texts, zeros, null times); Python owns it.
    type::VornWork* new_VornWork();
    /// Frees a record Python owned; null is ignored.
    void delete_VornWork(type::VornWork* record);
    /// The work item's name.
    QString name(const type::VornWork* r) const;
    /// The work item's network address.
    QString address(const type::VornWork* r) const;
    /// The work item's hardware address.
    QString macAddress(const type::VornWork* r) const;
    /// The work item's host it runs or ran on.
    QString host(const type::VornWork* r) const;
    /// The work item's data.
    QString data(const type::VornWork* r) const;
    /// The work item's dependency.
    QString dependency(const type::VornWork* r) const;
    /// The work item's result.
    QString result(const type::VornWork* r) const;
    /// The work item's status name.
    QString status(const type::VornWork* r) const;
    /// The work item's work id text.
    QString workId(const type::VornWork* r) const;
    /// The work item's timeStart time.
    QDateTime timeStart(const type::VornWork* r) const;
    /// The work item's timeComplete time.
    QDateTime timeComplete(const type::VornWork* r) const;
    /// The work item's time of the last update.
    QDateTime lastUpdate(const type::VornWork* r) const;
    /// The work item's id (the one its list shows).
    int id(const type::VornWork* r) const;
    /// The work item's farm record's pid value.
    int pid(const type::VornWork* r) const;
    /// The work item's id of the instance that ran it.
    int subId(const type::VornWork* r) const;
    /// The work item's cumulative run time.
    int timeCumulative(const type::VornWork* r) const;
    /// The work item's done flag.
    bool done(const type::VornWork* r) const;
    /// The work item's complete flag.
    bool complete(const type::VornWork* r) const;
};

}  // namespace integration
}  // namespace plugin
