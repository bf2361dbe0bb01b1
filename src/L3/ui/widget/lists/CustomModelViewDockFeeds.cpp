// The list dock's feeds: full reload, the poll's changed jobs, pushed rows
// and removals, all ending in the same model updates on the GUI thread
// (through the dock's row store when it has one).
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <exception>
#include <limits>

#include "api/VnApi.h"
#include "api/VnQuery.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "context/RowStore.h"
#include "core/VnTime.h"
#include "farm/CachedFarmQueries.h"
#include "farm/ListRows.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/ListEngine.h"
#include "model/RowTimes.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "model/VornItemModel.h"
#include "ui/widget/lists/AdvancedFilterWidget.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/JobListPoll.h"
#include "ui/widget/lists/JobListPollState.h"
#include "ui_CustomModelViewDock.h"
#include "util/FreedMemory.h"

namespace ui {
namespace widget {

namespace {
const QString kReloadTag = QStringLiteral("list dock full reload");
const QString kPollTag = QStringLiteral("list dock poll fetch");
const QString kFirstPageTag = QStringLiteral("list dock first page");

int& sliceRows() {
    static int rows = 4000;
    return rows;
}

bool haveGui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
}  // namespace

int CustomModelViewDock::reloadSliceRows() {
    return sliceRows();
}

void CustomModelViewDock::setReloadSliceRows(int rows) {
    sliceRows() = rows > 0 ? rows : 4000;
}

type::UpdateDetail CustomModelViewDock::updateDataToDetail(
    const QMap<QVariant, type::VornItemData>& items) {
    return type::UpdateDetail(items);
}

void CustomModelViewDock::initModels() {
    if (!groupingModel_) {
        return;
    }
    // The models start again: what waited is in the store's rows or in the
    // farm's answer.
    changeTimer_.stop();
    waitingIds_.clear();
    waitingColumns_.clear();
    waitingRows_.clear();
    waitingRemovals_.clear();
    groupingModel_->reset();
    groupingModel_->setBackgroundRoleFunction(background_);
    const bool asTree =
        config::ConfigManager::config(config::constants::configUIJobListAsTree)->value().toBool();
    groupingModel_->setGroupByProcessGroup(asTree);
    if (engine_) {
        engine_->setProcessGrouping(asTree);
    }
    // The list engine builds from the store's rows; for the chain, the rows
    // the store holds show at once. The reload then brings what the farm
    // changed since (a store told nothing new tells no dock).
    chooseModels();
    if (!usesListEngine() && store_ && store_->size() > 0) {
        applyRows(store_->rows());
    }
    reloadFunction_();
    if (type_ != config::constants::modelListJob) {
        ui_->onlyUsersJobsButton->hide();
    }
    updatePresets();
    fitColumns();
}

void CustomModelViewDock::resetModels() {
    // The models start again (a farm that came back, the reset button) and
    // the view lets go of every row: the rows chosen are held by id and
    // chosen again where the list still has them. Without this, a
    // supervisor's restart left the list with nothing selected while the
    // panes still showed the row chosen before, and the menu's entries
    // acted on nothing. A row the farm no longer has leaves the selection
    // when the reload removes it.
    // Their ids only: an item made for each of 100,000 selected rows held
    // the window for nothing.
    const QVector<QVariant> chosen = selectedIds();
    QItemSelectionModel* selection = ui_->modelTreeView->selectionModel();
    const QVariant currentId =
        selection != nullptr ? idOfShownRow(selection->currentIndex()) : QVariant();
    initModels();
    if (advancedFilter_) {
        advancedFilter_->setModel(usesListEngine()
                                      ? std::static_pointer_cast<QAbstractItemModel>(engine_)
                                      : std::static_pointer_cast<QAbstractItemModel>(itemModel_),
                                  columns_);
    }
    setLevelState(levelState_);
    selectAgain(chosen, currentId);
}

void CustomModelViewDock::selectAgain(const QVector<QVariant>& ids, const QVariant& current) {
    QTreeView* view = ui_->modelTreeView;
    QItemSelectionModel* selection = view->selectionModel();
    if (selection == nullptr || (ids.isEmpty() && !current.isValid())) {
        return;
    }
    // The panes show the rows chosen already: nobody chose anew.
    const QScopedValueRollback<bool> quiet(applyingRows_, true);
    // One selection of every row: selecting them one by one compared each
    // with all those selected before it.
    QItemSelection rows;
    for (const QVariant& id : ids) {
        const QModelIndex shown = shownIndexOfId(id);
        if (!shown.isValid()) {
            continue;
        }
        for (QModelIndex group = shown.parent(); group.isValid(); group = group.parent()) {
            if (!view->isExpanded(group)) {
                view->expand(group);
            }
        }
        rows.select(shown, shown);
    }
    const QModelIndex shownCurrent = current.isValid() ? shownIndexOfId(current) : QModelIndex();
    if (shownCurrent.isValid()) {
        selection->setCurrentIndex(shownCurrent, QItemSelectionModel::NoUpdate);
    }
    if (!rows.isEmpty()) {
        selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The rows go back in the order they were chosen in.
    selectionRanks_.clear();
    togetherRank_ = std::numeric_limits<quint64>::max();
    for (const QVariant& id : ids) {
        selectionRanks_.insert(model::RowId(id), nextSelectionRank_++);
    }
}

int& retryMs() {
    static int ms = 15000;
    return ms;
}

int CustomModelViewDock::reloadRetryMs() {
    return retryMs();
}

void CustomModelViewDock::setReloadRetryMs(int milliseconds) {
    retryMs() = milliseconds > 0 ? milliseconds : 15000;
}

namespace {
int& waitNoticeMs() {
    static int ms = 5000;
    return ms;
}
}  // namespace

int CustomModelViewDock::reloadWaitNoticeMs() {
    return waitNoticeMs();
}

void CustomModelViewDock::setReloadWaitNoticeMs(int milliseconds) {
    waitNoticeMs() = milliseconds > 0 ? milliseconds : 5000;
}

namespace {
int& aloneCheckMs() {
    static int ms = 2000;
    return ms;
}

// More ids than this are jobs the store missed (a feed that lost its
// frames), not ones that came and went between two looks of the feed: the
// check would read a good part of the farm again.
constexpr int kMostCheckedAlone = 1000;

struct JobsRead {
    bool answered = false;
    CustomModelViewDock::Rows rows;
};

// The farm's rows of the jobs `ids` (those it still has).
JobsRead readJobs(const QVariantList& ids) {
    VnQuery query;
    JobListPoll::askForIds(query, ids);
    QVector<std::shared_ptr<type::VornJob>> jobs;
    JobsRead read;
    // A farm switched off answers every query with nothing: that says
    // nothing of these jobs.
    read.answered = vngettimeout() > config::constants::supervisorTimeoutImmediate &&
                    ::util::runFullVnjobinfo(query, jobs, nullptr);
    for (const auto& job : jobs) {
        if (job) {
            read.rows.insert(::util::jobItemKey(*job), ::util::jobItemData(job));
        }
    }
    return read;
}
}  // namespace

int CustomModelViewDock::broughtAloneCheckMs() {
    return aloneCheckMs();
}

void CustomModelViewDock::setBroughtAloneCheckMs(int milliseconds) {
    aloneCheckMs() = milliseconds >= 0 ? milliseconds : 2000;
}

void CustomModelViewDock::checkBroughtAlone() {
    if (!store_ || storeAloneCheck_ != 0) {
        return;
    }
    const QVariantList ids = store_->takeBroughtAlone();
    if (ids.isEmpty() || ids.size() > kMostCheckedAlone) {
        return;
    }
    // Counted from now, as a reload: what the feed tells of these jobs
    // while the farm is read has the last word.
    const int check = store_->beginReloadOf(ids);
    storeAloneCheck_ = check;
    logging::runGuardedTask(
        this, QString(), [ids] { return readJobs(ids); },
        [this, check](const JobsRead& read) {
            if (storeAloneCheck_ != check) {
                return;
            }
            storeAloneCheck_ = 0;
            if (!store_) {
                return;
            }
            if (!read.answered) {
                store_->dropReload(check);
                return;
            }
            store_->applyReloadSlice(check, read.rows);
            store_->endReload(check);
        },
        [this, check](const QString&) {
            if (storeAloneCheck_ == check) {
                dropAloneCheck();
            }
        });
}

void CustomModelViewDock::dropAloneCheck() {
    aloneCheckTimer_.stop();
    const int check = storeAloneCheck_;
    storeAloneCheck_ = 0;
    if (store_ && check != 0) {
        store_->dropReload(check);
    }
}

void CustomModelViewDock::reload() {
    reload(false);
}

void CustomModelViewDock::retryNow() {
    if (retryTimer_.isActive()) {
        reload(true);
    }
}

void CustomModelViewDock::reload(bool quiet) {
    retryTimer_.stop();
    // The wait cursor and the disabled controls stay until this reload's
    // rows are applied; a reload that supersedes a running one keeps them.
    // A retry after a failure asks the farm without them: the rows held
    // stay usable meanwhile.
    if (!quiet) {
        if (!reloadCursor_ && haveGui()) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            reloadCursor_ = true;
        }
        ui_->resetButton->setEnabled(false);
        ui_->modelTreeView->setEnabled(false);
        reloading_ = true;
    }
    pollState_->setLastCheck(JobListPoll::farmNow());
    firstFill_ = !quiet && usesListEngine() && engine_->heldCount() == 0;

    FetchFunction task = backgroundFetch_ ? backgroundFetch_() : fetch_;
    if (!task) {
        task = [] { return Rows(); };
    }
    const quint64 generation = ++reloadGeneration_;
    // A farm that holds the request (a stopped supervisor) is not silent:
    // after a few seconds the user is told that the answer is awaited.
    waitNoticeTimer_.start(reloadWaitNoticeMs());
    // The store counts the reload from now: what the feed brings or removes
    // meanwhile is newer than the farm's answer, and stays. An earlier
    // reload of this dock still on its way is given up, and so is a check
    // of the jobs the last one alone brought: this one reads them too.
    finishStoreReload(false);
    dropAloneCheck();
    const bool firstLoad = store_ && store_->size() == 0;
    if (store_) {
        storeReload_ = store_->beginReload();
    }
    if (firstLoad && firstPageFetch_) {
        fetchFirstPage(generation);
    }
    auto finish = [this, generation](const Rows& rows, bool answered) {
        answeredGeneration_ = generation;
        applyReloadInSlices(rows, generation, answered);
    };
    struct Fetched {
        Rows rows;
        QString error;
        bool ok = true;
    };
    logging::runGuardedTask(
        this, kReloadTag,
        [task] {
            // A farm that does not answer is an outcome here, not a task
            // failure: the dock logs a run of them once, then counts.
            Fetched fetched;
            try {
                fetched.rows = task();
            } catch (const std::exception& e) {
                fetched.ok = false;
                fetched.error = QString::fromUtf8(e.what());
            }
            return fetched;
        },
        [this, finish, generation](Fetched fetched) {
            if (generation == reloadGeneration_) {
                waitNoticeTimer_.stop();
            }
            if (fetched.ok) {
                if (failedReloads_ > 0) {
                    VN_LOG_INFO(QStringLiteral("The list %1 loaded again after %2 failed tries")
                                    .arg(name_)
                                    .arg(failedReloads_));
                }
                failedReloads_ = 0;
                reloadFailure_.clear();
                emit reloadSucceeded();
                finish(fetched.rows, true);
                return;
            }
            // The rows held stay; the user is told why (until a reload
            // succeeds) and the reload is tried again after a while.
            if (failedReloads_++ == 0) {
                VN_LOG_WARNING(QStringLiteral("%1; trying again every %2 ms")
                                   .arg(fetched.error)
                                   .arg(reloadRetryMs()));
            }
            reloadFailure_ = fetched.error;
            emit reloadFailed(fetched.error);
            finish(Rows(), false);
            retryTimer_.start(reloadRetryMs());
        },
        [this, finish, generation](const QString&) {
            if (generation == reloadGeneration_) {
                waitNoticeTimer_.stop();
            }
            finish(Rows(), false);
        });
}

void CustomModelViewDock::fetchFirstPage(quint64 generation) {
    FetchFunction page = firstPageFetch_();
    if (!page) {
        return;
    }
    logging::runGuardedTask(
        this, kFirstPageTag,
        [page] {
            // A page the farm did not give is no loss: the whole list follows.
            try {
                return page();
            } catch (const std::exception&) {
                return Rows();
            }
        },
        [this, generation](const Rows& rows) {
            // Late (the whole list came first, or a newer reload took over)
            // or empty: nothing to show early.
            if (rows.isEmpty() || generation != reloadGeneration_ ||
                answeredGeneration_ == generation || storeReload_ == 0 || !store_) {
                return;
            }
            store_->applyReloadSlice(storeReload_, rows);
            applyUpdate(type::UpdateDetail());
        });
}

void CustomModelViewDock::setStore(context::RowStore* store) {
    if (store == store_) {
        return;
    }
    if (store_) {
        finishStoreReload(false);
        dropAloneCheck();
        store_->disconnect(this);
    }
    store_ = store;
    if (store_) {
        connect(store_, &context::RowStore::changed, this, &CustomModelViewDock::applyStoreChange);
    }
}

void CustomModelViewDock::finishStoreReload(bool end) {
    const int reload = storeReload_;
    storeReload_ = 0;
    if (!store_ || reload == 0) {
        return;
    }
    if (end) {
        store_->endReload(reload);
    } else {
        store_->dropReload(reload);
    }
}

void CustomModelViewDock::applyReloadInSlices(const Rows& rows, quint64 generation, bool answered) {
    // A reload the farm did not answer brings no rows and removes none.
    if (!answered) {
        finishStoreReload(false);
    }
    const int storeReload = storeReload_;
    // A long list goes in slices, one per turn of the event loop, so that
    // the window keeps painting and answering while it fills. Each slice is
    // cut from the rows when its turn comes: cutting all of them at once
    // copied every row into its slice in one turn (60-100 ms at 100,000
    // jobs, the reload's longest stall).
    struct Slicing {
        Rows rows;
        Rows::const_iterator next;
    };
    auto slicing = std::make_shared<Slicing>();
    slicing->rows = rows;
    slicing->next = slicing->rows.cbegin();
    // The pending timer holds the chain; the chain itself refers to it weakly.
    auto next = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> self = next;
    *next = [this, slicing, generation, storeReload, self](int at) {
        // A newer reload took over: its own slices fill the list.
        if (generation != reloadGeneration_) {
            return;
        }
        Rows slice;
        const Rows::const_iterator end = slicing->rows.cend();
        while (slicing->next != end && slice.size() < reloadSliceRows()) {
            slice.insert(slice.cend(), slicing->next.key(), slicing->next.value());
            ++slicing->next;
        }
        if (storeReload != 0 && store_) {
            store_->applyReloadSlice(storeReload, slice);
            applyUpdate(type::UpdateDetail());
        } else {
            applyUpdate(updateDataToDetail(slice));
        }
        if (slicing->next != end) {
            if (auto chain = self.lock()) {
                QTimer::singleShot(0, this, [chain, at] { (*chain)(at + 1); });
            }
            return;
        }
        if (storeReload != 0 && storeReload == storeReload_) {
            finishStoreReload(true);
            // A job the answer caught between two of the change feed's
            // looks at the farm, which the farm removed before the next
            // one, is never told by the feed, nor its removal: it stayed
            // listed for good. The farm is asked once more for the jobs the
            // answer alone brought after the feed has looked again.
            if (type_ == config::constants::modelListJob) {
                aloneCheckTimer_.start(broughtAloneCheckMs());
            }
        }
        reloading_ = false;
        firstFill_ = false;
        releaseReloadCursor();
        ui_->resetButton->setEnabled(true);
        ui_->modelTreeView->setEnabled(true);
        // A reload the farm did not answer brought nothing new: what follows
        // a reload (the farm-wide panes, whose Python may ask the farm on
        // this thread) waits for one that did.
        if (reloadFailure_.isEmpty()) {
            emit reloaded();
        }
        // The rows the reload replaced are gone once this turn ends.
        ::util::FreedMemory::giveBackSoon();
    };
    (*next)(0);
}

void CustomModelViewDock::releaseReloadCursor() {
    if (reloadCursor_) {
        reloadCursor_ = false;
        if (haveGui()) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
}

void CustomModelViewDock::applyUpdate(const type::UpdateDetail& detail) {
    if (!groupingModel_ || !itemModel_) {
        return;
    }
    if (!detail.details().isEmpty()) {
        if (store_) {
            // Back through applyStoreChange(), with every dock of the store.
            store_->applyUpdates(detail.details());
        } else {
            applyRows(detail.details());
        }
    }
    if (!reloading_) {
        ui_->resetButton->setEnabled(true);
        ui_->modelTreeView->setEnabled(true);
    }
    if (!ui_->searchText->text().isEmpty()) {
        updateFilterHint();
    }
}

void CustomModelViewDock::updateData(const QMap<QVariant, type::VornItemData>& items) {
    if (items.isEmpty()) {
        return;
    }
    if (store_) {
        store_->applyUpdates(items);
        return;
    }
    if (!changeDueNow()) {
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            waitingRemovals_.remove(model::RowId(it.key()));
            waitingRows_.insert(it.key(), it.value());
        }
        waitForChangeInterval();
        return;
    }
    applyWaitingChanges();
    applyRows(items);
}

void CustomModelViewDock::removeItems(const QList<QVariant>& ids) {
    if (ids.isEmpty()) {
        return;
    }
    if (store_) {
        store_->applyRemovals(ids);
        return;
    }
    if (!changeDueNow()) {
        for (const QVariant& id : ids) {
            waitingRows_.remove(id);
            waitingRemovals_.insert(model::RowId(id), id);
        }
        waitForChangeInterval();
        return;
    }
    applyWaitingChanges();
    removeRows(ids);
}

void CustomModelViewDock::setChangeInterval(int milliseconds) {
    changeIntervalMs_ = std::max(0, milliseconds);
    if (changeIntervalMs_ == 0) {
        applyWaitingChanges();
    }
}

bool CustomModelViewDock::changeDueNow() const {
    if (pointerHolds()) {
        return false;
    }
    return changeIntervalMs_ == 0 || !lastChange_.isValid() ||
           lastChange_.elapsed() >= changeIntervalMs_;
}

bool CustomModelViewDock::pointerHolds() const {
    return pointerDown_ && pointerDownSince_.elapsed() < pointerHoldMaxMs;
}

void CustomModelViewDock::waitForChangeInterval() {
    if (changeTimer_.isActive()) {
        return;
    }
    qint64 left = 0;
    if (lastChange_.isValid() && changeIntervalMs_ > 0) {
        left = changeIntervalMs_ - lastChange_.elapsed();
    }
    if (pointerHolds()) {
        left = std::max<qint64>(left, pointerHoldMaxMs - pointerDownSince_.elapsed());
    }
    changeTimer_.start(static_cast<int>(std::max<qint64>(0, left)));
}

bool CustomModelViewDock::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FontChange &&
        (watched == ui_->modelTreeView || watched == ui_->presetCombo ||
         watched == ui_->searchText)) {
        fontFit_.start();
    }
    if (watched == ui_->modelTreeView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
        // Every row chosen at once: the rows go as the list shows them, the
        // ones chosen before among them too (a copy of the ids reads as the
        // list does).
        {
            const QScopedValueRollback<bool> all(selectingAll_, true);
            ui_->modelTreeView->selectAll();
        }
        rankSelectionTogether();
        return true;
    }
    if (watched == ui_->modelTreeView && event->type() == QEvent::FocusIn &&
        !ui_->modelTreeView->currentIndex().isValid()) {
        // A view without a current row (the chosen one left the list: the
        // farm let it go, a filter hid it) makes its first row current when
        // it takes the keyboard focus, as a tabbed list brought forward or a
        // closed dialog gives it. Nobody chose that row: the panes keep what
        // they show, where they showed the list's first job.
        const QScopedValueRollback<bool> focusing(focusSetsCurrent_, true);
        static_cast<QObject*>(ui_->modelTreeView)->event(event);
        return true;
    }
    if (watched == ui_->modelTreeView->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (!pointerDown_) {
                    pointerDown_ = true;
                    pointerDownSince_.start();
                }
                break;
            case QEvent::MouseButtonRelease:
                if (pointerDown_ && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
                    pointerDown_ = false;
                    // What waited goes in once the release has done its
                    // work (a click, the end of a drag: the timer fires
                    // after this event), at the pace of the change interval.
                    if (changeTimer_.isActive()) {
                        changeTimer_.stop();
                        waitForChangeInterval();
                    }
                }
                break;
            default:
                break;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void CustomModelViewDock::applyWaitingChanges() {
    changeTimer_.stop();
    if (changeIntervalMs_ > 0) {
        lastChange_.start();
    }
    if (waitingIds_.isEmpty() && waitingRows_.isEmpty() && waitingRemovals_.isEmpty()) {
        return;
    }
    if (!groupingModel_ || !itemModel_) {
        waitingIds_.clear();
        waitingColumns_.clear();
        waitingRows_.clear();
        waitingRemovals_.clear();
        return;
    }
    if (usesListEngine() && store_) {
        // One batch of what changed meanwhile: the rows are the store's as
        // they are now (the removals went at once).
        context::StoreChange change;
        for (auto it = waitingIds_.cbegin(); it != waitingIds_.cend(); ++it) {
            if (!store_->contains(it.value())) {
                continue;
            }
            if (engine_->holds(it.value())) {
                change.changed.append({it.value(), waitingColumns_.value(it.key(), ~quint64(0))});
            } else {
                change.added.append(it.value());
            }
        }
        waitingIds_.clear();
        waitingColumns_.clear();
        if (!change.isEmpty()) {
            applyToEngine(change);
        }
        return;
    }
    QList<QVariant> gone;
    Rows rows;
    if (store_) {
        // The store holds what the ids are now: a row it no longer holds
        // went meanwhile.
        for (auto it = waitingIds_.cbegin(); it != waitingIds_.cend(); ++it) {
            if (const type::VornItemData* row = store_->row(it.value())) {
                rows.insert(it.value(), *row);
            } else {
                gone.append(it.value());
            }
        }
    } else {
        gone = waitingRemovals_.values();
        rows = waitingRows_;
    }
    waitingIds_.clear();
    waitingRows_.clear();
    waitingRemovals_.clear();
    removeRows(gone);
    if (!rows.isEmpty()) {
        applyRows(rows);
        if (!ui_->searchText->text().isEmpty()) {
            updateFilterHint();
        }
    }
}

void CustomModelViewDock::applyStoreChange(const context::StoreChange& change) {
    if (!groupingModel_ || !itemModel_ || !store_) {
        return;
    }
    // A reload's slices go in at once; other changes at most once an
    // interval, those that came too soon together.
    if (usesListEngine()) {
        // The engine shows the store's rows as they are: a change goes in
        // at once (its cost follows the change; the store takes the feed at
        // its own pace), but for a button pressed on the list, under which
        // rows do not move until its release.
        if (!change.reload && pointerHolds()) {
            // A removed row is gone from the store once this announcement
            // ends, so it leaves the list now. What came or changed waits,
            // by id.
            if (!change.removed.isEmpty()) {
                context::StoreChange removal;
                removal.removed = change.removed;
                for (const QVariant& id : change.removed) {
                    waitingIds_.remove(model::RowId(id));
                    waitingColumns_.remove(model::RowId(id));
                }
                applyToEngine(removal);
            }
            for (const QVariant& id : change.added) {
                waitingIds_.insert(model::RowId(id), id);
                waitingColumns_.insert(model::RowId(id), ~quint64(0));
            }
            for (const context::StoreChange::Changed& changed : change.changed) {
                const model::RowId key(changed.id);
                waitingIds_.insert(key, changed.id);
                waitingColumns_[key] |= changed.columns;
            }
            if (!waitingIds_.isEmpty()) {
                waitForChangeInterval();
            }
            return;
        }
        applyWaitingChanges();
        applyToEngine(change);
        return;
    }
    if (!change.reload && !changeDueNow()) {
        for (const QVariant& id : change.removed) {
            waitingIds_.insert(model::RowId(id), id);
        }
        for (const QVariant& id : change.added) {
            waitingIds_.insert(model::RowId(id), id);
        }
        for (const context::StoreChange::Changed& changed : change.changed) {
            waitingIds_.insert(model::RowId(changed.id), changed.id);
        }
        waitForChangeInterval();
        return;
    }
    applyWaitingChanges();
    if (!change.removed.isEmpty()) {
        removeRows(QList<QVariant>(change.removed.cbegin(), change.removed.cend()));
    }
    const Rows rows = storeRowsOf(change);
    if (!rows.isEmpty()) {
        applyRows(rows);
        if (!ui_->searchText->text().isEmpty()) {
            updateFilterHint();
        }
    }
}

void CustomModelViewDock::applyRows(const Rows& rows) {
    if (rows.isEmpty() || !groupingModel_ || !itemModel_) {
        return;
    }
    QTreeView* view = ui_->modelTreeView;
    const bool firstRows = view->model() == nullptr || view->model()->rowCount() == 0;
    // Only the values that change: the models announce those cells, and
    // the view repaints them rather than the whole list.
    const type::UpdateDetail detail = itemModel_->changesOf(updateDataToDetail(rows));
    const QVector<std::shared_ptr<type::VornItem>> selected = selectedItems();
    const std::shared_ptr<type::VornItem> current = currentItem();
    fitNeeded_ = false;
    {
        // A row that moves to another group leaves as a removal, which moves
        // the view's current row to a neighbour: nobody is told of that
        // passing row, only of where the current row is in the end.
        const QScopedValueRollback<bool> quiet(applyingRows_, true);
        // The flat model first when the grouping tree's first build takes
        // its rows. Else the tree first: its item rows are the flat model's
        // nodes, and it writes and announces one row at a time, so that the
        // sorting proxy above re-places each changed row among rows that
        // all hold the values they are sorted by. Written by the flat model
        // first, every row of the batch would hold its new values before
        // the first is re-placed among them, and rows would stay out of
        // order.
        if (groupingModel_->awaitingFirstUpdate()) {
            itemModel_->update(detail);
            groupingModel_->update(detail);
        } else {
            groupingModel_->update(detail);
            itemModel_->update(detail);
        }
        // Rows change in place, so the selection normally survives; only a
        // row that moved to another group needs selecting again.
        const QVector<std::shared_ptr<type::VornItem>> after = selectedItems();
        bool same = after.size() == selected.size();
        for (int i = 0; same && i < after.size(); ++i) {
            same = after.at(i) == selected.at(i);
        }
        if (!same) {
            reselectMoved(selected, after);
        }
        if (current && currentItem() != current) {
            const QModelIndex shown = shownIndexOf(*current);
            if (shown.isValid()) {
                view->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::NoUpdate);
            }
        }
        // A current row that left the list (the filter no longer takes it)
        // leaves no current row: the neighbour the view moved to is nobody's
        // choice, and the panes keep the job they show.
        dropCurrentIfHidden(current);
    }
    if (currentItem() != current && currentItem()) {
        itemSelected(
            view->selectionModel() ? view->selectionModel()->currentIndex() : QModelIndex(),
            QModelIndex());
    }
    repaintGroupCounts();
    // A fit follows only what can change the first column's width: at once
    // for the first rows, else a few times a second at most.
    if (fitNeeded_) {
        if (firstRows) {
            fitColumns();
        } else {
            fitColumnsSoon();
        }
    }
    widenColumnsIfPending();
    QVector<QVariant> ids;
    ids.reserve(rows.size());
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        ids.append(it.key());
    }
    emit rowsApplied(ids);
}

std::shared_ptr<type::VornItem> CustomModelViewDock::currentItem() const {
    QItemSelectionModel* selection = ui_->modelTreeView->selectionModel();
    if (selection == nullptr || !groupingModel_) {
        return nullptr;
    }
    const QModelIndex mapped = mapToSourceIfRequired(selection->currentIndex());
    return mapped.isValid() && mapped.internalPointer() != nullptr ? groupingModel_->getItem(mapped)
                                                                   : nullptr;
}

QModelIndex CustomModelViewDock::shownIndexOf(const type::VornItem& item) const {
    if (!groupingModel_) {
        return QModelIndex();
    }
    const QModelIndex source = groupingModel_->findIndex(0, item.data(0));
    if (!source.isValid()) {
        return QModelIndex();
    }
    const QAbstractItemModel* shown = ui_->modelTreeView->model();
    if (filterProxy_ && shown == filterProxy_.get()) {
        return filterProxy_->mapFromSource(source);
    }
    return shown == groupingModel_.get() ? source : QModelIndex();
}

void CustomModelViewDock::reselectMoved(const QVector<std::shared_ptr<type::VornItem>>& before,
                                        const QVector<std::shared_ptr<type::VornItem>>& after) {
    QTreeView* view = ui_->modelTreeView;
    QItemSelectionModel* selection = view->selectionModel();
    if (selection == nullptr) {
        return;
    }
    QSet<const type::VornItem*> still;
    for (const auto& item : after) {
        still.insert(item.get());
    }
    for (const auto& item : before) {
        if (!item || still.contains(item.get())) {
            continue;
        }
        const QModelIndex shown = shownIndexOf(*item);
        if (!shown.isValid()) {
            continue;  // filtered out, or no longer in a group
        }
        if (shown.parent().isValid() && !view->isExpanded(shown.parent())) {
            view->expand(shown.parent());
        }
        selection->select(shown, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void CustomModelViewDock::removeRows(const QList<QVariant>& ids) {
    if (ids.isEmpty()) {
        return;
    }
    const QVector<std::shared_ptr<type::VornItem>> selected = selectedItems();
    QSet<QString> gone;
    for (const QVariant& id : ids) {
        gone.insert(id.toString());
    }
    if (QItemSelectionModel* selection = ui_->modelTreeView->selectionModel()) {
        for (const QModelIndex& row : selection->selectedRows(0)) {
            if (gone.contains(row.data(Qt::DisplayRole).toString())) {
                selection->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            }
        }
    }
    const std::shared_ptr<type::VornItem> current = currentItem();
    {
        // A removed current row moves the view's current row to a
        // neighbour, which nobody chose: no panes are handed to it.
        const QScopedValueRollback<bool> quiet(applyingRows_, true);
        if (groupingModel_) {
            groupingModel_->removeIds(ids);
        }
        if (itemModel_) {
            itemModel_->removeIds(ids);
        }
        QVector<std::shared_ptr<type::VornItem>> keep;
        for (const auto& item : selected) {
            if (item && !gone.contains(item->data(0).toString())) {
                keep << item;
            }
        }
        const QVector<std::shared_ptr<type::VornItem>> after = selectedItems();
        if (after.size() != keep.size()) {
            setSelection(keep);
        }
        dropCurrentIfHidden(current);
    }
    repaintGroupCounts();
}

void CustomModelViewDock::repaintGroupCounts() {
    QTreeView* view = ui_->modelTreeView;
    for (const QPersistentModelIndex& group : countChanged_) {
        if (group.isValid()) {
            view->update(group);
        }
    }
    countChanged_.clear();
}

int CustomModelViewDock::lastCheck() const {
    return pollState_->lastCheck();
}

void CustomModelViewDock::setLastCheck(int farmSeconds) {
    pollState_->setLastCheck(farmSeconds);
}

bool CustomModelViewDock::running() const {
    return pollState_->running();
}

void CustomModelViewDock::lightSleep(int milliseconds) const {
    pollState_->sleep(milliseconds);
}

void CustomModelViewDock::fetchChangedJobs(const QMap<QVariant, int>& lastUpdates,
                                           int windowStart) {
    if (!groupingModel_ || lastUpdates.isEmpty()) {
        return;
    }
    // Asked here, on the GUI thread that owns the rows: the poll never
    // reads them.
    const QList<QVariant> ids =
        usesListEngine() ? staleIds(lastUpdates) : groupingModel_->checkLastUpdates(lastUpdates);
    if (ids.isEmpty()) {
        return;
    }
    // A fetch that fails puts the window back, so its changes are asked for
    // again by the next poll.
    auto rewind = [state = pollState_, windowStart] { state->rewindTo(windowStart); };
    // A reload asked after this fetch answers for every job at least as
    // late: rows fetched before it would bring back a job it found gone.
    const quint64 generation = reloadGeneration_;
    logging::runGuardedTask(
        this, QString(), [ids] { return JobListPoll::fetchJobs(ids); },
        [this, rewind, generation](JobListPoll::Fetched fetched) {
            if (generation != reloadGeneration_) {
                return;
            }
            if (!fetched.ok) {
                rewind();
                return;
            }
            if (!fetched.rows.isEmpty()) {
                emit updateReady(updateDataToDetail(fetched.rows));
            }
        },
        [rewind](const QString&) { rewind(); });
}

}  // namespace widget
}  // namespace ui

namespace ui {
namespace widget {

void CustomModelViewDock::chooseModels() {
    QTreeView* view = ui_->modelTreeView;
    QAbstractItemModel* wanted = wantedModel();
    if (engine_) {
        // The engine follows the store only while it is shown; this dock
        // hands it the store's batches (applyStoreChange).
        engine_->setStore(wanted == engine_.get() ? store_.data() : nullptr, false);
    }
    // The chain's rows are of no use while the engine shows the store's.
    if (wanted == engine_.get() && itemModel_ && itemModel_->rowCount() > 0) {
        itemModel_->reset();
    }
    if (view->model() != wanted) {
        view->setModel(wanted);
        updateLevelState();
    }
    if (advancedFilter_) {
        advancedFilter_->setModel(usesListEngine()
                                      ? std::static_pointer_cast<QAbstractItemModel>(engine_)
                                      : std::static_pointer_cast<QAbstractItemModel>(itemModel_),
                                  columns_);
    }
}

void CustomModelViewDock::applyToEngine(const context::StoreChange& change) {
    if (!engine_ || change.isEmpty()) {
        return;
    }
    QTreeView* view = ui_->modelTreeView;
    const bool firstRows = engine_->rowCount() == 0;
    QItemSelectionModel* selection = view->selectionModel();
    const QVariant before =
        selection != nullptr ? engine_->idOf(selection->currentIndex()) : QVariant();
    fitNeeded_ = false;
    {
        // A current row that leaves moves the view's current row to a
        // neighbour: nobody chose it, and nobody is told of it.
        const QScopedValueRollback<bool> quiet(applyingRows_, true);
        if (firstFill_ && change.reload && !change.added.isEmpty()) {
            // Slice after slice of a first fill: each a whole build, which
            // costs the rows held, where placing the slice's rows one by one
            // among them costs their square. Only the slice's rows are read.
            engine_->rebuild(change);
        } else {
            engine_->apply(change);
        }
        if (selection != nullptr && before.isValid() &&
            !(engine_->idOf(selection->currentIndex()) == before)) {
            // Back to its row, or none when it left the list: the panes keep
            // the job they show.
            selection->setCurrentIndex(engine_->indexOfId(before), QItemSelectionModel::NoUpdate);
        }
    }
    noteCurrentShown();
    if (fitNeeded_) {
        if (firstRows) {
            fitColumns();
        } else {
            fitColumnsSoon();
        }
    }
    widenColumnsIfPending();
    if (!ui_->searchText->text().isEmpty()) {
        updateFilterHint();
    }
    if (store_) {
        const QVector<QVariant> ids = storeIdsOf(change);
        if (!ids.isEmpty()) {
            emit rowsApplied(ids);
        }
    }
}

CustomModelViewDock::Rows CustomModelViewDock::storeRowsOf(
    const context::StoreChange& change) const {
    Rows rows;
    if (!store_) {
        return rows;
    }
    for (const QVariant& id : change.added) {
        if (const type::VornItemData* row = store_->row(id)) {
            rows.insert(id, *row);
        }
    }
    for (const context::StoreChange::Changed& changed : change.changed) {
        if (const type::VornItemData* row = store_->row(changed.id)) {
            rows.insert(changed.id, *row);
        }
    }
    return rows;
}

QVector<QVariant> CustomModelViewDock::storeIdsOf(const context::StoreChange& change) const {
    QVector<QVariant> ids;
    if (!store_) {
        return ids;
    }
    ids.reserve(change.added.size() + change.changed.size());
    for (const QVariant& id : change.added) {
        if (store_->row(id) != nullptr) {
            ids.append(id);
        }
    }
    for (const context::StoreChange::Changed& changed : change.changed) {
        if (store_->row(changed.id) != nullptr) {
            ids.append(changed.id);
        }
    }
    return ids;
}

QList<QVariant> CustomModelViewDock::staleIds(const QMap<QVariant, int>& lastUpdates) const {
    QList<QVariant> stale;
    for (auto it = lastUpdates.cbegin(); it != lastUpdates.cend(); ++it) {
        const type::VornItemData* row = store_ ? store_->row(it.key()) : nullptr;
        const type::VornElement* element = row != nullptr ? row->element.get() : nullptr;
        if (row == nullptr) {
            stale.append(it.key());
            continue;
        }
        if (element == nullptr) {
            continue;
        }
        if (model::util::olderThanFarmTime(element->lastUpdate, it.value())) {
            stale.append(it.key());
        }
    }
    return stale;
}

}  // namespace widget
}  // namespace ui
