#pragma once
// The selected job's Frames and Instances trees over the farm context: the
// filter proxies between the process-wide frame and instance models and the
// trees, the thumbnails of the frames tree's first column, what choosing a
// row does, the rows' and the headers' menus, the selection as plug-ins read
// it and the trees' refresh.
//
// The panes are given the trees, docks and context menus the window's form
// made; the window tells them which job to show and when a newer record of
// it came, and reacts to their choices (the logs and the history):
//
//   panes_ = std::make_unique<panes::FramePanes>(context, widgets);
//   panes_->show(job);            // the job read again for a new selection
//   panes_->follow(newerRecord);  // the same job, newer fields: rows kept selected
//   connect(panes_.get(), &FramePanes::frameChosen, ...);
//
// The rows come from the job's record (its agenda and subjobs), never from a
// farm call of their own; the thumbnails are read off the GUI thread by the
// delegate, and a picture that arrives once the tree is gone is dropped.
// GUI thread only.

#include <QList>
#include <QModelIndexList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "model/FrameItem.h"
#include "model/InstanceItem.h"
#include "type/VornJob.h"

class QAbstractProxyModel;
class QDockWidget;
class QElapsedTimer;
class QLabel;
class QMenu;
class QModelIndex;
class QPoint;
class QTreeView;

namespace context {
class FarmContext;
}

namespace model {
class CustomFieldFilterProxyModel;
class FrameThumbnailDelegate;
}  // namespace model

namespace type {
struct VornSubJob;
struct VornWork;
}  // namespace type

namespace ui {
namespace panes {

class FramePanes : public QObject {
    Q_OBJECT
public:
    /// The widgets the panes drive (the form's; they outlive the panes or
    /// go first, never the other way round while a signal is on its way).
    struct Widgets {
        QTreeView* frames = nullptr;
        QTreeView* instances = nullptr;
        QDockWidget* framesDock = nullptr;
        QDockWidget* instancesDock = nullptr;
        /// The rows' context menus (the plug-ins fill them before each popup).
        QMenu* frameMenu = nullptr;
        QMenu* instanceMenu = nullptr;
    };

    FramePanes(context::FarmContext* context, const Widgets& widgets, QObject* parent = nullptr);
    ~FramePanes() override;

    /// The filter proxies between the models and the trees (the panes own them).
    model::CustomFieldFilterProxyModel* framesProxy() const { return framesProxy_; }
    model::CustomFieldFilterProxyModel* instancesProxy() const { return instancesProxy_; }
    /// The note above the frames tree of how many of the job's work items
    /// have rows (null when the tree sits in no box layout).
    QLabel* framesNote() const { return framesNote_; }

    // ---- what the trees show ----
    /// The job's frames and instances (a null job changes nothing).
    void show(const std::shared_ptr<type::VornJob>& job);
    /// A newer record of the job shown: its values are written into the rows
    /// in place when it has the same keys in the same order; otherwise the
    /// rows are made again and those selected before (by their keys) are
    /// selected again, quietly: either way no new choice of a frame or
    /// instance. The farm's running instances are not asked for again for it.
    void follow(const std::shared_ptr<type::VornJob>& job);
    /// The context's current job's frames (instances) made again.
    void refreshFrames();
    void refreshInstances();
    /// The reactions to the models' announcements: the frames tree forgets
    /// its thumbnails, repaints and fits its columns (20 pixels wider); the
    /// instances tree repaints and fits them, and instancesReloaded() follows
    /// unless the rows followed a newer record or the announcement is of a
    /// load of the running instances.
    void updateFramesTree();
    void updateInstancesTree();

    // ---- choosing a row ----
    /// The frame behind a row becomes the context's current frame, then
    /// frameChosen(); a row without a frame does nothing.
    void chooseFrame(const QModelIndex& index);
    /// The same for an instance; a null instance fails the check "Invalid
    /// instance item". Before a job was shown the instance model's rows are
    /// another window's: nothing happens then.
    void chooseInstance(const QModelIndex& index);
    void chooseInstance(const std::shared_ptr<model::InstanceItem>& instance);

    // ---- menus ----
    /// The row's menu at a point of the tree's viewport, when a row with an
    /// item is there (menuAboutToShow() first); else nothing.
    void showFrameMenu(const QPoint& point);
    void showInstanceMenu(const QPoint& point);
    /// The column menus of the headers; choosing a frames column makes the
    /// frame rows again from the context's current job when the menu closes.
    void showFramesHeaderMenu();
    void showInstancesHeaderMenu();

    // ---- look-ups and the selection ----
    /// The item behind a frames row (through the frames proxy when the index
    /// is one of its), and behind a row of the view that shows `proxy`.
    std::shared_ptr<model::FrameItem> frameAt(const QModelIndex& index) const;
    std::shared_ptr<model::InstanceItem> instanceAt(const QModelIndex& index,
                                                    const QAbstractProxyModel* proxy) const;
    /// Items of the selected rows, in the order the view reports them; valid
    /// until the model is rebuilt.
    QList<model::FrameItem*> selectedFrameItems() const;
    QList<model::InstanceItem*> selectedInstanceItems() const;
    /// "job:order" of each selected frame row, "job:id" of each selected
    /// instance row; the Status texts of the selected rows; the Host texts
    /// of the selected instance rows.
    QStringList selectedFrameIds() const;
    QStringList selectedFrameStatusTexts() const;
    QStringList selectedInstanceIds() const;
    QStringList selectedInstanceStatusTexts() const;
    QStringList selectedInstanceHosts() const;
    /// The records of the selected rows, matched by work id (instance id) in
    /// the job of the last selected row, looked for among `jobs` (the
    /// selected jobs); they point into those records.
    QList<type::VornWork*> selectedFrames(const QList<std::shared_ptr<type::VornJob>>& jobs) const;
    QList<type::VornSubJob*> selectedInstances(
        const QList<std::shared_ptr<type::VornJob>>& jobs) const;

signals:
    /// A frame became the context's current frame, in the job shown.
    void frameChosen(std::shared_ptr<type::VornJob> job, std::shared_ptr<model::FrameItem> frame);
    /// An instance was chosen: first told before it becomes the context's
    /// current instance (its history shows first), then once it is.
    void instanceAboutToBeChosen(std::shared_ptr<model::InstanceItem> instance);
    void instanceChosen(std::shared_ptr<type::VornJob> job,
                        std::shared_ptr<model::InstanceItem> instance);
    /// The instance rows were made again for a job shown or refreshed (not
    /// for a followed record): what shows the farm's running instances asks
    /// again.
    void instancesReloaded();
    /// A row's menu is about to pop up ("frame" or "instance" context): its
    /// entries are to be brought up to date now.
    void menuAboutToShow(const QString& context, QMenu* menu);

protected:
    /// A tree's new font fits its columns again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `jobs`, where the records of the selected rows are looked up, with a
    // record of the panes' job that holds no rows replaced by theirs.
    QList<std::shared_ptr<type::VornJob>> withShownJob(
        const QList<std::shared_ptr<type::VornJob>>& jobs) const;
    void configureTrees();
    /// Fits the trees' columns to their contents and titles (in the font
    /// they have now).
    void fitTreesToFont();

    context::FarmContext* context_ = nullptr;
    QPointer<QTreeView> frames_;
    QPointer<QTreeView> instances_;
    /// Above the frames tree, shown while a job has more work items than
    /// the frame model gives rows.
    QPointer<QLabel> framesNote_;
    QPointer<QMenu> frameMenu_;
    QPointer<QMenu> instanceMenu_;
    model::CustomFieldFilterProxyModel* framesProxy_ = nullptr;
    model::CustomFieldFilterProxyModel* instancesProxy_ = nullptr;
    // Made with the trees, which delete them.
    QPointer<model::FrameThumbnailDelegate> thumbnails_;
    QPointer<QMenu> framesHeaderMenu_;
    QPointer<QMenu> instancesHeaderMenu_;
    /// When the thumbnails' column was fitted last (a burst of arrivals
    /// fits it once).
    std::unique_ptr<QElapsedTimer> thumbnailFit_;
    /// Set while follow() makes the rows again.
    bool following_ = false;
    /// A fit to a new font is due (once the headers and rows have it).
    bool fontFitDue_ = false;
};

}  // namespace panes
}  // namespace ui
