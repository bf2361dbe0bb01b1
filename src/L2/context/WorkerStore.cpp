#include "context/WorkerStore.h"

#include "type/VornWorker.h"

namespace context {

WorkerStore::WorkerStore(QObject* parent) : RowStore(parent) {}

WorkerStore::~WorkerStore() = default;

std::shared_ptr<type::VornWorker> WorkerStore::worker(const QString& name) const {
    const type::VornItemData* held = row(QVariant(name));
    return held != nullptr ? std::dynamic_pointer_cast<type::VornWorker>(held->element) : nullptr;
}

QList<std::shared_ptr<type::VornWorker>> WorkerStore::workers(const QStringList& names) const {
    QList<std::shared_ptr<type::VornWorker>> found;
    for (const QString& name : names) {
        if (auto record = worker(name)) {
            found.append(std::move(record));
        }
    }
    return found;
}

}  // namespace context
