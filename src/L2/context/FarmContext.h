#pragma once
// What the program knows of the farm while it runs, in one place that
// start-up makes before the window and hands down: the rows of the farm's
// jobs and workers (one job store and one worker store, keyed by id), the
// change-feed client (made on first use for the supervisor known then; its
// batches go into the stores) and the current selection of the panes (the
// job whose details show, its current frame and instance). The window, its docks and its panes take
// the context and observe its signals; none of them finds another through a process-wide manager.
// GUI thread only.
//
//   context::FarmContext farm;                  // start-up, before the window
//   ui::VornUIMainWindow window(&farm, nullptr);
//   ...
//   farm.feed()->...                            // the one change-feed client
//   connect(&farm, &FarmContext::currentJobChanged, pane, ...);

#include <QObject>
#include <QPair>
#include <memory>

#include "context/FeedPacer.h"
#include "context/JobStore.h"
#include "context/WorkerStore.h"

namespace model {
class FrameItem;
class InstanceItem;
}  // namespace model
namespace proxy {
class VornSupervisorProxyClient;
}
namespace type {
class VornJob;
}

namespace context {

class FarmContext : public QObject {
    Q_OBJECT
public:
    explicit FarmContext(QObject* parent = nullptr);
    /// Stops the feed and ends it: nothing of it runs afterwards.
    ~FarmContext() override;

    // ---- the farm's rows ----
    /// The jobs and the workers of every list, mini view and pane.
    JobStore* jobs() { return &jobs_; }
    const JobStore* jobs() const { return &jobs_; }
    WorkerStore* workers() { return &workers_; }
    const WorkerStore* workers() const { return &workers_; }

    // ---- change feed ----
    /// Ports that replace the settings VORN_CHANGE_FEED_PORT and
    /// VORN_CHANGE_FEED_CATCH_UP_PORT for feeds made from now on (a farm on
    /// free ports in tests); a feed port of 0 goes back to the settings.
    static void setFeedPorts(int feedPort, int catchUpPort);
    /// The feed and catch-up ports the next feed is made for: the given
    /// ones, else the settings (50555 and 50556; a value that is no port
    /// gives the default, with a warning).
    static QPair<int, int> feedPorts();

    /// The change-feed client, made on the first call for
    /// "ws://<supervisor address>:<feed port>"; its rows and removals go
    /// into the stores (queued, in the order the feed gives them, at the
    /// pace of setFeedInterval()), its
    /// connection state is announced as feedConnectionChanged().
    std::shared_ptr<proxy::VornSupervisorProxyClient> feed();
    /// The shortest time between two of the feed's batches into each store
    /// (listFeedIntervalMs by default; context/FeedPacer.h); 0: each at once.
    void setFeedInterval(int milliseconds);
    int feedInterval() const { return jobPacer_.interval(); }
    static constexpr int listFeedIntervalMs = 500;
    /// Whether the feed was made (and not released since).
    bool hasFeed() const { return feed_ != nullptr; }
    /// Ends the feed's delivery (when one was made); it is kept.
    void stopFeed();
    /// Stops the feed and lets it go; the next feed() makes a new one.
    void releaseFeed();

    // ---- current selection of the panes ----
    /// The job whose panes show (null until the first is chosen), its frame
    /// and instance chosen last (null until then).
    std::shared_ptr<type::VornJob> currentJob() const { return currentJob_; }
    std::shared_ptr<model::FrameItem> currentFrame() const { return currentFrame_; }
    std::shared_ptr<model::InstanceItem> currentInstance() const { return currentInstance_; }
    /// Each stores a non-null choice (a null one is an assertion failure)
    /// and announces it, also when it is the one stored.
    void setCurrentJob(const std::shared_ptr<type::VornJob>& job);
    void setCurrentFrame(const std::shared_ptr<model::FrameItem>& frame);
    void setCurrentInstance(const std::shared_ptr<model::InstanceItem>& instance);
    /// No job chosen any more (the farm no longer has the one shown): the
    /// job, frame and instance are dropped and a null job is announced.
    void clearCurrentJob();

signals:
    void currentJobChanged(std::shared_ptr<type::VornJob> job);
    void currentFrameChanged(const model::FrameItem* frame);
    void currentInstanceChanged(qint32 instanceId);
    /// The feed's web socket reached the proxy (true) or lost it (false).
    void feedConnectionChanged(bool connected);

private:
    JobStore jobs_;
    WorkerStore workers_;
    FeedPacer jobPacer_{&jobs_};
    FeedPacer workerPacer_{&workers_};
    std::shared_ptr<proxy::VornSupervisorProxyClient> feed_;
    std::shared_ptr<type::VornJob> currentJob_;
    std::shared_ptr<model::FrameItem> currentFrame_;
    std::shared_ptr<model::InstanceItem> currentInstance_;
};

}  // namespace context
