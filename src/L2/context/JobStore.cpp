#include "context/JobStore.h"

#include "type/VornJob.h"

namespace context {

JobStore::JobStore(QObject* parent) : RowStore(parent) {}

JobStore::~JobStore() = default;

std::shared_ptr<type::VornElement> JobStore::heldRecord(
    const QVariant& id, const std::shared_ptr<type::VornElement>& record,
    const std::shared_ptr<type::VornElement>& previous) const {
    auto* job = dynamic_cast<type::VornJob*>(record.get());
    // A package tree not made yet counts as one held: the copy drops it
    // unmade.
    if (job == nullptr || id.toInt() == wholeId_ ||
        (job->agenda.isEmpty() && job->subJobs.isEmpty() && job->callbacks.isEmpty() &&
         job->packages.knownEmpty())) {
        return record;
    }
    // A copy: whoever else holds the batch's record keeps it whole. The
    // collections are let go, not cleared: QVector::clear() on a shared
    // list first copies it and then keeps its capacity, so every slimmed
    // record held a buffer the size of the job's work items and instances.
    auto slim = std::make_shared<type::VornJob>(*job);
    slim->agenda = QVector<type::VornWork>();
    slim->subJobs = QVector<type::VornSubJob>();
    slim->callbacks = QVector<type::VornCallback>();
    slim->packages.clear();
    if (const auto* before = dynamic_cast<const type::VornJob*>(previous.get())) {
        slim->shareEqualParts(*before);
    }
    return slim;
}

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
