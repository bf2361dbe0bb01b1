#pragma once
// The one dock class behind every list of jobs or workers: the main lists,
// the custom lists a user adds and the mini job list. One dock shows one
// list: a tree view over three models it owns (the flat item model, the
// grouping tree and the filter and sort proxy), a search line with the
// advanced filter panel, the grouping-level combo boxes with presets, the
// status filter buttons, a reset button and an optional remove button.
//
// The dock knows nothing of jobs or workers beyond its type word ("job" or
// "worker") and a few job extras (the poll, the own-jobs button). The main
// window hands it the rest through init(): the name, the column table, the
// fetch function that returns every row, the background function; then
// setStatuses(), setSelectionCallback() and setColumnFunctions().
//
// Feeds: a full reload runs the fetch function on a pool thread while the
// wait cursor shows and the reset button and tree are disabled; its rows are
// applied on the GUI thread (a newer reload supersedes an older one still
// running; a dock that goes meanwhile never gets the late rows). Job docks
// also poll the farm every 60 s for jobs changed since the last check.
// Pushed rows and removals arrive through updateData() and removeItems().
// A dock given a row store (setStore(), the farm context's job or worker
// store) sends the rows of all its feeds there and shows what the store
// holds: every list of one kind shows the same rows, and each applies the
// store's announced changes in place. It shows them through the list engine
// (model::ListEngine), which keeps the rows sorted, filtered and grouped in
// place straight over the store's rows, the selection and the current row
// held by id, jobs also shown under their parent jobs when the setting
// "UI_JOB_LIST_AS_TREE" asks for it. Without a store, the dock keeps rows of
// its own in the chain of the flat item model,
// the grouping tree and the filter and sort proxy, a batch reaching the flat
// model first and the grouping tree after it, the selection kept.
//
// Placing a dock (main window): construct it with the window as parent,
// init() it (or use the configure functions of ui::ListDocks), add it to a
// dock area. GUI thread only.

#include <QDockWidget>
#include <QElapsedTimer>
#include <QHash>
#include <QItemSelectionModel>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "L4/preference/TreeModelPreset.h"
#include "context/RowStore.h"
#include "farm/ListColumns.h"
#include "model/LevelFunctions.h"
#include "model/RowId.h"
#include "proxy/UpdateDetail.h"
#include "type/VornItem.h"
#include "type/VornItemData.h"
#include "ui/widget/lists/CutCells.h"

class QTreeView;

namespace Ui {
class CustomModelViewDock;
}

namespace model {
class CustomTreeFieldFilterProxyModel;
class ListEngine;
class VornItemCustomTreeProxyModel;
class VornItemModel;
}  // namespace model

namespace ui {
namespace widget {

class AdvancedFilterWidget;
class JobListPoll;
class JobListPollState;
class LightToolButton;
class RemovableComboBox;

class CustomModelViewDock : public QDockWidget {
    Q_OBJECT
public:
    using Rows = QMap<QVariant, type::VornItemData>;
    using FetchFunction = std::function<Rows()>;
    /// Runs on the GUI thread at each full reload and returns the task that
    /// fetches the rows on a pool thread (settings are read on the GUI
    /// thread, the farm is asked on the pool).
    using BackgroundFetch = std::function<FetchFunction()>;
    using BackgroundFunction = std::function<QVariant(const std::shared_ptr<type::VornItem>&)>;
    using SelectionCallback = std::function<void(const QVector<std::shared_ptr<type::VornItem>>&)>;
    /// Run for the chosen row: the value its column is to show now (an
    /// invalid one leaves the cell as it is); it may bring the row's record
    /// up to date. The dock writes the value to the row (through the store
    /// when it has one, so that every list of the store shows it).
    using ColumnFunction = std::function<QVariant(const type::VornItemData& row)>;
    using LevelTable = QVector<QPair<QString, model::LevelFunctions>>;
    using LevelTableSource = std::function<LevelTable(const QString& type)>;
    /// What the tree-level dialog answered: whether it was accepted, the
    /// user's level functions by name (when they changed), whether presets
    /// were removed.
    struct LevelDialogResult {
        bool accepted = false;
        bool functionsChanged = false;
        QMap<QString, model::LevelFunctions> functions;
        bool presetsChanged = false;
    };
    using LevelDialog =
        std::function<LevelDialogResult(const QStringList& presetNames, const LevelTable& levels,
                                        const QString& type, CustomModelViewDock* dock)>;

    explicit CustomModelViewDock(QWidget* parent = nullptr);
    CustomModelViewDock(const QString& name, const QString& type, const QStringList& columns,
                        FetchFunction fetch, BackgroundFunction background,
                        QWidget* parent = nullptr);
    ~CustomModelViewDock() override;

    /// Once per dock: stores the list's description, builds the models,
    /// requests the first full load and, for job lists, starts the poll.
    /// The columns' sort rules, searched columns, filter panel fields and
    /// owner column come from the table.
    void init(const QString& name, const QString& type, const ::util::ListColumns& columns,
              FetchFunction fetch, BackgroundFunction background);
    /// The same with the list type's table (::util::ListColumns::ofList) when
    /// the titles are its titles, else with plain columns of these titles.
    void init(const QString& name, const QString& type, const QStringList& columns,
              FetchFunction fetch, BackgroundFunction background);

    QString name() const { return name_; }
    QString type() const { return type_; }
    QStringList columns() const { return columns_.titles(); }
    const ::util::ListColumns& columnTable() const { return columns_; }
    FetchFunction fetchFunction() const { return fetch_; }
    /// Set before init(); without one, the fetch function itself runs on
    /// the pool thread.
    void setBackgroundFetch(BackgroundFetch prepare) { backgroundFetch_ = std::move(prepare); }
    BackgroundFetch backgroundFetch() const { return backgroundFetch_; }
    /// The first rows of a full reload into a list the store holds none of
    /// yet (set before init(); a dock with a store only): asked for beside
    /// the whole list, they show while the farm answers and the whole list
    /// is made, as the reload's first slice. Without one, nothing shows
    /// before the whole list.
    void setFirstPageFetch(BackgroundFetch prepare) { firstPageFetch_ = std::move(prepare); }
    BackgroundFunction backgroundFunction() const { return background_; }
    /// The store whose rows the dock shows (set before init(); null: the
    /// dock keeps the rows of its feeds itself). A store that goes leaves
    /// the dock on its own.
    void setStore(context::RowStore* store);
    context::RowStore* store() const { return store_; }
    QTreeView* treeView() const;
    /// The list's rows (the item model's in row order, or the store's).
    QVector<std::shared_ptr<type::VornItem>> items() const;
    /// The item of a shown row (a level row's too); null for none. Made
    /// afresh for each call when the list engine shows the rows.
    std::shared_ptr<type::VornItem> itemOfIndex(const QModelIndex& shown) const;
    /// Whether the list holds a row of the id (shown or not).
    bool holdsRow(const QVariant& id) const;
    /// The shown row of the id (its first one); invalid when none is shown.
    QModelIndex shownIndexOfId(const QVariant& id) const;
    /// Whether the list engine shows the rows (the dock has a store), rather
    /// than the chain of models.
    bool usesListEngine() const;
    // Sets the search line's text; its filter applies at once.
    void setFilter(const QString& text);
    // How long typing in the search line must pause before its text filters
    // the list (each key restarts the wait, so a burst of keys is one filter
    // change); 0 filters at every key.
    void setTypingPause(int ms);
    int typingPause() const { return typingTimer_.interval(); }
    static constexpr int defaultTypingPause = 120;
    /// The text with the blanks around every term separator
    /// (UI_FILTER_TERM_SEPARATOR, taken literally) removed.
    static QString normaliseFilterText(const QString& text);
    QString filterText() const;
    /// The hint shown under the search line when the filter text left no
    /// rows and one of its terms reads like a comparison without its colon
    /// ("priority>5000") or names a column the list does not have
    /// ("owner:=hana"), or, whatever the rows, when the filter left out a
    /// term whose pattern cannot be read ("name:==("); empty while none is
    /// shown.
    QString filterHintText() const;
    /// That hint for a filter text over a list with these column titles
    /// (empty when no term needs one; no titles: columns are not checked).
    static QString filterHint(const QString& text, const QStringList& titles = {});
    void setIsRemovable(bool removable);
    int standardButtonSize() const;
    void fitColumns();
    /// Once rows have arrived, widens every shown column from the second on
    /// narrower than its contents (and title) to them, up to
    /// maxWidenedColumnWidth, and cuts the widest to a common width where
    /// they do not fit the list: the columns then share the list's width as
    /// it changes, until the user sizes one (UnsizedColumns); for columns
    /// the user never sized. Once per call.
    void widenColumnsAtFirstLoad();
    static constexpr int maxWidenedColumnWidth = CutCells::kWidestFit;
    /// The most rows a column's fit measures (those in sight first).
    static constexpr int fitMeasuredRows = 200;
    /// The longest a fit waits behind a feed's changes.
    static constexpr int fitPauseMs = 250;
    /// A fit waits for the feed's changes to pause.
    bool fitPending() const { return fitTimer_.isActive(); }
    QModelIndex mapToSourceIfRequired(const QModelIndex& index) const;

    // Selection.
    QVector<std::shared_ptr<type::VornItem>> selectedItems() const;
    /// The records of the selected rows (level rows have none), in the
    /// order of selectedItems(), without making an item for each.
    QVector<std::shared_ptr<type::VornElement>> selectedRecords() const;
    /// The record of the first of selectedItems() without making any item:
    /// null when nothing is selected or that row is a level row.
    std::shared_ptr<type::VornElement> firstSelectedRecord() const;
    /// The ids of the selected rows that are not level rows, in the order
    /// of selectedItems(), without making an item for each.
    QVector<QVariant> selectedIds() const;
    void setSelection(const QVector<std::shared_ptr<type::VornItem>>& items);
    void selectByColumn(int column, const QVariant& value,
                        QItemSelectionModel::SelectionFlags flags);
    void setSelectionCallback(SelectionCallback callback);
    /// The id of the row last given to the selection callback (invalid
    /// before the first), and whether the list shows a row of it now.
    QVariant currentRowId() const { return currentId_; }
    bool currentRowShown() const { return currentShown_; }
    void setColumnFunctions(const QMap<int, ColumnFunction>& functions);
    void toggleAdvancedSearch();
    AdvancedFilterWidget* advancedFilter() const { return advancedFilter_.get(); }
    /// Makes the other dock show the same list (name, type, columns, fetch,
    /// background, levels and statuses; not the callbacks).
    void link(CustomModelViewDock* other);

    // Levels, presets and status buttons.
    void buildLevelFunctions();
    model::LevelFunctions getLevelFunction(const QString& name) const;
    const LevelTable& levelFunctions() const { return levelFunctions_; }
    QStringList levelNames() const { return levelNames_; }
    void addLevelCombo(const QString& text);
    void removeLevelCombo(RemovableComboBox* combo);
    void clearLevels();
    void createLevels(const QStringList& levels);
    void processLevelWidgets(const std::function<void(RemovableComboBox*)>& fn) const;
    /// Groups by `levels` once checked (checkedLevels): a level state that
    /// is refused leaves the list as it is.
    void setLevelState(const QStringList& levels);
    /// `levels` as this list can group by them, read from the store, a
    /// preset or the settings file: names the list has no level function
    /// for are dropped, and a state of more levels than the list has
    /// functions is refused whole (nullopt), told in the log as `what` names
    /// it (with `tellOnce`, only the first time this run meets that fault).
    /// A box is made per level: 20,000 levels of one stored preset stopped
    /// the start for good.
    std::optional<QStringList> checkedLevels(const QStringList& levels, const QString& what,
                                             bool tellOnce = false) const;
    /// The user's presets of this list, each checked as it is read: a
    /// preset refused is left out and told, once in the run.
    QList<TreeModelPreset> readPresets() const;
    QStringList levelState() const { return levelState_; }
    void updateLevelState();
    void rebuildLevels();
    void fullRebuildLevels();
    void updatePresets();
    QList<TreeModelPreset> presets() const { return presets_; }
    /// Runs the tree-level dialog (when one is installed) and applies its answer.
    void configureLevels();
    /// Applies what the tree-level dialog answered.
    void applyLevelDialogResult(const LevelDialogResult& result);
    void setStatuses(int column, const QStringList& statuses);
    int statusColumn() const { return statusColumn_; }
    QStringList statuses() const { return statuses_; }
    QMap<QString, LightToolButton*> statusButtons() const { return statusButtons_; }
    void updateIconColor();

    // Feeds.
    void initModels();
    void updateData(const QMap<QVariant, type::VornItemData>& items);
    void removeItems(const QList<QVariant>& ids);
    static type::UpdateDetail updateDataToDetail(const QMap<QVariant, type::VornItemData>& items);
    /// The shortest time between two applications of pushed and polled
    /// changes to the models (0, the default: each at once). A change that
    /// comes sooner waits for the rest of the interval and goes in with those
    /// that came meanwhile: a farm that changes all the time costs the list
    /// a few layouts and paints a second, not one per batch. A full
    /// reload's rows never wait. For the chain alone: over a store the list
    /// engine shows the store's rows as they are, each change at once (the
    /// store takes the feed at its own pace), held back only under a pressed
    /// button.
    void setChangeInterval(int milliseconds);
    int changeInterval() const { return changeIntervalMs_; }
    /// Whether changes are waiting for the next application.
    bool changesWaiting() const { return changeTimer_.isActive(); }
    /// The list docks' interval between applications of changes.
    static constexpr int listChangeIntervalMs = 500;
    /// The longest a press of a mouse button on the list holds the changes
    /// of the feeds back: rows do not move under a pointer that is
    /// clicking or dragging, and go in at its release (or after this).
    static constexpr int pointerHoldMaxMs = 1000;
    /// Whether a button pressed on the list holds the changes back now.
    bool pointerHolds() const;
    /// Whether a full reload is outstanding (its rows not yet applied).
    bool reloading() const { return reloading_; }
    /// Farm seconds: the lower bound of the next poll window.
    int lastCheck() const;
    void setLastCheck(int farmSeconds);
    bool running() const;
    /// Waits until the milliseconds have passed or the dock is going,
    /// checking every 100 ms.
    void lightSleep(int milliseconds) const;

    std::shared_ptr<model::VornItemModel> itemModel() const { return itemModel_; }
    std::shared_ptr<model::VornItemCustomTreeProxyModel> groupingModel() const {
        return groupingModel_;
    }
    std::shared_ptr<model::CustomTreeFieldFilterProxyModel> filterProxy() const {
        return filterProxy_;
    }
    std::shared_ptr<model::ListEngine> listEngine() const { return engine_; }

    /// Replaces the built-in grouping levels of the list types (by default
    /// the job and worker level tables); an empty source restores them.
    static void setBuiltInLevelSource(LevelTableSource source);
    /// The tree-level dialog the configure button opens (by default the
    /// program's ConfigureCustomTreeLevelsDialog; an empty one: nothing opens).
    static void setLevelDialog(LevelDialog dialog);
    /// How many rows of a full reload are applied per turn of the event loop.
    static int reloadSliceRows();
    static void setReloadSliceRows(int rows);
    /// Whether job docks start their poll (on by default; tests of the other
    /// feeds switch it off).
    static void setPollEnabled(bool enabled);
    /// How long after a failed full reload it is tried again (15 s).
    static int reloadRetryMs();
    static void setReloadRetryMs(int milliseconds);
    /// How long a reload waits for the farm before the user is told
    /// (5 s; tests shorten it).
    static int reloadWaitNoticeMs();
    static void setReloadWaitNoticeMs(int milliseconds);
    /// How long after a job dock's reload over held rows the jobs that
    /// only its answer brought are read from the farm again (2 s; tests
    /// shorten it): see context::RowStore::takeBroughtAlone().
    static int broughtAloneCheckMs();
    static void setBroughtAloneCheckMs(int milliseconds);
    /// Why the last full reload failed; empty once one succeeded.
    QString reloadFailure() const { return reloadFailure_; }
    /// A failed full reload that waits for its next try is tried now (the
    /// supervisor answers again); nothing when none waits.
    void retryNow();

public slots:
    void resetModels();

signals:
    void removeDockRequested(QString dockName);
    void updateReady(type::UpdateDetail updateDetail);
    void doubleClicked();
    /// The changed jobs a poll window found: id to farm last-update time.
    void pollCandidates(QMap<QVariant, int> lastUpdates, int windowStart);
    /// Rows of any feed (a full reload's slice, the poll's changed jobs,
    /// pushed rows) are in the models, by id; emitted on the GUI thread
    /// right after. A dock over a store holds them there, where a listener
    /// reads the rows it wants (RowStore::row()): a reload's rows are not
    /// copied for it.
    void rowsApplied(const QVector<QVariant>& ids);
    /// The last rows of a full reload that the farm answered are in.
    void reloaded();
    /// The row last given to the selection callback left the shown list
    /// (`shown` false: a filter, a changed row or a removal took it out) or
    /// came back to it. Its panes are not handed a neighbour: they keep it.
    void currentRowShownChanged(QVariant id, bool shown);
    /// A poll cycle of a job list reached the farm (on the dock's thread).
    void polled();
    /// A poll cycle of a job list did not get the farm's answer (on the
    /// dock's thread).
    void pollFailed();
    /// A full reload found the farm unreachable (its reason); the rows held
    /// stay, and the reload is tried again after reloadRetryMs().
    void reloadFailed(QString reason);
    /// A full reload got the farm's answer.
    void reloadSucceeded();
    /// A full reload has waited reloadWaitNoticeMs() for the farm's answer
    /// (its text for the user); reloadSucceeded or reloadFailed follows.
    void reloadWaiting(QString notice);

protected:
    void showEvent(QShowEvent* event) override;
    /// Holds back the dock's deferred deletion while a level rebuild turns
    /// the event loop; the deletion follows once the rebuild has ended.
    bool event(QEvent* event) override;
    /// Notes the presses and releases of mouse buttons on the list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void addPresetForCurrentStructure();
    void presetChanged(int index);
    void searchChanged(QString searchTerm);
    void itemSelected(const QModelIndex& current, const QModelIndex& previous);

private:
    // The hint for a column term whose column name the list does not
    // know (empty when it knows it).
    static QString unknownColumnHint(const QString& term, const QStringList& titles);
    void reload();
    void reload(bool quiet);
    void applyUpdate(const type::UpdateDetail& detail);
    /// The one way rows reach the models: the flat model first, then the
    /// grouping tree, the selection kept.
    void applyRows(const Rows& rows);
    /// Compares whether the list shows the current row's id with what was
    /// last announced, and announces a change (currentRowShownChanged).
    void noteCurrentShown();
    /// After rows went or changed: a current row that the list no longer
    /// shows is no row's at all (the view had moved it to a neighbour).
    void dropCurrentIfHidden(const std::shared_ptr<type::VornItem>& before);
    /// The item of the view's current row; null when none.
    std::shared_ptr<type::VornItem> currentItem() const;
    /// An item of the row (made afresh: the list engine keeps no items).
    std::shared_ptr<type::VornItem> makeItem(const type::VornItemData& row) const;
    /// The model the list shows now: the list engine when the dock has a
    /// store, else the chain's filter proxy.
    QAbstractItemModel* wantedModel() const;
    /// Shows the wanted model (the engine following the store, or the
    /// chain), the selection's reactions connected to it.
    void chooseModels();
    /// The list engine's part of applyStoreChange(): the batch applied in
    /// one pass, the current row kept by id (none when it left the list).
    void applyToEngine(const context::StoreChange& change);
    /// The store's rows of the ids the change added or changed (those it
    /// still holds).
    Rows storeRowsOf(const context::StoreChange& change) const;
    /// The ids of those rows, in the same order.
    QVector<QVariant> storeIdsOf(const context::StoreChange& change) const;
    /// The ids of the held rows whose records are older than the farm's
    /// last-update times (or not held).
    QList<QVariant> staleIds(const QMap<QVariant, int>& lastUpdates) const;
    /// The shown row of the item's id (its first one); invalid when the
    /// list does not show it.
    QModelIndex shownIndexOf(const type::VornItem& item) const;
    /// Selects again, each by its id, the rows of `before` that `after`
    /// lacks: rows a batch moved to another group. The other selected rows
    /// are left as they are.
    void reselectMoved(const QVector<std::shared_ptr<type::VornItem>>& before,
                       const QVector<std::shared_ptr<type::VornItem>>& after);
    /// Selects the shown rows of the ids (in the order given, as chosen
    /// one after the other) and makes the row of `current` current, telling
    /// no one; ids the list does not show are passed over.
    void selectAgain(const QVector<QVariant>& ids, const QVariant& current);
    /// The id of a shown item row; invalid for a level row or none.
    QVariant idOfShownRow(const QModelIndex& shown) const;
    /// Notes the rows a change of the selection chose and let go.
    void noteSelectionOrder(const QItemSelection& selected, const QItemSelection& deselected);
    /// The selected rows (their first column) in the order the user chose
    /// them; with `most`, only the first `most` of them, found without
    /// putting the others in order.
    std::vector<QModelIndex> selectedInOrder(
        std::size_t most = std::numeric_limits<std::size_t>::max()) const;
    /// Each selected row (its first column), the rows of one range in
    /// their order.
    static void selectedRowsDo(const QItemSelectionModel* selection,
                               const std::function<void(const QModelIndex&)>& each);
    /// Every selected row as chosen in one step.
    void rankSelectionTogether();
    /// Takes the rows of the ids out of both models, the other selected
    /// rows kept selected.
    void removeRows(const QList<QVariant>& ids);
    /// What the store announced, applied to the models (or noted until the
    /// change interval has passed).
    void applyStoreChange(const context::StoreChange& change);
    /// Whether a change that comes now is applied at once: no interval, or
    /// none of it left since the last application.
    bool changeDueNow() const;
    /// Applies the changes that waited, ending the wait.
    void applyWaitingChanges();
    void waitForChangeInterval();
    /// Ends the store reload this dock has under way, if any (`end`: its
    /// rows replace the store's; else it is given up).
    void finishStoreReload(bool end);
    void widenColumnsIfPending();
    /// Measures the columns the user never sized and shares the list's
    /// width among them (UnsizedColumns), each giving way as the table says.
    void measureUnsizedColumns();
    /// Fits the first column to the list's new font, and measures the
    /// shared columns again in it.
    void fitToFont();
    /// The search box's and the levels' square buttons as tall as the box
    /// and the presets combo want to be in their font.
    void fitButtons();
    /// Fits the columns after a pause unless a fit is already due: a feed
    /// that keeps changing what the first column shows fits a few times a
    /// second, and once more after its last change.
    void fitColumnsSoon();
    /// Repaints the first cells of the groups whose rows came or went.
    void repaintGroupCounts();
    void runColumnFunctions(const QModelIndex& mapped);
    void statusButtonToggled();
    void updateFilterHint();
    void fetchChangedJobs(const QMap<QVariant, int>& lastUpdates, int windowStart);
    void releaseReloadCursor();
    /// Asks for the first page of the reload `generation` (first load only).
    void fetchFirstPage(quint64 generation);
    /// `answered`: the farm answered (a store takes the rows as a reload).
    void applyReloadInSlices(const Rows& rows, quint64 generation, bool answered);
    /// Reads the jobs the store's reloads alone brought from the farm again;
    /// those it no longer has go (a store reload of those ids).
    void checkBroughtAlone();
    /// Gives up the check of checkBroughtAlone() under way, if any.
    void dropAloneCheck();

    Ui::CustomModelViewDock* ui_;
    QList<TreeModelPreset> presets_;
    LevelTable levelFunctions_;
    QMap<QString, LightToolButton*> statusButtons_;
    QMap<int, ColumnFunction> columnFunctions_;
    FetchFunction fetch_;
    BackgroundFetch backgroundFetch_;
    BackgroundFetch firstPageFetch_;
    SelectionCallback selectionCallback_;
    BackgroundFunction background_;
    std::function<void()> reloadFunction_;
    std::shared_ptr<AdvancedFilterWidget> advancedFilter_;
    QStringList levelNames_;
    QStringList levelState_;
    ::util::ListColumns columns_;
    QString type_;
    QString userName_;
    QString name_;
    QPointer<context::RowStore> store_;
    // The store reload of this dock's full reload on its way (0: none).
    int storeReload_ = 0;
    // The store reload of checkBroughtAlone() on its way (0: none), and
    // the wait before it.
    int storeAloneCheck_ = 0;
    QTimer aloneCheckTimer_;
    std::shared_ptr<model::VornItemModel> itemModel_;
    std::shared_ptr<model::CustomTreeFieldFilterProxyModel> filterProxy_;
    std::shared_ptr<model::VornItemCustomTreeProxyModel> groupingModel_;
    std::shared_ptr<model::ListEngine> engine_;
    int rebuildsRunning_ = 0;          // level rebuilds under way (they turn the event loop)
    bool deleteAfterRebuild_ = false;  // a deletion held back until they end
    QStringList statuses_;
    int statusColumn_ = -1;
    // Shared with the poll, which may outlive the dock (JobListPollState).
    std::shared_ptr<JobListPollState> pollState_;
    QMetaObject::Connection currentRowConnection_;
    // Of the view's selection model's selectionChanged, made again with it.
    QMetaObject::Connection selectionConnection_;
    // When each selected row was chosen, by id: selectedItems() hands the
    // rows on in that order. The view's selection model gives its rows in
    // the order of their places (within their groups) after any move or
    // layout change, so "the first selected job" became whichever row
    // stood highest in some group.
    QHash<model::RowId, quint64> selectionRanks_;
    quint64 nextSelectionRank_ = 0;
    // The rank of the rows the last select-all chose, which have none of
    // their own: a select-all of 100,000 rows noted each of them one by one
    // (twice) and held the window over half a second. Unset (the greatest
    // rank: a row chosen unseen) once the selection was empty or chosen
    // again by ids.
    quint64 togetherRank_ = std::numeric_limits<quint64>::max();
    // While the view selects every row: the rows it chooses are ranked
    // together after it, not one by one.
    bool selectingAll_ = false;
    std::unique_ptr<JobListPoll> poll_;
    bool reloading_ = false;
    quint64 reloadGeneration_ = 0;
    // The reload whose whole answer came (its first page is late then).
    quint64 answeredGeneration_ = 0;
    bool reloadCursor_ = false;
    bool initialised_ = false;
    bool widenColumnsPending_ = false;
    QString reloadFailure_;
    int failedReloads_ = 0;  // in a row, since the last reload that loaded
    QTimer retryTimer_;
    QTimer waitNoticeTimer_;  // the running reload's "not answered" notice
    QTimer typingTimer_;      // the search line's typing pause
    // The search line's terms whose patterns cannot be read, told under it
    // whatever the rows (empty: none).
    QString leftOutHint_;
    QTimer fitTimer_;  // the pending fit of fitColumnsSoon()
    QTimer fontFit_;   // the pending fit to a new font (fitToFont)
    // Set by the view's model when rows come or go or a first-column cell
    // changes: what a fit measures may have changed.
    bool fitNeeded_ = false;
    // A full reload into a list engine that held no rows when it began:
    // its slices are built whole, each as one reset of the (disabled) list,
    // rather than placed row after row.
    bool firstFill_ = false;
    // While a batch is applied: the current row may move and come back, and
    // only where it ends up is told (itemSelected).
    bool applyingRows_ = false;
    // While the view takes the keyboard focus without a current row: the
    // row it makes current is not the user's choice (itemSelected).
    bool focusSetsCurrent_ = false;
    QVector<QPersistentModelIndex> countChanged_;  // groups whose counts changed
    // The id of the row last given to the selection callback, and whether
    // the list showed it when last looked at.
    QVariant currentId_;
    bool currentShown_ = false;
    int changeIntervalMs_ = 0;
    QTimer changeTimer_;        // the wait of changes that came too soon
    QElapsedTimer lastChange_;  // since the last application of changes
    // A mouse button is down on the list (since when): see pointerHoldMaxMs.
    bool pointerDown_ = false;
    QElapsedTimer pointerDownSince_;
    // Changes waiting for the interval: with a store the ids (their rows are
    // read from the store when applied, gone ones are removed); without, the
    // rows and the removals themselves, a later one of an id replacing an
    // earlier one.
    QHash<model::RowId, QVariant> waitingIds_;
    // With the list engine: the changed columns of each waiting id (all for
    // one that came).
    QHash<model::RowId, quint64> waitingColumns_;
    Rows waitingRows_;
    QHash<model::RowId, QVariant> waitingRemovals_;
};

}  // namespace widget
}  // namespace ui
