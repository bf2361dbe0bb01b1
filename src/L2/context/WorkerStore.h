#pragma once
// The farm's workers as the program holds them: one row per worker keyed by
// its name (a text, letter case kept apart), with the worker list's column
// values and the worker's record (context/RowStore.h). GUI thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "context/RowStore.h"

namespace type {
class VornWorker;
}

namespace context {

class WorkerStore : public RowStore {
    Q_OBJECT
public:
    explicit WorkerStore(QObject* parent = nullptr);
    ~WorkerStore() override;

    /// The record of the worker; null when the store holds no such worker.
    std::shared_ptr<type::VornWorker> worker(const QString& name) const;
    /// The records of the names the store holds, in the order asked.
    QList<std::shared_ptr<type::VornWorker>> workers(const QStringList& names) const;

protected:
    /// The change feed's form of a worker carries neither its last update
    /// nor its last contact: a newer record without them keeps the held
    /// record's, so that Host Properties does not lose them at the worker's
    /// next change.
    bool carryOver(const type::VornItemData& held, const type::VornItemData& brought,
                   type::VornItemData& carried) const override;
};

}  // namespace context
