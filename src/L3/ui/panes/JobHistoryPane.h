#pragma once
// The Job History tab: the farm's history of the selected job, asked for on
// the pool, or the lines of one of its instances. The history fetched last
// is kept: it says which instance ran which frame, and the log panes read
// the logs with it.
//
//   history_ = std::make_unique<panes::JobHistoryPane>(form->jobHistoryText);
//   history_->fill(job);               // the job's history, fetched anew
//   history_->fillInstance(instance);  // that instance's lines of it
//
// Only the newest fetch reaches the pane: a job clicked past while its
// history was on the way shows nothing of it, and a pane that is gone gets
// nothing. GUI thread only (historyCopy() and historyFor() from any thread).

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <mutex>

#include "model/InstanceItem.h"
#include "model/JobHistory.h"
#include "type/VornJob.h"

namespace ui {
namespace widget {
class FixedWidthText;
}

namespace panes {

class JobHistoryPane : public QObject {
    Q_OBJECT
public:
    /// A pane over the form's history text (it outlives the pane).
    explicit JobHistoryPane(widget::FixedWidthText* text, QObject* parent = nullptr);
    ~JobHistoryPane() override;

    /// A null job empties the pane; otherwise the job's history is fetched.
    void fill(const std::shared_ptr<type::VornJob>& job);
    /// -1 empties the pane; otherwise the job's history is fetched. A failed
    /// fetch leaves the pane and the history as they were.
    void fill(int jobId);
    /// The instance's lines of the history fetched last (nothing is asked
    /// of the farm); null empties the pane. An instance the history has no
    /// entries of is told in the pane, and in a message box while the pane
    /// is on screen.
    void fillInstance(const std::shared_ptr<model::InstanceItem>& instance);

    /// A copy of the history fetched last and the job it belongs to (-1
    /// before the first).
    model::JobHistory historyCopy(int* jobId = nullptr) const;
    /// The history fetched last when it is the job's, an empty one otherwise.
    model::JobHistory historyFor(int jobId) const;

signals:
    /// The history text of the newest fetch, once the pane shows it.
    void historyShown(const QString& text);

private:
    QPointer<widget::FixedWidthText> text_;
    /// Guards history_ and historyJobId_ (short holds only: a copy or an
    /// assignment; never across a farm call or anything that runs events).
    mutable std::mutex mutex_;
    model::JobHistory history_{VnHistoryList()};
    int historyJobId_ = -1;
};

}  // namespace panes
}  // namespace ui
