/*
 * Drives the two trees that show a job's frames and instances. A job goes to DataModelManager,
 * which updates the models and announces it; the update slots here then repaint the trees and fit
 * their columns. A chosen row is resolved from its view index through the filter proxy to the
 * model's item, stored in the FarmContext and passed on by signal. The look-ups at the end turn
 * the selection into ids, texts, items or job records. The models are shared by the whole process,
 * so their rows may belong to a job that another window shows.
 */
#include "ui/panes/FramePanes.h"

#include <QBoxLayout>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "config/Constants.h"
#include "context/FarmContext.h"
#include "exception/Assert.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "model/FrameThumbnailDelegate.h"
#include "model/InstanceModel.h"
#include "model/SpacedItemDelegate.h"
#include "type/VornSubJob.h"
#include "type/VornWork.h"
#include "ui/ListDocks.h"
#include "ui/util/ListHelpers.h"
#include "ui/widget/lists/CutCells.h"
#include "ui/widget/lists/CutTitles.h"
#include "ui/widget/lists/StatusButtons.h"

namespace ui {
namespace panes {

namespace {

// Columns of the rows (frame model, instance model).
constexpr int frameJobColumn = model::FrameColumn::kJob;
constexpr int frameWorkIdColumn = model::FrameColumn::kOrder;
constexpr int frameStatusColumn = model::FrameColumn::kStatus;
constexpr int instanceStatusColumn = model::InstanceColumn::kStatus;
constexpr int instanceHostColumn = model::InstanceColumn::kHost;
// The columns that name a frame ("Order") and an instance ("Id") when the
// rows are made again.
constexpr int frameKeyColumn = model::FrameColumn::kOrder;
constexpr int instanceKeyColumn = model::InstanceColumn::kId;

// Fits each column of the tree in turn, passing `extra` on to the fit. A missing tree or one
// without a model is left alone, so callers need no check of their own.
void fitColumns(QTreeView* tree, int extra) {
    if (tree == nullptr || tree->model() == nullptr) {
        return;
    }
    for (int column = 0; column < tree->model()->columnCount(); ++column) {
        widget::CutCells::fit(tree, column, extra);
    }
}

// selectedRows() returns one index per fully selected row, lying in `column`. The indexes belong
// to the model the view shows, so a caller that needs the source row has to map them. Without a
// tree or a selection model the list is empty.
QModelIndexList selectedRowsOf(const QTreeView* tree, int column = 0) {
    const QItemSelectionModel* selection = tree ? tree->selectionModel() : nullptr;
    return selection ? selection->selectedRows(column) : QModelIndexList();
}

// The key texts (one column) of the selected rows of a flat tree, and the
// rows with those keys selected again after its model was rebuilt. The
// selection model is quiet meanwhile: choosing the rows again is no new
// choice of a frame or instance (no log is fetched for it).
QSet<QString> selectedKeys(const QTreeView* tree, int column) {
    // Texts are kept instead of indexes, because indexes do not survive the rebuild of the rows.
    QSet<QString> keys;
    for (const QModelIndex& row : selectedRowsOf(tree)) {
        keys.insert(row.sibling(row.row(), column).data().toString());
    }
    return keys;
}

void reselectKeys(QTreeView* tree, int column, const QSet<QString>& keys) {
    QAbstractItemModel* model = tree ? tree->model() : nullptr;
    QItemSelectionModel* selection = tree ? tree->selectionModel() : nullptr;
    if (keys.isEmpty() || model == nullptr || selection == nullptr) {
        return;
    }
    // All matching rows are gathered first and selected in one call. With the keys "3" and "5",
    // the rows showing these texts in the key column are chosen wherever they now stand; a key
    // that is gone is skipped.
    QItemSelection rows;
    const int last = std::max(0, model->columnCount() - 1);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (keys.contains(model->index(row, column).data().toString())) {
            rows.select(model->index(row, 0), model->index(row, last));
        }
    }
    const QSignalBlocker quiet(selection);
    // Without the Clear flag this adds to whatever is selected already.
    selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The view does not hear of the change either while the selection model's signals are blocked,
    // so the repaint has to be asked for here.
    tree->viewport()->update();
}

// The records of `ids` in the job `jobId` among `jobs`, in stored order.
template <typename Record>
QList<Record*> recordsOf(const QList<std::shared_ptr<type::VornJob>>& jobs, int jobId,
                         const QSet<int>& ids, QVector<Record> type::VornJob::*records) {
    // The member pointer lets one loop serve both the agenda and the sub-jobs. The results point
    // into the job's own vector: they hold only while that job lives and the vector is not
    // changed.
    QList<Record*> out;
    for (const auto& job : jobs) {
        if (job && job->id == jobId) {
            for (Record& record : (*job).*records) {
                if (ids.contains(record.id)) {
                    out << &record;
                }
            }
            // Job ids are taken to be unique, so the search ends at the first job that matches,
            // even if none of its records did.
            break;
        }
    }
    return out;
}

}  // namespace

FramePanes::FramePanes(context::FarmContext* context, const Widgets& widgets, QObject* parent)
    : QObject(parent),
      context_(context),
      frames_(widgets.frames),
      instances_(widgets.instances),
      frameMenu_(widgets.frameMenu),
      instanceMenu_(widgets.instanceMenu),
      framesProxy_(
          new model::CustomFieldFilterProxyModel(model::frameColumns().searchedColumns(), this)),
      instancesProxy_(
          new model::CustomFieldFilterProxyModel(model::instanceColumns().searchedColumns(), this)),
      thumbnailFit_(std::make_unique<QElapsedTimer>()) {
    framesProxy_->setObjectName(QStringLiteral("framesFilterProxy"));
    instancesProxy_->setObjectName(QStringLiteral("instancesFilterProxy"));
    configureTrees();

    // The models' announcements.
    auto manager = model::DataModelManager::me();
    // Having `this` as the context object ends the connection when the panes are destroyed, which
    // matters because the manager is shared and may outlive them.
    connect(manager.get(), &model::DataModelManager::framesUpdated, this,
            &FramePanes::updateFramesTree);
    connect(manager.get(), &model::DataModelManager::instancesUpdated, this,
            &FramePanes::updateInstancesTree);

    // Docks becoming visible fit their first columns.
    if (widgets.framesDock != nullptr) {
        connect(widgets.framesDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
            // The tree is tested again at the time of the signal, as it may be gone while the dock
            // still reports its visibility.
            if (visible && frames_) {
                widget::CutCells::fit(frames_, 0);
                widget::CutCells::fit(frames_, 1);
            }
        });
    }
    if (widgets.instancesDock != nullptr) {
        connect(widgets.instancesDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
            if (visible && instances_) {
                widget::CutCells::fit(instances_, 0);
                widget::CutCells::fit(instances_, 3);
            }
        });
    }
}

// The unique_ptr to QElapsedTimer needs the complete type where the destructor is defined, and it
// is included here.
FramePanes::~FramePanes() = default;

void FramePanes::configureTrees() {
    // Rows in the theme's colours of their status (none without one).
    const auto statusBackground = [](const QString& status) {
        const QColor colour = widget::statusColor(QStringLiteral("job"), status);
        // An invalid QVariant stands for "no colour", so a status the theme does not know leaves
        // the row's background alone.
        return colour.isValid() ? QVariant(colour) : QVariant();
    };
    model::DataModelManager::frameModel()->setStatusColorFunction(statusBackground);
    model::DataModelManager::instanceModel()->setStatusColorFunction(statusBackground);
    ListDocks::configureTreeModels(framesProxy_, frames_,
                                   model::DataModelManager::frameModel().get(), instancesProxy_,
                                   instances_, model::DataModelManager::instanceModel().get());
    model::DataModelManager::instanceModel()->elapsedTicker()->watchView(instances_);
    model::DataModelManager::frameModel()->elapsedTicker()->watchView(frames_);
    if (frames_ && frames_->parentWidget() != nullptr) {
        // A job of more work items than the frame model gives rows says so:
        // otherwise the list reads as the whole job.
        auto* box = qobject_cast<QBoxLayout*>(frames_->parentWidget()->layout());
        // indexOf() gives -1 if the tree is not directly in this layout; no note is made then, and
        // framesNote_ is not set here.
        const int at = box != nullptr ? box->indexOf(frames_) : -1;
        if (at >= 0) {
            framesNote_ = new QLabel(frames_->parentWidget());
            framesNote_->setObjectName(QStringLiteral("framesNote"));
            framesNote_->setTextFormat(Qt::PlainText);
            framesNote_->setWordWrap(true);
            framesNote_->setContentsMargins(4, 2, 4, 2);
            framesNote_->hide();
            // Inserting at the tree's own position puts the note right before it in the layout.
            box->insertWidget(at, framesNote_);
            const auto frameModel = model::DataModelManager::frameModel();
            // The label, not the panes, carries the connection: it may outlive them.
            QLabel* label = framesNote_;
            // The raw model pointer is enough: the model is the sender of the signal, so the
            // connection cannot outlast it.
            const auto showNote = [label, model = frameModel.get()] {
                const QString note = model->shownNote();
                label->setText(note);
                label->setVisible(!note.isEmpty());
            };
            connect(frameModel.get(), &model::FrameModel::rowsShown, label, showNote);
            // The shared model may hold rows already, so the note is brought up to date once
            // without waiting for the next signal.
            showNote();
        }
    }

    // Context menus of the rows and of the column headers.
    const auto wire = [this](QTreeView* tree, void (FramePanes::*rows)(const QPoint&),
                             void (FramePanes::*header)()) {
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, rows);
        tree->header()->setContextMenuPolicy(Qt::CustomContextMenu);
        // The header's signal carries a point that these handlers do not take, so a lambda drops
        // it.
        connect(tree->header(), &QWidget::customContextMenuRequested, this,
                [this, header] { (this->*header)(); });
    };
    if (frames_) {
        framesHeaderMenu_ = new QMenu(frames_);
        wire(frames_, &FramePanes::showFrameMenu, &FramePanes::showFramesHeaderMenu);
        // The thumbnails drawn in the frames tree's first column; a burst of
        // arrivals fits the column once, not once per picture.
        thumbnails_ = new model::FrameThumbnailDelegate(frames_);
        frames_->setItemDelegateForColumn(0, thumbnails_);
        connect(thumbnails_, &model::FrameThumbnailDelegate::updateRequired, this, [this] {
            if (!frames_) {
                return;
            }
            // An invalid timer marks the first arrival, which is fitted at once.
            if (!thumbnailFit_->isValid()) {
                thumbnailFit_->start();
                widget::CutCells::fit(frames_, 0);
                return;
            }
            // The time is counted from the previous arrival, not from the last fit, because the
            // timer restarts below in either case. Arrivals at 0, 50, 120 and 300 ms fit the
            // column at 0 and at 300: the gaps are 50, 70 and 180 ms, and only the last is over
            // 100.
            if (thumbnailFit_->elapsed() > 100) {
                widget::CutCells::fit(frames_, 0);
            }
            thumbnailFit_->restart();
        });
    }
    // Titles and cells cut by their columns are elided, and whole in a
    // tool tip; a new font fits the columns again.
    for (QTreeView* tree : {frames_.data(), instances_.data()}) {
        if (tree != nullptr) {
            widget::CutTitles::follow(tree->header());
            widget::CutCells::follow(tree);
            // Lets eventFilter() see the font changes of both trees.
            tree->installEventFilter(this);
        }
    }
    if (instances_) {
        instancesHeaderMenu_ = new QMenu(instances_);
        wire(instances_, &FramePanes::showInstanceMenu, &FramePanes::showInstancesHeaderMenu);
        instances_->setItemDelegate(new model::SpacedItemDelegate(instances_));
    }
}

// Schedules one fit for any number of font changes that arrive before it runs. The filter sees the
// event before the tree does, so fitting right here would still measure with the old state; the
// zero timer puts it off until the event loop is reached again. The event itself is passed on.
bool FramePanes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FontChange && !fontFitDue_ &&
        (watched == frames_.data() || watched == instances_.data())) {
        fontFitDue_ = true;
        QTimer::singleShot(0, this, &FramePanes::fitTreesToFont);
    }
    return QObject::eventFilter(watched, event);
}

void FramePanes::fitTreesToFont() {
    // Cleared first, so that a font change during the fit can schedule another one.
    fontFitDue_ = false;
    // The same extra values as in updateFramesTree() and updateInstancesTree(); keep them equal,
    // or the widths would depend on which path fitted last.
    fitColumns(frames_, 20);
    fitColumns(instances_, 0);
}

// ---- what the trees show ---------------------------------------------------

void FramePanes::show(const std::shared_ptr<type::VornJob>& job) {
    // following_ stays false on this path, so the instance update can emit instancesReloaded(),
    // unlike in follow(). The selection is not restored.
    model::DataModelManager::updateFrames(job);
    model::DataModelManager::updateInstances(job);
}

// Updates both models from a newer record of the job while keeping the user's selection. A null
// job changes nothing, whereas the refresh methods pass null on to the manager.
void FramePanes::follow(const std::shared_ptr<type::VornJob>& job) {
    if (!job) {
        return;
    }
    // Both selections must be read before the first update replaces rows.
    const QSet<QString> frames = selectedKeys(frames_, frameKeyColumn);
    const QSet<QString> instances = selectedKeys(instances_, instanceKeyColumn);
    // The flag works because updateInstancesTree() runs inside these calls. With a queued
    // connection it would be false again by the time the slot ran, and the reload signal would go
    // out.
    following_ = true;
    model::DataModelManager::updateFrames(job);
    model::DataModelManager::updateInstances(job);
    following_ = false;
    reselectKeys(frames_, frameKeyColumn, frames);
    reselectKeys(instances_, instanceKeyColumn, instances);
}

void FramePanes::refreshFrames() {
    // Without a context the manager gets a null job, just as when the context has no current job.
    model::DataModelManager::updateFrames(context_ ? context_->currentJob() : nullptr);
}

void FramePanes::refreshInstances() {
    model::DataModelManager::updateInstances(context_ ? context_->currentJob() : nullptr);
}

void FramePanes::updateFramesTree() {
    if (thumbnails_) {
        thumbnails_->resetCache();
    }
    if (frames_) {
        // update() only schedules the repaint, so the columns below are fitted before the tree is
        // next painted.
        frames_->viewport()->update();
        fitColumns(frames_, 20);
    }
}

void FramePanes::updateInstancesTree() {
    if (instances_) {
        instances_->viewport()->update();
    }
    // A record that followed the farm asks nothing of the running instances,
    // nor does the end of their own load: asking again would start a load
    // whose end is announced again, without end.
    if (!following_ && !model::DataModelManager::announcesRunningInstances()) {
        emit instancesReloaded();
    }
    // Stands outside the test above because fitColumns() checks for a missing tree itself.
    fitColumns(instances_, 0);
}

// ---- choosing a row ----------------------------------------------------------

void FramePanes::chooseFrame(const QModelIndex& index) {
    const std::shared_ptr<model::FrameItem> frame = frameAt(index);
    if (!frame || context_ == nullptr) {
        return;
    }
    // Taken before the context changes, so the signal carries the job that was current when the
    // row was chosen.
    const std::shared_ptr<type::VornJob> job = context_->currentJob();
    context_->setCurrentFrame(frame);
    emit frameChosen(job, frame);
}

// An index that leads to no instance is ignored here, whereas the overload below asserts on a null
// instance.
void FramePanes::chooseInstance(const QModelIndex& index) {
    if (const auto instance = instanceAt(index, instancesProxy_)) {
        chooseInstance(instance);
    }
}

void FramePanes::chooseInstance(const std::shared_ptr<model::InstanceItem>& instance) {
    VN_ASSERT(instance != nullptr, QStringLiteral("Invalid instance item"));
    // The instance model is the process's: before these panes showed a job
    // its rows are another window's, and there is no job to read logs of.
    const std::shared_ptr<type::VornJob> job = context_ ? context_->currentJob() : nullptr;
    if (!job) {
        return;
    }
    // Sent while the context still holds the previous instance, so receivers can deal with that
    // one before it is replaced; instanceChosen() follows once the new one is set.
    emit instanceAboutToBeChosen(instance);
    context_->setCurrentInstance(instance);
    emit instanceChosen(job, instance);
}

// ---- menus -------------------------------------------------------------------

void FramePanes::showFrameMenu(const QPoint& point) {
    if (!frames_ || !frameMenu_) {
        return;
    }
    // The point is in viewport coordinates, which is what indexAt() expects and why the viewport,
    // not the tree, maps it to the screen below. A click below the last row gives an invalid index
    // and opens no menu.
    const QModelIndex index = frames_->indexAt(point);
    if (!index.isValid() || !frameAt(index)) {
        return;
    }
    // Receivers get the menu before it pops up, so they can still change its entries. popup()
    // returns at once and does not wait for a choice.
    emit menuAboutToShow(config::constants::pluginTypeFrameContextMenu, frameMenu_);
    frameMenu_->popup(frames_->viewport()->mapToGlobal(point));
}

void FramePanes::showInstanceMenu(const QPoint& point) {
    if (!instances_ || !instanceMenu_) {
        return;
    }
    const QModelIndex index = instances_->indexAt(point);
    if (!index.isValid() || !instanceAt(index, instancesProxy_)) {
        return;
    }
    // The same order as for frames: the signal first, then the popup.
    emit menuAboutToShow(config::constants::pluginTypeInstanceContextMenu, instanceMenu_);
    instanceMenu_->popup(instances_->viewport()->mapToGlobal(point));
}

void FramePanes::showFramesHeaderMenu() {
    // Choosing a column makes the frame rows again when the menu closes.
    ListDocks::displayHeaderMenu(framesHeaderMenu_, frames_, framesProxy_,
                                 [this] { refreshFrames(); });
}

void FramePanes::showInstancesHeaderMenu() {
    // No callback is passed here, so closing this menu does not refresh the instances from this
    // class.
    ListDocks::displayHeaderMenu(instancesHeaderMenu_, instances_, instancesProxy_);
}

// ---- look-ups and the selection ----------------------------------------------

std::shared_ptr<model::FrameItem> FramePanes::frameAt(const QModelIndex& index) const {
    if (!index.isValid()) {
        return nullptr;
    }
    // Accepts an index of the proxy or of the model itself; only the proxy's own indexes may be
    // given to its mapToSource().
    const QModelIndex source =
        index.model() == framesProxy_ ? framesProxy_->mapToSource(index) : index;
    if (!source.isValid() || source.internalPointer() == nullptr) {
        return nullptr;
    }
    // The cast is unchecked, so the index has to come from the frames proxy or the frame model.
    // shared_from_this() joins the ownership the item already has, where a new shared_ptr made
    // from the raw pointer would delete it a second time.
    return static_cast<model::FrameItem*>(source.internalPointer())->shared_from_this();
}

std::shared_ptr<model::InstanceItem> FramePanes::instanceAt(
    const QModelIndex& index, const QAbstractProxyModel* proxy) const {
    if (!index.isValid() || proxy == nullptr) {
        return nullptr;
    }
    const QModelIndex source = index.model() == proxy ? proxy->mapToSource(index) : index;
    // The model is compared before the cast below, so an index from some other model gives null
    // and its pointer is not read as an InstanceItem.
    if (!source.isValid() || source.internalPointer() == nullptr ||
        source.model() != model::DataModelManager::instanceModel().get()) {
        return nullptr;
    }
    return static_cast<model::InstanceItem*>(source.internalPointer())->shared_from_this();
}

// Returns raw pointers that keep nothing alive: the shared pointer from frameAt() ends with each
// pass. Use them before the model makes its rows again.
QList<model::FrameItem*> FramePanes::selectedFrameItems() const {
    QList<model::FrameItem*> items;
    for (const QModelIndex& index : selectedRowsOf(frames_)) {
        if (const auto item = frameAt(index)) {
            items << item.get();
        }
    }
    return items;
}

// The same limit on the pointers' lifetime as in selectedFrameItems().
QList<model::InstanceItem*> FramePanes::selectedInstanceItems() const {
    QList<model::InstanceItem*> items;
    for (const QModelIndex& index : selectedRowsOf(instances_)) {
        if (const auto item = instanceAt(index, instancesProxy_)) {
            items << item.get();
        }
    }
    return items;
}

QStringList FramePanes::selectedFrameIds() const {
    QStringList ids;
    for (const QModelIndex& index : selectedRowsOf(frames_)) {
        if (!frameAt(index)) {
            continue;
        }
        const QModelIndex source = framesProxy_->mapToSource(index);
        const QAbstractItemModel* m = source.model();
        // Builds "job:work id" from the source row, so the row of job 1234 with order 7 gives
        // "1234:7".
        ids << QStringLiteral("%1:%2")
                   .arg(m->index(source.row(), frameJobColumn, source.parent()).data().toInt())
                   .arg(m->index(source.row(), frameWorkIdColumn, source.parent()).data().toInt());
    }
    return ids;
}

QStringList FramePanes::selectedFrameStatusTexts() const {
    QStringList texts;
    for (const QModelIndex& index : selectedRowsOf(frames_)) {
        if (frameAt(index)) {
            // Read through the view's own index, since the proxy passes on the text of the source
            // cell.
            texts << index.sibling(index.row(), frameStatusColumn).data().toString();
        }
    }
    return texts;
}

QStringList FramePanes::selectedInstanceIds() const {
    return util::getIdsFromIndices<model::InstanceItem>(instancesProxy_,
                                                        selectedRowsOf(instances_));
}

QStringList FramePanes::selectedInstanceStatusTexts() const {
    QStringList texts;
    for (const QModelIndex& index : selectedRowsOf(instances_)) {
        if (instanceAt(index, instancesProxy_)) {
            texts << index.sibling(index.row(), instanceStatusColumn).data().toString();
        }
    }
    return texts;
}

QStringList FramePanes::selectedInstanceHosts() const {
    QStringList hosts;
    // Asks for the host column directly, so no sibling look-up is needed. There is one entry per
    // selected row and duplicates stay: two instances on one host list it twice.
    for (const QModelIndex& index : selectedRowsOf(instances_, instanceHostColumn)) {
        hosts << index.data(Qt::DisplayRole).toString();
    }
    return hosts;
}

QList<type::VornWork*> FramePanes::selectedFrames(
    const QList<std::shared_ptr<type::VornJob>>& jobs) const {
    // Rows are matched by their work id (the "Order" column), never by
    // reading the frame's name as a number: names need not be numbers.
    QSet<int> workIds;
    // The selected rows are taken to belong to one job, and the last one read sets the id. With
    // nothing selected the id stays -1 and the set of ids stays empty, so the result is empty as
    // well.
    int jobId = -1;
    for (const QModelIndex& index : selectedRowsOf(frames_)) {
        const auto item = frameAt(index);
        if (!item) {
            continue;
        }
        const QModelIndex source = framesProxy_->mapToSource(index);
        workIds.insert(
            source.model()->index(source.row(), frameWorkIdColumn, source.parent()).data().toInt());
        jobId = item->jobId();
    }
    // The list from withShownJob() is temporary, but the records outlive it: their jobs are also
    // held by the caller's list or by the context. Selected rows 3 and 5 of job 42 give the agenda
    // records with these ids, in agenda order and not in the order of selection.
    return recordsOf(withShownJob(jobs), jobId, workIds, &type::VornJob::agenda);
}

QList<type::VornSubJob*> FramePanes::selectedInstances(
    const QList<std::shared_ptr<type::VornJob>>& jobs) const {
    // Works like selectedFrames(), but takes the ids from the items instead of from a column.
    QSet<int> instanceIds;
    int jobId = -1;
    for (model::InstanceItem* item : selectedInstanceItems()) {
        instanceIds.insert(item->id());
        jobId = item->jobId();
    }
    return recordsOf(withShownJob(jobs), jobId, instanceIds, &type::VornJob::subJobs);
}

QList<std::shared_ptr<type::VornJob>> FramePanes::withShownJob(
    const QList<std::shared_ptr<type::VornJob>>& jobs) const {
    const std::shared_ptr<type::VornJob> shown =
        context_ != nullptr ? context_->currentJob() : nullptr;
    // Nothing is shown, so there is no record to put in place of another.
    if (!shown) {
        return jobs;
    }
    // A poll's record of the panes' job holds none of its work items and
    // instances (the list asks for none), where the panes' record holds
    // the rows they show: that one answers for it.
    QList<std::shared_ptr<type::VornJob>> out = jobs;
    for (std::shared_ptr<type::VornJob>& job : out) {
        // Both lists have to be empty for the swap; a record with either work items or instances
        // is kept as it is. The loop replaces entries of the copy, so the caller's list is
        // unchanged, and a shown job that is missing from the list is not added.
        if (job && job->id == shown->id && job->agenda.isEmpty() && job->subJobs.isEmpty()) {
            job = shown;
        }
    }
    return out;
}

}  // namespace panes
}  // namespace ui
