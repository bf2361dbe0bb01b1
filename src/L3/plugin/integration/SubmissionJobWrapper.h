#pragma once
// The Python class "SubmissionJob" (PythonQt.zav): one job description.
#include <QObject>
#include <QVariantMap>

#include "plugin/SubmissionJob.h"

namespace plugin {
namespace integration {

class SubmissionJobWrapper : public QObject {
    Q_OBJECT
public slots:
    QVariantMap getJob() const { return job_.getJob(); }

private:
    SubmissionJob job_;
};

}  // namespace integration
}  // namespace plugin
