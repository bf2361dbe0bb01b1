#pragma once
// The selected job's detail panes over the farm context: Job Properties (a
// text built on the pool) and the Job Internals tabs Job Package, Job
// Details (the farm's full record, asked for through the embedded Python on
// a thread of its own) and Job Callbacks.
//
// The panes are given the widgets the window's form made and fill them
// from a job's record; the window tells them when (a job read again for a
// new selection, a newer record of the job shown):
//
//   panes_ = std::make_unique<panes::JobDetailPanes>(context, widgets);
//   panes_->clearDetails();       // a new selection, before its job is read
//   panes_->showListRecord(job);  // Job Properties of the list's record
//   panes_->show(job);            // the job read again
//   panes_->follow(newerRecord);  // the same job, newer fields
//
// Only the newest request of a pane reaches it: a job clicked past while
// its text or its record was on the way shows nothing of it. A newer record
// of the job shown asks the farm for its Job Details again: one ask at a
// time (records meanwhile make one more ask after it), no sooner than the
// follow interval after the last ask, and one that fails keeps the details
// shown. GUI thread only.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <memory>

#include "type/VornJob.h"
#include "ui/widget/panels/PropertySection.h"

class QPlainTextEdit;

namespace context {
class FarmContext;
}

namespace ui {
namespace widget {
class FixedWidthText;
class PropertiesWidget;
}  // namespace widget

namespace panes {

class JobDetailPanes : public QObject {
    Q_OBJECT
public:
    /// The widgets the panes fill (the form's; they outlive the panes).
    struct Widgets {
        QPlainTextEdit* properties = nullptr;
        widget::PropertiesWidget* package = nullptr;
        widget::PropertiesWidget* details = nullptr;
        widget::FixedWidthText* callbacks = nullptr;
    };

    JobDetailPanes(context::FarmContext* context, const Widgets& widgets,
                   QObject* parent = nullptr);
    /// Waits for a Job Details script that still runs; its answer is dropped.
    ~JobDetailPanes() override;

    /// Every pane filled from the job: Job Properties, Package, Callbacks,
    /// then Details (asked for anew).
    void show(const std::shared_ptr<type::VornJob>& job);
    /// A newer record of the job shown: the context's choice takes it when
    /// it is that job, then the panes made from the record alone (Job
    /// Properties, Package, Callbacks) show it; Job Details show what they
    /// had until the farm, asked again (see above), answers.
    void follow(const std::shared_ptr<type::VornJob>& job);
    /// Job Details emptied at once, shown or not (plug-ins read them for the
    /// selected job); an answer on its way is dropped.
    void clearDetails() { fillDetails(nullptr); }

    /// Job Properties of the record a list holds of the job, at once: the
    /// text of its own fields, the frames' average the one last worked out
    /// for the job (the record may carry no work items or instances);
    /// nothing is written back into it and nothing is announced
    /// (propertiesTextBuilt is the finished text of a re-read or newer
    /// record). A properties text of another record on its way is dropped;
    /// the next fillProperties() replaces this one.
    void showListRecord(const std::shared_ptr<type::VornJob>& job);

    /// One pane each; a null job empties it.
    void fillProperties(const std::shared_ptr<type::VornJob>& job);
    void fillPackage(const std::shared_ptr<type::VornJob>& job);
    void fillDetails(const std::shared_ptr<type::VornJob>& job);
    void fillCallbacks(const std::shared_ptr<type::VornJob>& job);

    /// The least time between two asks for the Job Details of the job
    /// shown (5000 ms).
    void setDetailsFollowInterval(int milliseconds) { followInterval_ = milliseconds; }
    /// Whether the farm's answer to the newest Job Details ask is awaited.
    bool detailsAsking() const { return detailsAsking_; }

    /// What the Job Package and Job Details tables were last given.
    const QList<widget::PropertySection>& packageSections() const { return packageSections_; }
    const QList<widget::PropertySection>& detailsSections() const { return detailsSections_; }

signals:
    /// The Job Properties text of the newest request is built; the pane
    /// shows it once the event loop turns.
    void propertiesTextBuilt(const QString& text);

private:
    void applySections(widget::PropertiesWidget* pane,
                       const QList<widget::PropertySection>& sections);
    void setPropertiesText(const QString& text);
    /// Asks the farm for the job's Job Details; `following`: for a newer
    /// record of the job they show.
    void askDetails(int id, bool following);
    /// A newer record of the job Job Details show: asks again now, after
    /// the ask on its way, or once the follow interval has passed.
    void followDetails();

    context::FarmContext* context_ = nullptr;
    QPointer<QPlainTextEdit> properties_;
    QPointer<widget::PropertiesWidget> package_;
    QPointer<widget::PropertiesWidget> details_;
    QPointer<widget::FixedWidthText> callbacks_;
    QList<widget::PropertySection> packageSections_;
    QList<widget::PropertySection> detailsSections_;
    quint64 propertiesRequest_ = 0;  // the newest text asked of the pane
    int detailsJobId_ = -1;          // the job Job Details are for; -1: none
    bool detailsAsking_ = false;     // the newest ask has not answered yet
    bool followPending_ = false;     // a newer record came while it asked
    QElapsedTimer sinceDetailsAsk_;  // since the last ask
    QTimer followTimer_;             // the wait for the follow interval
    int followInterval_ = 5000;
    /// The one thread the Job Details script runs on (so that two scripts
    /// never share the interpreter's "jobinfo" between them), made with the
    /// first; last, so that it is gone (its script waited for) first.
    std::unique_ptr<QThreadPool> detailsPool_;
};

}  // namespace panes
}  // namespace ui
