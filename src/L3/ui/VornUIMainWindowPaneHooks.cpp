// The refresh entry points of the log panes and the job panes, called by
// the settings reactions (periodic log refresh, font size) and by the panes'
// own refresh requests.
#include <QFont>

#include "ui/VornUIMainWindow.h"
#include "ui/widget/BookmarkText.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

void VornUIMainWindow::connectLogPanes() {
    // The panes ask for fresh text themselves (their refresh button).
    if (auto* text = qobject_cast<widget::BookmarkText*>(ui_->stdoutBookmarkText)) {
        connect(text, &widget::BookmarkText::refreshLogs, this, &VornUIMainWindow::refreshStdout);
    }
    if (auto* text = qobject_cast<widget::BookmarkText*>(ui_->stderrBookmarkText)) {
        connect(text, &widget::BookmarkText::refreshLogs, this, &VornUIMainWindow::refreshStderr);
    }
}

void VornUIMainWindow::refreshStdout() {}

void VornUIMainWindow::refreshStderr() {}

void VornUIMainWindow::updateJobsTree(std::shared_ptr<type::VornJob> job) {
    currentJob_ = std::move(job);
}

void VornUIMainWindow::applyLogPaneFont(const QFont& fixed) {
    for (QWidget* pane : {static_cast<QWidget*>(ui_->stdoutBookmarkText),
                          static_cast<QWidget*>(ui_->stderrBookmarkText)}) {
        pane->setFont(fixed);
        if (auto* text = qobject_cast<widget::BookmarkText*>(pane)) {
            text->setFontSize(fixed.pointSize());
        }
    }
}

}  // namespace ui
