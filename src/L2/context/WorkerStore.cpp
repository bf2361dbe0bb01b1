/*
 * Finds worker records by name in the base store's rows, and fills times missing from a newer
 * record out of the held one before the row is merged.
 */
#include "context/WorkerStore.h"

#include "type/VornWorker.h"

namespace context {

WorkerStore::WorkerStore(QObject* parent) : RowStore(parent) {}

WorkerStore::~WorkerStore() = default;

std::shared_ptr<type::VornWorker> WorkerStore::worker(const QString& name) const {
    const type::VornItemData* held = row(QVariant(name));
    // A row with no record, or one of another type, gives null just as an unknown name does.
    return held != nullptr ? std::dynamic_pointer_cast<type::VornWorker>(held->element) : nullptr;
}

bool WorkerStore::carryOver(const type::VornItemData& held, const type::VornItemData& brought,
                            type::VornItemData& carried) const {
    Q_UNUSED(carried);
    const type::VornWorker* old = held.element ? held.element->asWorker() : nullptr;
    // The row is const but its record is not: the times go straight into the batch's shared
    // record, so `carried` stays unused.
    type::VornWorker* worker = brought.element ? brought.element->asWorker() : nullptr;
    if (old == nullptr || worker == nullptr) {
        return false;
    }
    if (!worker->lastUpdate.isValid()) {
        worker->lastUpdate = old->lastUpdate;
    }
    if (!worker->lastContact.isValid()) {
        worker->lastContact = old->lastContact;
    }
    // Only the record changed; the row's values are the batch's.
    return false;
}

QList<std::shared_ptr<type::VornWorker>> WorkerStore::workers(const QStringList& names) const {
    QList<std::shared_ptr<type::VornWorker>> found;
    for (const QString& name : names) {
        // Unknown names are skipped, so positions may not match `names`; a repeated name repeats
        // its record.
        if (auto record = worker(name)) {
            found.append(std::move(record));
        }
    }
    return found;
}

}  // namespace context
