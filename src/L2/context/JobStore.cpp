#include "context/JobStore.h"

#include "farm/JobColumns.h"
#include "type/VornJob.h"
#include "util/DisplayText.h"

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

bool JobStore::carryOver(const type::VornItemData& held, type::VornItemData& incoming) const {
    const type::VornJob* old = held.element ? held.element->asJob() : nullptr;
    type::VornJob* job = incoming.element ? incoming.element->asJob() : nullptr;
    if (old == nullptr || job == nullptr || !old->eta.isValid()) {
        return false;
    }
    const QVariant eta = old->eta;
    const double averageTime = old->averageTime;
    bool isNumber = false;
    const double seconds = eta.toDouble(&isNumber);
    if (isNumber && seconds > 0 && job->todoTally.running > 0) {
        incoming.values.insert(::util::JobColumn::kEta, ::util::durationText(seconds));
        job->eta = eta;
    } else {
        incoming.values.insert(::util::JobColumn::kEta, QStringLiteral("--"));
        job->eta = QStringLiteral("--");
    }
    if (averageTime > 0) {
        incoming.values.insert(::util::JobColumn::kAverage, ::util::durationText(averageTime));
        job->averageTime = averageTime;
    } else {
        incoming.values.insert(::util::JobColumn::kAverage, QStringLiteral("--"));
        job->averageTime = 0;
    }
    return true;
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
