#include "context/JobStore.h"

#include "type/VornJob.h"

namespace context {

JobStore::JobStore(QObject* parent) : RowStore(parent) {}

JobStore::~JobStore() = default;

std::shared_ptr<type::VornJob> JobStore::job(int id) const {
    const type::VornItemData* held = row(QVariant(id));
    return held != nullptr ? std::dynamic_pointer_cast<type::VornJob>(held->element) : nullptr;
}

QList<std::shared_ptr<type::VornJob>> JobStore::jobs(const QList<int>& ids) const {
    QList<std::shared_ptr<type::VornJob>> found;
    for (int id : ids) {
        if (auto record = job(id)) {
            found.append(std::move(record));
        }
    }
    return found;
}

}  // namespace context
