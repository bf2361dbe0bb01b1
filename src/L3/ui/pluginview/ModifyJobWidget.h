#pragma once
// Modifies selected farm jobs through the basic pages of the first job's
// submission form: a copy of its plug-in in modify mode, run modally. The
// widget itself is never shown; it holds the copy while the form runs.
#include <QStringList>
#include <QWidget>
#include <memory>

class Ui_ModifyJobWidget;

namespace plugin {
namespace pack {
class SubmissionPlugin;
}
}  // namespace plugin

namespace ui {
namespace widget {

class ModifyJobWidget : public QWidget {
    Q_OBJECT
public:
    ModifyJobWidget(const QStringList& jobIds, QWidget* parent);
    ~ModifyJobWidget() override;

    /// Runs the modification: reads the first job (the window answering
    /// meanwhile; the user may stop waiting, and then nothing opens), then
    /// runs its form; returns when the form has closed.
    void modifyJobs();
    /// The modify-mode copy while (and after) it runs; null before.
    plugin::pack::SubmissionPlugin* plugin() const { return plugin_.get(); }

private:
    Ui_ModifyJobWidget* form_;
    QStringList jobIds_;
    std::shared_ptr<plugin::pack::SubmissionPlugin> plugin_;
};

}  // namespace widget
}  // namespace ui
