#pragma once
// The Stdout Log and Stderr Log panes: a job's log (an instance's whole log,
// instance 0 when none is chosen) or a frame's slice of it, read on the pool
// through the job-log cache with the history the history pane fetched last.
//
//   logs_ = std::make_unique<panes::LogPanes>(
//       panes::LogPanes::Widgets{form->stdoutBookmarkText, form->stderrBookmarkText},
//       history);
//   logs_->show(job, frame, cache::pack::Stdout);     // the frame's slice
//   logs_->show(job, instance, cache::pack::Stderr);  // the instance's log
//   logs_->refresh(cache::pack::Stdout);              // the log shown, read again
//   logs_->paneShown(cache::pack::Stdout);            // its dock became visible
//
// A request for a pane that is not on screen waits until the pane is shown
// (the newest one of each pane). Only the newest request of a pane reaches
// it: a job, frame or instance the user moved past while its log was on the
// way shows nothing of it, and panes that are gone get nothing. GUI thread
// only.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "cache/pack/LogCacheable.h"
#include "model/FrameItem.h"
#include "model/InstanceItem.h"
#include "type/VornJob.h"
#include "ui/widget/viewers/LogLines.h"

namespace ui {
namespace widget {
class BookmarkText;
}

namespace panes {

class JobHistoryPane;

class LogPanes : public QObject {
    Q_OBJECT
public:
    /// The log panes the requests fill (the form's; they outlive the panes).
    struct Widgets {
        widget::BookmarkText* stdoutText = nullptr;
        widget::BookmarkText* stderrText = nullptr;
    };

    /// Panes that read the logs with the history `history` fetched last
    /// (it outlives the panes).
    LogPanes(const Widgets& widgets, const JobHistoryPane* history, QObject* parent = nullptr);
    ~LogPanes() override;

    /// The pane of the log type.
    widget::BookmarkText* pane(cache::pack::LogType type) const;

    /// A frame's slice or an instance's whole log (null: instance 0) into
    /// the type's pane.
    void show(const std::shared_ptr<type::VornJob>& job,
              const std::shared_ptr<model::FrameItem>& frame, cache::pack::LogType type) {
        updateText(job, frame, type, pane(type));
    }
    void show(const std::shared_ptr<type::VornJob>& job,
              const std::shared_ptr<model::InstanceItem>& instance, cache::pack::LogType type) {
        updateText(job, instance, type, pane(type));
    }
    /// The same into `pane`; a request of a pane that is not on screen waits
    /// as the type's for the moment the pane is shown.
    void updateText(const std::shared_ptr<type::VornJob>& job,
                    const std::shared_ptr<model::FrameItem>& frame, cache::pack::LogType type,
                    widget::BookmarkText* pane);
    void updateText(const std::shared_ptr<type::VornJob>& job,
                    const std::shared_ptr<model::InstanceItem>& instance, cache::pack::LogType type,
                    widget::BookmarkText* pane);

    /// What the panes show (the log origin): the job and its frame or its
    /// instance (null: instance 0); recording one clears the other.
    void setOrigin(const std::shared_ptr<type::VornJob>& job,
                   const std::shared_ptr<model::FrameItem>& frame);
    void setOrigin(const std::shared_ptr<type::VornJob>& job,
                   const std::shared_ptr<model::InstanceItem>& instance);
    std::shared_ptr<type::VornJob> originJob() const { return originJob_; }
    std::shared_ptr<model::FrameItem> originFrame() const { return originFrame_; }
    std::shared_ptr<model::InstanceItem> originInstance() const { return originInstance_; }

    /// The job of the type's request that waits for its pane to be shown
    /// (null when none waits).
    std::shared_ptr<type::VornJob> pendingJob(cache::pack::LogType type) const {
        return stream(type).pendingJob;
    }

    /// The type's pane moves to the end of the log the request just made
    /// brings, once it has come (a chosen frame or instance opens at its
    /// end); a later request asks again.
    void seekToEndOnArrival(cache::pack::LogType type) { stream(type).toEnd = true; }

    /// The origin's log read again into the type's pane; nothing before a
    /// log was shown, or while a request waits for the pane (it reads fresh
    /// logs when it is made).
    void refresh(cache::pack::LogType type);
    /// The type's pane has been shown: the request that waited for it is
    /// made.
    void paneShown(cache::pack::LogType type);
    /// Whether the lines of a log read are wanted by those connected to
    /// stdoutLinesRead or stderrLinesRead (a window that only passes them on
    /// tells whether anyone takes them); without it, whenever connected.
    void setLinesWanted(std::function<bool(cache::pack::LogType)> wanted) {
        linesWanted_ = std::move(wanted);
    }
    /// Loads the bookmark and ignore expressions of both panes from the
    /// settings.
    void loadBookmarkExpressions();

signals:
    /// The lines of a finished instance log read, once the pane shows them
    /// (split only when something is connected).
    void stdoutLinesRead(const QStringList& lines);
    void stderrLinesRead(const QStringList& lines);

private:
    /// A pane and the request that waits for it to be shown (a job with the
    /// frame or instance selected while it was hidden).
    struct Stream {
        QPointer<widget::BookmarkText> pane;
        std::shared_ptr<type::VornJob> pendingJob;
        std::shared_ptr<model::FrameItem> pendingFrame;
        std::shared_ptr<model::InstanceItem> pendingInstance;
        bool toEnd = false;  // the next log shown opens at its end
    };
    /// Shows lines that came into the type's pane, found against `before`
    /// (the pane's lines when they were asked for).
    void deliver(cache::pack::LogType type, widget::BookmarkText* pane,
                 const widget::LogLines& lines, int firstChanged, const widget::LogLines& before);
    Stream& stream(cache::pack::LogType type) {
        return type == cache::pack::Stderr ? stderrStream_ : stdoutStream_;
    }
    const Stream& stream(cache::pack::LogType type) const {
        return type == cache::pack::Stderr ? stderrStream_ : stdoutStream_;
    }
    /// Keeps a request of a pane that is not on screen for the moment it
    /// is shown; true when it was kept.
    bool deferRequest(const std::shared_ptr<type::VornJob>& job,
                      const std::shared_ptr<model::FrameItem>& frame,
                      const std::shared_ptr<model::InstanceItem>& instance,
                      cache::pack::LogType type, const widget::BookmarkText* pane);

    /// Whether the lines of the type's log read are to be told.
    bool linesWanted(cache::pack::LogType type) const;

    const JobHistoryPane* history_ = nullptr;
    std::function<bool(cache::pack::LogType)> linesWanted_;
    Stream stdoutStream_;
    Stream stderrStream_;
    /// Set while a pane just shown makes its waiting request.
    bool replaying_ = false;
    std::shared_ptr<type::VornJob> originJob_;
    std::shared_ptr<model::InstanceItem> originInstance_;
    std::shared_ptr<model::FrameItem> originFrame_;
};

}  // namespace panes
}  // namespace ui
