// The selected job's history (Job History tab) and its standard output and
// standard error logs (the Stdout Log and Stderr Log docks): the window's
// part of them hands each request to the history and log panes
// (ui::panes::JobHistoryPane, ui::panes::LogPanes), which read the farm on
// the pool and show only what is still wanted.
#include "ui/VornUIMainWindow.h"
#include "ui/panes/JobHistoryPane.h"
#include "ui/panes/LogPanes.h"

namespace ui {

// The history is returned by value, so the caller holds an object of its own. Like the other
// forwards here, this uses its pane unchecked: historyPane_ and logPanes_ must be set before any
// of these methods is called.
model::JobHistory VornUIMainWindow::jobHistoryCopy(int* jobId) const {
    return historyPane_->historyCopy(jobId);
}

void VornUIMainWindow::fillJobHistory(const std::shared_ptr<type::VornJob>& job) {
    historyPane_->fill(job);
}

void VornUIMainWindow::fillJobHistory(int jobId) {
    historyPane_->fill(jobId);
}

// No job is passed along, so whatever the pane needs to know of it has to come from the instance.
void VornUIMainWindow::fillInstanceHistory(const std::shared_ptr<model::InstanceItem>& instance) {
    historyPane_->fillInstance(instance);
}

// The method name fixes the stream and the argument type picks the overload of show():
// updateStderrText(job, instance), for example, becomes show(job, instance, Stderr).
void VornUIMainWindow::updateStdoutText(const std::shared_ptr<type::VornJob>& job,
                                        const std::shared_ptr<model::FrameItem>& frame) {
    logPanes_->show(job, frame, cache::pack::Stdout);
}

void VornUIMainWindow::updateStderrText(const std::shared_ptr<type::VornJob>& job,
                                        const std::shared_ptr<model::FrameItem>& frame) {
    logPanes_->show(job, frame, cache::pack::Stderr);
}

void VornUIMainWindow::updateStdoutText(const std::shared_ptr<type::VornJob>& job,
                                        const std::shared_ptr<model::InstanceItem>& instance) {
    logPanes_->show(job, instance, cache::pack::Stdout);
}

void VornUIMainWindow::updateStderrText(const std::shared_ptr<type::VornJob>& job,
                                        const std::shared_ptr<model::InstanceItem>& instance) {
    logPanes_->show(job, instance, cache::pack::Stderr);
}

// Here the caller names both the stream and the widget. Nothing checks that they belong together,
// so a Stderr type with the stdout pane would be passed on as it is.
void VornUIMainWindow::updateText(const std::shared_ptr<type::VornJob>& job,
                                  const std::shared_ptr<model::InstanceItem>& instance,
                                  const cache::pack::LogType& type, widget::BookmarkText* pane) {
    logPanes_->updateText(job, instance, type, pane);
}

void VornUIMainWindow::updateText(const std::shared_ptr<type::VornJob>& job,
                                  const std::shared_ptr<model::FrameItem>& frame,
                                  const cache::pack::LogType& type, widget::BookmarkText* pane) {
    logPanes_->updateText(job, frame, type, pane);
}

// The origin is set without a log type, so the call does not tell the two streams apart.
void VornUIMainWindow::updateLogTextOrigin(const std::shared_ptr<type::VornJob>& job,
                                           const std::shared_ptr<model::FrameItem>& frame) {
    logPanes_->setOrigin(job, frame);
}

void VornUIMainWindow::updateLogTextOrigin(const std::shared_ptr<type::VornJob>& job,
                                           const std::shared_ptr<model::InstanceItem>& instance) {
    logPanes_->setOrigin(job, instance);
}

// The periodic refresh calls this without arguments, so only the stream is passed on and the log
// panes must know themselves which job it concerns.
void VornUIMainWindow::refreshStdout() {
    logPanes_->refresh(cache::pack::Stdout);
}

void VornUIMainWindow::refreshStderr() {
    logPanes_->refresh(cache::pack::Stderr);
}

void VornUIMainWindow::updateOutputRegex() {
    logPanes_->loadBookmarkExpressions();
}

}  // namespace ui
