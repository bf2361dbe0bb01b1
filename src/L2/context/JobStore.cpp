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

bool JobStore::carryOver(const type::VornItemData& held, const type::VornItemData& brought,
                         type::VornItemData& carried) const {
    const type::VornJob* old = held.element ? held.element->asJob() : nullptr;
    type::VornJob* job = brought.element ? brought.element->asJob() : nullptr;
    if (old == nullptr || job == nullptr || !old->eta.isValid()) {
        return false;
    }
    const double averageTime = old->averageTime;
    job->averageTime = averageTime > 0 ? averageTime : 0;
    carried = brought;
    writeEstimates(*job, carried.values);
    return true;
}

double JobStore::secondsLeft(const type::VornJob& job) {
    const int running = job.todoTally.running;
    if (running == 0 || !(job.averageTime > 0)) {
        return 0;
    }
    const double seconds =
        static_cast<double>(job.todoTally.total - job.todoTally.done) / running * job.averageTime;
    // A tally that makes no sense (more done than there are) gives none.
    return seconds > 0 && seconds < 1e10 ? seconds : 0;
}

void JobStore::writeEstimates(type::VornJob& job, QMap<int, QVariant>& values) {
    const double seconds = secondsLeft(job);
    if (seconds > 0) {
        // The record keeps the estimate in seconds.
        job.eta = seconds;
        values.insert(::util::JobColumn::kEta, ::util::durationText(seconds));
    } else {
        job.eta = QStringLiteral("--");
        values.insert(::util::JobColumn::kEta, QStringLiteral("--"));
    }
    values.insert(::util::JobColumn::kAverage, job.averageTime > 0
                                                   ? QVariant(::util::durationText(job.averageTime))
                                                   : QVariant(QStringLiteral("--")));
}

void JobStore::setAverageTime(int id, double seconds,
                              const std::shared_ptr<type::VornJob>& record) {
    const type::VornItemData* held = row(QVariant(id));
    type::VornJob* job = held != nullptr && held->element ? held->element->asJob() : nullptr;
    if (job == nullptr) {
        return;
    }
    const double average = seconds > 0 ? seconds : 0;
    job->averageTime = average;
    type::VornItemData changed;
    changed.kind = held->kind;
    // The record the average was found in, as new as the one held or newer,
    // becomes the one held: the panes that show it would otherwise take the
    // held one, which the store announces as changed, for a newer record
    // and follow it.
    const bool replaced = record && record.get() != job && record->id == id &&
                          !(record->lastUpdate < job->lastUpdate);
    if (!replaced) {
        writeEstimates(*job, changed.values);
        applyUpdatesToHeld({{QVariant(id), changed}});
        return;
    }
    record->averageTime = average;
    type::VornJob estimated = *record;
    writeEstimates(estimated, changed.values);
    changed.element = record;
    // The record keeps the estimate the panes printed of it; the cells and
    // the record the store holds have the new one.
    const QVariant printed = record->eta;
    applyUpdatesToHeld({{QVariant(id), changed}});
    record->eta = printed;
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
