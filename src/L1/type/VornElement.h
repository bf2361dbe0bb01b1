#pragma once

#include <QDateTime>
#include <QVariant>

namespace type {

class VornJob;
class VornWorker;

// What a job record and a worker record have in common: the GUI's row models
// key their rows by `uniqueIdentifier()`.
class VornElement {
public:
    virtual ~VornElement() = default;

    // The row key: a job's id (int), a worker's name (text).
    virtual QVariant uniqueIdentifier() const = 0;

    // Checked down-casts; null when the element is of the other kind.
    VornWorker* asWorker();
    const VornWorker* asWorker() const;
    VornJob* asJob();
    const VornJob* asJob() const;

    // The job id; for a worker the number the data services assign to it.
    int id = 0;
    // Time of the farm object's last change.
    QDateTime lastUpdate;

protected:
    VornElement() = default;
    VornElement(const VornElement&) = default;
    VornElement& operator=(const VornElement&) = default;
    VornElement(VornElement&&) = default;
    VornElement& operator=(VornElement&&) = default;
};

}  // namespace type
