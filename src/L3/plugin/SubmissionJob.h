#pragma once
// A job description for the Python side of submission: a map of job field
// names to values. Written only by the constructor.
#include <QObject>
#include <QVariantMap>

namespace plugin {

class SubmissionJob : public QObject {
    Q_OBJECT
public:
    SubmissionJob();
    QVariantMap getJob() const { return job_; }
    bool isEmpty() const { return job_.isEmpty(); }

private:
    QVariantMap job_;
};

}  // namespace plugin
