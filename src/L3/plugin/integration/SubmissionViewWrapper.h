#pragma once
// The Python face of a submission form ("view" in a plug-in's context and
// the first argument of the form's callbacks): fields by page and field
// name, setting values while the wrapper is editable, and the command
// template. GUI thread only.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "bridge/PagedArgumentMap.h"
#include "plugin/SubmissionJob.h"
#include "python/PythonQtObjectPtr.h"

namespace plugin {
class Argument;
namespace pack {
class SubmissionPlugin;
}

namespace integration {

class SubmissionViewWrapper : public QObject {
    Q_OBJECT
public:
    SubmissionViewWrapper();
    SubmissionViewWrapper(const PagedArgumentMap& pages, const PythonQtObjectPtr& context,
                          bool editable);
    ~SubmissionViewWrapper() override;

    void setSubmissionPlugin(pack::SubmissionPlugin* plugin) { plugin_ = plugin; }
    bool editable() const { return editable_; }

public slots:
    /// The argument itself, stamped with this wrapper's editable flag; None
    /// when the page or field does not exist.
    plugin::Argument* field(const QString& pageName, const QString& fieldName);
    /// Refused (SubmissionViewError) when the wrapper is not editable.
    void setField(const QString& pageName, const QString& fieldName, const QVariant& value);
    QVariantMap getJob();
    /// Replaces the plug-in's command template (only the plug-in's "view").
    void setCommandLineTemplate(const QString& commandLineTemplate);

private:
    PagedArgumentMap pages_;
    SubmissionJob job_;
    PythonQtObjectPtr context_;
    pack::SubmissionPlugin* plugin_ = nullptr;
    bool editable_ = false;
};

}  // namespace integration
}  // namespace plugin
