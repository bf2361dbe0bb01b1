#include "ui/widget/lists/CustomModelViewDock.h"

#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <limits>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "model/Comparators.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/FilterEvaluator.h"
#include "model/ListEngine.h"
#include "model/ListEngineHelpers.h"
#include "model/SpacedItemDelegate.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "model/VornItemModel.h"
#include "ui/DockScrolling.h"
#include "ui/ThemeManager.h"
#include "ui/widget/lists/AdvancedFilterWidget.h"
#include "ui/widget/lists/CutTitles.h"
#include "ui/widget/lists/JobListPoll.h"
#include "ui/widget/lists/JobListPollState.h"
#include "ui/widget/lists/LightToolButton.h"
#include "ui/widget/lists/UnsizedColumns.h"
#include "ui_CustomModelViewDock.h"
#include "util/SystemUtil.h"

namespace ui {
namespace widget {

namespace {
bool& pollEnabled() {
    static bool on = true;
    return on;
}
}  // namespace

void CustomModelViewDock::setPollEnabled(bool enabled) {
    pollEnabled() = enabled;
}

CustomModelViewDock::CustomModelViewDock(QWidget* parent)
    : QDockWidget(parent),
      ui_(new Ui::CustomModelViewDock),
      fetch_([] { return Rows(); }),
      selectionCallback_([](const QVector<std::shared_ptr<type::VornItem>>&) {}),
      reloadFunction_([] {}) {
    qRegisterMetaType<type::UpdateDetail>("type::UpdateDetail");
    qRegisterMetaType<QMap<QVariant, int>>("QMap<QVariant,int>");
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CustomModelViewDock"));
    }
    ui_->setupUi(this);
    ui_->gridLayout->setAlignment(ui_->onlyUsersJobsButton, Qt::AlignBottom);
    // The tool buttons are squares of the combo boxes' height with an icon
    // a few pixels smaller: a theme's padding for tool buttons in general
    // would leave the icon no room.
    ui_->dockWidgetContents->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
    // Its rows of controls cannot wrap: on a small screen the list scrolls
    // them instead of holding the window wider and taller than the screen.
    ui::scrollDockContentsWhenSmall(this);
    connect(this, &CustomModelViewDock::updateReady, this, &CustomModelViewDock::applyUpdate,
            Qt::QueuedConnection);
    connect(this, &CustomModelViewDock::pollCandidates, this,
            &CustomModelViewDock::fetchChangedJobs, Qt::QueuedConnection);
    pollState_ = JobListPollState::create();
    connect(pollState_.get(), &JobListPollState::candidates, this,
            &CustomModelViewDock::pollCandidates);
    connect(pollState_.get(), &JobListPollState::polled, this, &CustomModelViewDock::polled);
    connect(pollState_.get(), &JobListPollState::pollFailed, this,
            &CustomModelViewDock::pollFailed);
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            fitColumns();
        }
    });
    fontFit_.setSingleShot(true);
    fontFit_.setInterval(0);
    connect(&fontFit_, &QTimer::timeout, this, &CustomModelViewDock::fitToFont);
    // The square buttons beside the search box and the presets follow their
    // font (fitButtons).
    ui_->searchText->installEventFilter(this);
    ui_->presetCombo->installEventFilter(this);
}

CustomModelViewDock::CustomModelViewDock(const QString& name, const QString& type,
                                         const QStringList& columns, FetchFunction fetch,
                                         BackgroundFunction background, QWidget* parent)
    : CustomModelViewDock(parent) {
    init(name, type, columns, std::move(fetch), std::move(background));
}

CustomModelViewDock::~CustomModelViewDock() {
    // The poll wakes at once while it sleeps, else ends when its farm query
    // returns; neither waits for the other.
    poll_.reset();
    finishStoreReload(false);
    dropAloneCheck();
    releaseReloadCursor();
    // The panel and the view let go of the models before they go.
    advancedFilter_.reset();
    ui_->modelTreeView->setModel(nullptr);
    engine_.reset();
    filterProxy_.reset();
    groupingModel_.reset();
    itemModel_.reset();
    delete ui_;
}

void CustomModelViewDock::init(const QString& name, const QString& type, const QStringList& columns,
                               FetchFunction fetch, BackgroundFunction background) {
    const ::util::ListColumns& table = ::util::ListColumns::ofList(type);
    init(name, type, table.titles() == columns ? table : ::util::ListColumns::plain(columns),
         std::move(fetch), std::move(background));
}

void CustomModelViewDock::init(const QString& name, const QString& type,
                               const ::util::ListColumns& columns, FetchFunction fetch,
                               BackgroundFunction background) {
    QTreeView* view = ui_->modelTreeView;
    view->setItemDelegate(new model::SpacedItemDelegate(view));
    ui_->removeDockButton->hide();

    name_ = name;
    type_ = type;
    columns_ = columns;
    fetch_ = fetch ? std::move(fetch) : FetchFunction([] { return Rows(); });
    background_ = std::move(background);
    userName_ = ::util::username().toLower();

    // Titles cut by their columns are elided, and whole in a tool tip; a
    // new font fits the columns again (once the header and the rows have it).
    CutTitles::follow(view->header());
    view->installEventFilter(this);

    view->horizontalScrollBar()->setObjectName(QStringLiteral("%1_hScroll").arg(name));
    view->verticalScrollBar()->setObjectName(QStringLiteral("%1_vScroll").arg(name));

    buildLevelFunctions();

    // A column's fit measures the rows in sight and a few more, whatever
    // the list holds: measuring a thousand rows at every fit is what a
    // user waits for.
    view->header()->setResizeContentsPrecision(fitMeasuredRows);

    setWindowTitle(name);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    reloadFunction_ = [this] { reload(); };
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { reload(true); });
    aloneCheckTimer_.setSingleShot(true);
    connect(&aloneCheckTimer_, &QTimer::timeout, this, &CustomModelViewDock::checkBroughtAlone);
    waitNoticeTimer_.setSingleShot(true);
    connect(&waitNoticeTimer_, &QTimer::timeout, this, [this] {
        emit reloadWaiting(tr("The supervisor has not answered for %1 s")
                               .arg(qMax(1, reloadWaitNoticeMs() / 1000)));
    });

    connect(ui_->resetButton, &QToolButton::released, this, &CustomModelViewDock::resetModels);
    connect(ui_->removeDockButton, &QToolButton::released, this,
            [this] { emit removeDockRequested(name_); });
    // Expanding every group (expandAll, a restored layout) announces each
    // row it opens: one fit after the last of them, not one per row.
    connect(view, &QTreeView::expanded, this, [this](const QModelIndex&) { fitColumnsSoon(); });
    connect(view, &QTreeView::collapsed, this, [this](const QModelIndex& group) {
        fitColumnsSoon();
        if (QItemSelectionModel* selection = ui_->modelTreeView->selectionModel()) {
            selection->clear();
        }
        // The closed group's rows are out of sight: their changes cost the
        // view nothing from now until it is opened again.
        if (usesListEngine() && group.model() == engine_.get()) {
            engine_->closeGroup(group);
        }
    });
    connect(view, &QWidget::customContextMenuRequested, this, &QWidget::customContextMenuRequested);
    view->viewport()->installEventFilter(this);
    connect(ui_->addLevelButton, &QToolButton::released, this, [this] {
        addLevelCombo(QString());
        fullRebuildLevels();
    });
    connect(ui_->addPresetButton, &QToolButton::released, this,
            &CustomModelViewDock::addPresetForCurrentStructure);
    // Typed text filters once the typing pauses; text set from code (a
    // preset, the advanced panel, setFilter) at once.
    typingTimer_.setSingleShot(true);
    typingTimer_.setInterval(defaultTypingPause);
    connect(&typingTimer_, &QTimer::timeout, this,
            [this] { searchChanged(ui_->searchText->text()); });
    connect(ui_->searchText, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (ui_->searchText->isModified() && typingTimer_.interval() > 0) {
            typingTimer_.start();
            return;
        }
        typingTimer_.stop();
        searchChanged(text);
    });

    ui_->searchText->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui_->searchText->setContextMenuPolicy(Qt::CustomContextMenu);

    // The panel is a top-level pop-up of its own that lives as long as the
    // dock. A hand edit of the search line empties it without an echo.
    advancedFilter_ = std::make_shared<AdvancedFilterWidget>();
    connect(ui_->searchText, &QLineEdit::textEdited, this, [this](const QString& text) {
        const bool blocked = advancedFilter_->blockSignals(true);
        advancedFilter_->setSearchString(text);
        advancedFilter_->blockSignals(blocked);
    });
    connect(ui_->searchText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint&) { toggleAdvancedSearch(); });
    connect(ui_->advancedSearchButton, &QToolButton::released, this,
            &CustomModelViewDock::toggleAdvancedSearch);
    connect(advancedFilter_.get(), &AdvancedFilterWidget::searchUpdated, ui_->searchText,
            &QLineEdit::setText);
    advancedFilter_->hide();
    fitButtons();

    connect(ui_->configureButton, &QToolButton::released, this,
            &CustomModelViewDock::configureLevels);
    connect(ThemeManager::self(), &ThemeManager::themeChanged, this,
            &CustomModelViewDock::updateIconColor);
    connect(ui_->clearLevelsButton, &QToolButton::released, this, [this] {
        setLevelState(QStringList());
        ui_->modelTreeView->resizeColumnToContents(0);
        ui_->modelTreeView->setColumnWidth(0, ui_->modelTreeView->columnWidth(0) + 10);
    });
    connect(ui_->presetCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CustomModelViewDock::presetChanged);
    connect(ui_->presetCombo, QOverload<int>::of(&QComboBox::activated), this,
            &CustomModelViewDock::presetChanged);

    view->setColumnWidth(0, 50);

    itemModel_ = std::make_shared<model::VornItemModel>(columns_.titles());
    advancedFilter_->setModel(usesListEngine()
                                  ? std::static_pointer_cast<QAbstractItemModel>(engine_)
                                  : std::static_pointer_cast<QAbstractItemModel>(itemModel_),
                              columns_);
    groupingModel_ = std::make_shared<model::VornItemCustomTreeProxyModel>();
    groupingModel_->setSourceModel(itemModel_.get());
    filterProxy_ =
        std::make_shared<model::CustomTreeFieldFilterProxyModel>(columns_.searchedColumns());
    filterProxy_->setSourceModel(groupingModel_.get());
    engine_ = std::make_shared<model::ListEngine>(columns_.titles(), columns_.searchedColumns());
    engine_->setBackgroundRoleFunction([this](const type::VornItemData* row) -> QVariant {
        if (!background_) {
            return QVariant();
        }
        return background_(row != nullptr ? makeItem(*row) : nullptr);
    });
    // Progress ("45%") sorts by its number, worker names as people read
    // them ("render9" before "render10"), ETA and Average by how long they
    // are ("45s" before "01:30"), not as plain texts, which put "100%" after
    // "41%" and "render100" before "render11".
    auto sortRules = [this](auto& model) {
        for (int c = 0; c < columns_.count(); ++c) {
            switch (columns_.at(c).sort) {
                case ::util::ColumnSort::kFirstNumber:
                    model.setPositionalNumericalSorting(c, 1);
                    break;
                case ::util::ColumnSort::kNatural:
                    model.setNaturalSorting(c);
                    break;
                case ::util::ColumnSort::kNumber:
                    model.setNumericalSorting(c);
                    break;
                case ::util::ColumnSort::kDotted:
                    model.setDotNumericalSorting(c);
                    break;
                case ::util::ColumnSort::kDuration:
                    model.setDurationSorting(c);
                    break;
                case ::util::ColumnSort::kValue:
                    break;
            }
        }
    };
    sortRules(*filterProxy_);
    sortRules(*engine_);
    view->setModel(wantedModel());
    // What a fit of the first column measures: the rows shown and their
    // first cells.
    auto layoutChanged = [this] { fitNeeded_ = true; };
    // A group row shows how many rows it holds: rows that come or go
    // change its first cell and those of the groups above it.
    auto countChanged = [this](const QModelIndex& parent) {
        fitNeeded_ = true;
        for (QModelIndex group = parent; group.isValid(); group = group.parent()) {
            if (!countChanged_.contains(group)) {
                countChanged_.append(group);
            }
        }
    };
    connect(filterProxy_.get(), &QAbstractItemModel::rowsInserted, this, countChanged);
    connect(filterProxy_.get(), &QAbstractItemModel::rowsRemoved, this, countChanged);
    // The proxy announces rows only under groups that were looked into; the
    // groups above rows of a collapsed group change their counts as well.
    auto sourceCountChanged = [this](const QModelIndex& sourceParent) {
        if (!sourceParent.isValid()) {
            return;
        }
        for (QModelIndex group = sourceParent; group.isValid(); group = group.parent()) {
            const QModelIndex shown = filterProxy_->mapFromSource(group);
            if (shown.isValid() && !countChanged_.contains(shown)) {
                countChanged_.append(shown);
            }
        }
    };
    connect(groupingModel_.get(), &QAbstractItemModel::rowsInserted, this, sourceCountChanged);
    connect(groupingModel_.get(), &QAbstractItemModel::rowsRemoved, this, sourceCountChanged);
    // Whatever takes rows out of the shown list or brings them back (a
    // filter, a changed row, a removal, a reload) may do so to the row
    // whose panes show.
    connect(filterProxy_.get(), &QAbstractItemModel::rowsInserted, this,
            &CustomModelViewDock::noteCurrentShown);
    connect(filterProxy_.get(), &QAbstractItemModel::rowsRemoved, this,
            &CustomModelViewDock::noteCurrentShown);
    connect(filterProxy_.get(), &QAbstractItemModel::layoutChanged, this,
            &CustomModelViewDock::noteCurrentShown);
    connect(filterProxy_.get(), &QAbstractItemModel::modelReset, this,
            &CustomModelViewDock::noteCurrentShown);
    connect(filterProxy_.get(), &QAbstractItemModel::rowsMoved, this, layoutChanged);
    connect(filterProxy_.get(), &QAbstractItemModel::layoutChanged, this, layoutChanged);
    connect(filterProxy_.get(), &QAbstractItemModel::modelReset, this, layoutChanged);
    connect(filterProxy_.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft) {
                if (topLeft.column() == 0) {
                    fitNeeded_ = true;
                }
            });
    // The list engine announces its level rows' counts itself. Whether the
    // current row is shown is asked once a batch is in (applyToEngine): in
    // the middle of one the engine is asked nothing.
    auto engineRowsChanged = [this] {
        fitNeeded_ = true;
        if (!applyingRows_) {
            noteCurrentShown();
        }
    };
    connect(engine_.get(), &QAbstractItemModel::rowsInserted, this, engineRowsChanged);
    connect(engine_.get(), &QAbstractItemModel::rowsRemoved, this, engineRowsChanged);
    connect(engine_.get(), &QAbstractItemModel::layoutChanged, this, engineRowsChanged);
    connect(engine_.get(), &QAbstractItemModel::modelReset, this, engineRowsChanged);
    connect(engine_.get(), &QAbstractItemModel::rowsMoved, this, layoutChanged);
    connect(engine_.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft) {
                if (topLeft.column() == 0) {
                    fitNeeded_ = true;
                }
            });
    changeTimer_.setSingleShot(true);
    // Not early: a held button's changes wait its whole hold.
    changeTimer_.setTimerType(Qt::PreciseTimer);
    connect(&changeTimer_, &QTimer::timeout, this, [this] {
        // The interval may run out under a button pressed since it began:
        // the rows stay where the press found them until its release.
        if (pointerHolds()) {
            waitForChangeInterval();
            return;
        }
        applyWaitingChanges();
    });
    fitTimer_.setSingleShot(true);
    fitTimer_.setInterval(fitPauseMs);
    connect(&fitTimer_, &QTimer::timeout, this, &CustomModelViewDock::fitColumns);

    connect(config::ConfigManager::config(config::constants::configUIJobListAsTree).get(),
            &config::IConfig::valueChanged, this, [this](const QVariant& value) {
                // Jobs under their parent jobs, or not: the rows shown stay
                // where they are, selected as they were.
                if (groupingModel_) {
                    groupingModel_->setGroupByProcessGroup(value.toBool());
                }
                if (engine_) {
                    engine_->setProcessGrouping(value.toBool());
                }
            });

    connect(ui_->onlyUsersJobsButton, &QToolButton::toggled, this, [this](bool checked) {
        const int column = checked ? columns_.columnOf(::util::ColumnRole::kOwner) : -1;
        const QString value = checked ? userName_ : QString();
        filterProxy_->forceExcludeNotMatchedOnColumn(column, value);
        engine_->forceExcludeNotMatchedOnColumn(column, value);
    });

    initialised_ = true;
    initModels();
    updateLevelState();

    connect(view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        emit doubleClicked();
        runColumnFunctions(index);
    });

    if (type_ == config::constants::modelListJob && pollEnabled()) {
        poll_ = std::make_unique<JobListPoll>(pollState_);
    }
}

QTreeView* CustomModelViewDock::treeView() const {
    return ui_->modelTreeView;
}

QVector<std::shared_ptr<type::VornItem>> CustomModelViewDock::items() const {
    if (usesListEngine() && store_) {
        QVector<std::shared_ptr<type::VornItem>> out;
        out.reserve(store_->size());
        store_->forEachRow([this, &out](const QVariant&, const type::VornItemData& row) {
            out.append(makeItem(row));
        });
        return out;
    }
    return itemModel_ ? itemModel_->items() : QVector<std::shared_ptr<type::VornItem>>();
}

bool CustomModelViewDock::usesListEngine() const {
    return engine_ && ui_->modelTreeView->model() == engine_.get();
}

QAbstractItemModel* CustomModelViewDock::wantedModel() const {
    const bool engine = engine_ && store_ && groupingModel_;
    return engine ? static_cast<QAbstractItemModel*>(engine_.get()) : filterProxy_.get();
}

bool CustomModelViewDock::holdsRow(const QVariant& id) const {
    if (usesListEngine()) {
        return engine_->holds(id);
    }
    return groupingModel_ && groupingModel_->findIndex(0, id).isValid();
}

QModelIndex CustomModelViewDock::shownIndexOfId(const QVariant& id) const {
    if (usesListEngine()) {
        return engine_->indexOfId(id);
    }
    if (!groupingModel_) {
        return QModelIndex();
    }
    const QModelIndex source = groupingModel_->findIndex(0, id);
    if (!source.isValid()) {
        return QModelIndex();
    }
    const QAbstractItemModel* shown = ui_->modelTreeView->model();
    if (filterProxy_ && shown == filterProxy_.get()) {
        return filterProxy_->mapFromSource(source);
    }
    return shown == groupingModel_.get() ? source : QModelIndex();
}

std::shared_ptr<type::VornItem> CustomModelViewDock::makeItem(const type::VornItemData& row) const {
    QVector<QVariant> values(std::max(columns_.count(), 2));
    for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
        if (it.key() >= 0 && it.key() < values.size()) {
            values[it.key()] = it.value();
        }
    }
    // An item row, never read as a level row for a blank second column.
    if (!values.at(1).isValid()) {
        values[1] = QString();
    }
    auto item = std::make_shared<type::VornItem>(values, nullptr);
    item->setElement(row.element);
    return item;
}

std::shared_ptr<type::VornItem> CustomModelViewDock::itemOfIndex(const QModelIndex& shown) const {
    if (!shown.isValid()) {
        return nullptr;
    }
    if (usesListEngine() && shown.model() == engine_.get()) {
        const QModelIndex first = shown.sibling(shown.row(), 0);
        if (engine_->isLevel(first)) {
            // What the chain's level nodes hold: the key alone.
            return std::make_shared<type::VornItem>(QVector<QVariant>{engine_->levelKey(first)},
                                                    nullptr);
        }
        const type::VornItemData* row = engine_->rowOf(first);
        return row != nullptr ? makeItem(*row) : nullptr;
    }
    if (!groupingModel_) {
        return nullptr;
    }
    const QModelIndex mapped = mapToSourceIfRequired(shown);
    return mapped.isValid() && mapped.internalPointer() != nullptr ? groupingModel_->getItem(mapped)
                                                                   : nullptr;
}

void CustomModelViewDock::setFilter(const QString& text) {
    ui_->searchText->setText(text);
}

void CustomModelViewDock::setTypingPause(int ms) {
    typingTimer_.setInterval(std::max(ms, 0));
}

QString CustomModelViewDock::filterText() const {
    return ui_->searchText->text();
}

void CustomModelViewDock::setIsRemovable(bool removable) {
    ui_->removeDockButton->setVisible(removable);
}

int CustomModelViewDock::standardButtonSize() const {
    return ui_->presetCombo->height();
}

void CustomModelViewDock::fitColumns() {
    fitTimer_.stop();
    QTreeView* view = ui_->modelTreeView;
    if (view->model() == nullptr) {
        return;
    }
    // What resizeColumnToContents() would make it, and a margin. The column
    // is resized only when that differs: a resize repaints every column
    // right of it, and a fit after a change of the feed mostly finds the
    // width it had.
    // No wider than the other columns' fit makes them: the farm's names are
    // of any length, and a worker named with a megabyte made the first
    // column tens of thousands of pixels wide, the list's other columns
    // scrolled out of sight. A longer name is cut, whole in its tool tip.
    const QHeaderView* header = view->header();
    const int contents = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(0);
    const int title = header->isHidden() ? 0 : header->sectionSizeHint(0);
    const int wanted = std::max(std::min(contents + 10, maxWidenedColumnWidth), title + 10);
    if (view->columnWidth(0) != wanted) {
        view->setColumnWidth(0, wanted);
    } else if (UnsizedColumns* shared = UnsizedColumns::of(view)) {
        // What a resize of the first column would have set going: the
        // other columns share what is left of the list's width now.
        shared->apply();
    }
}

void CustomModelViewDock::fitColumnsSoon() {
    if (!fitTimer_.isActive()) {
        fitTimer_.start();
    }
}

void CustomModelViewDock::widenColumnsAtFirstLoad() {
    widenColumnsPending_ = true;
    widenColumnsIfPending();
}

void CustomModelViewDock::widenColumnsIfPending() {
    QTreeView* view = ui_->modelTreeView;
    QAbstractItemModel* model = view->model();
    if (!widenColumnsPending_ || model == nullptr || model->rowCount() == 0) {
        return;
    }
    widenColumnsPending_ = false;
    measureUnsizedColumns();
}

void CustomModelViewDock::measureUnsizedColumns() {
    // What the contents (and the titles) need, shared out when the list is
    // narrower than that: the columns the table lets give way first.
    QVector<::util::ColumnWidth> kinds;
    for (const ::util::ListColumn& column : columns_.columns()) {
        kinds << column.width;
    }
    UnsizedColumns::fit(ui_->modelTreeView, maxWidenedColumnWidth, kinds);
}

void CustomModelViewDock::fitButtons() {
    const int side = ui_->searchText->sizeHint().height() - 2;
    ui_->advancedSearchButton->setFixedSize(side, side);
    // The levels' buttons, with their pictures, beside the presets combo.
    updateIconColor();
}

void CustomModelViewDock::fitToFont() {
    fitButtons();
    fitColumns();
    // Columns the user sized (or a saved header state gave) keep their
    // widths; those still shared are measured in the new font.
    const UnsizedColumns* shared = UnsizedColumns::of(ui_->modelTreeView);
    if (shared != nullptr && shared->sharing()) {
        measureUnsizedColumns();
    }
}

QModelIndex CustomModelViewDock::mapToSourceIfRequired(const QModelIndex& index) const {
    if (filterProxy_ && index.model() == filterProxy_.get()) {
        return filterProxy_->mapToSource(index);
    }
    return index;
}

QString CustomModelViewDock::normaliseFilterText(const QString& text) {
    const QString separator =
        config::ConfigManager::config(config::constants::configUIFilterTermSeparator)
            ->value()
            .toString();
    QString cleaned = text;
    if (!separator.isEmpty()) {
        const QRegularExpression around(
            QStringLiteral("\\s*%1\\s*").arg(QRegularExpression::escape(separator)));
        cleaned.replace(around, separator);
    }
    return cleaned;
}

void CustomModelViewDock::searchChanged(QString searchTerm) {
    // A term whose pattern cannot be read matches nothing, as the filter
    // language has it, and emptied the list without a word: the list
    // filters as written, and the term is told under the search line.
    const QString text = normaliseFilterText(searchTerm);
    QVector<model::filter::FilterEvaluator::InvalidTerm> invalid;
    model::filter::FilterEvaluator::withoutInvalidTerms(text, &invalid);
    QStringList told;
    for (const auto& term : invalid) {
        told << tr("The filter term \"%1\" matches no row: its pattern cannot be read (%2).")
                    .arg(term.term, term.reason);
    }
    leftOutHint_ = told.join(QLatin1Char('\n'));
    if (filterProxy_) {
        filterProxy_->setFilterRegExp(text);
    }
    if (engine_) {
        engine_->setFilterText(text);
    }
    updateFilterHint();
}

QString CustomModelViewDock::filterHint(const QString& text, const QStringList& titles) {
    const QString separator =
        model::filter::getFilterTerms().value(config::constants::configUIFilterTermSeparator.key);
    const QStringList terms = separator.isEmpty() ? QStringList{text} : text.split(separator);
    static const QRegularExpression comparison(QStringLiteral("[<>=!]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& term : terms) {
        // A free-text term is searched for as written; one that reads like
        // a comparison without its colon ("priority>5000") matches nothing.
        if (model::filter::getComparator(term)) {
            // "user:=hana status:==running": two column terms with a blank
            // between them are one term whose value is the rest of the text.
            const QStringList words = term.trimmed().split(blanks, Qt::SkipEmptyParts);
            int columnTerms = 0;
            for (const QString& word : words) {
                columnTerms += model::filter::getComparator(word) ? 1 : 0;
            }
            if (columnTerms > 1 && !separator.isEmpty()) {
                return tr("No row matches \"%1\": terms are separated by \"%2\", as in %3")
                    .arg(term.trimmed(), separator, words.join(separator));
            }
            if (!titles.isEmpty()) {
                const QString unknown = unknownColumnHint(term, titles);
                if (!unknown.isEmpty()) {
                    return unknown;
                }
            }
            continue;
        }
        // "user:hana": a column and a value with no comparator between them.
        static const QRegularExpression columnAndValue(
            QStringLiteral("^\\s*([A-Za-z][A-Za-z ]*):([^<>=!].*)$"));
        const QRegularExpressionMatch bare = columnAndValue.match(term);
        if (bare.hasMatch() && !bare.captured(2).trimmed().isEmpty()) {
            const QMap<QString, QString> texts = model::filter::getFilterTerms();
            QStringList operators;
            for (const config::Setting* s :
                 {&config::constants::configUIFilterColumnEqualTo,
                  &config::constants::configUIFilterColumnExactEqualTo,
                  &config::constants::configUIFilterColumnGreaterThan,
                  &config::constants::configUIFilterColumnGreaterOrEqualTo,
                  &config::constants::configUIFilterColumnLessThan,
                  &config::constants::configUIFilterColumnLessOrEqualTo}) {
                operators << texts.value(s->key);
            }
            const QString suggestion =
                bare.captured(1) + texts.value(config::constants::configUIFilterColumnEqualTo.key) +
                bare.captured(2);
            return tr("No row contains the text \"%1\". Column comparator in filter must be one "
                      "of (%2). For example: %3")
                .arg(term.trimmed(), operators.join(QStringLiteral(", ")), suggestion.trimmed());
        }
        const int at = term.indexOf(comparison);
        if (at <= 0) {
            continue;
        }
        QString suggestion = term;
        suggestion.insert(at, QLatin1Char(':'));
        if (!model::filter::getComparator(suggestion)) {
            continue;
        }
        return tr("No row contains the text \"%1\". To compare a column, put a colon "
                  "between the column and the comparison: %2")
            .arg(term.trimmed(), suggestion.trimmed());
    }
    return QString();
}

QString CustomModelViewDock::unknownColumnHint(const QString& term, const QStringList& titles) {
    // The filter names a column by its title in lower case, as the
    // evaluator's column names hold it; a name it does not know tests the
    // first column instead.
    QMap<QString, int> names;
    QStringList written;
    for (int column = 0; column < titles.size(); ++column) {
        const QString name = titles.at(column).toLower();
        if (!name.isEmpty() && !names.contains(name)) {
            names.insert(name, column);
            written.append(name);
        }
    }
    const QStringList unknown = model::filter::FilterEvaluator::unknownColumns(term, names);
    if (unknown.isEmpty()) {
        return QString();
    }
    const QString name = unknown.first();
    if (names.contains(name.toLower())) {
        QString suggestion = term.trimmed();
        suggestion.replace(suggestion.indexOf(name), name.size(), name.toLower());
        return tr("No row matches \"%1\": columns are named in lower case, as in %2")
            .arg(term.trimmed(), suggestion);
    }
    return tr("No row matches \"%1\": the list has no column \"%2\". Its columns are: %3")
        .arg(term.trimmed(), name.trimmed(), written.join(QStringLiteral(", ")));
}

void CustomModelViewDock::updateFilterHint() {
    QString hint = leftOutHint_;
    // Only when the text left no rows: a free-text term that matches
    // something is what the user meant.
    const bool noneLeft = usesListEngine() ? engine_->rowCount() == 0 && engine_->heldCount() > 0
                                           : filterProxy_ && filterProxy_->rowCount() == 0 &&
                                                 itemModel_ && itemModel_->rowCount() > 0;
    if (hint.isEmpty() && noneLeft) {
        // Read as the filter reads it: without blanks around the separators.
        hint = filterHint(normaliseFilterText(ui_->searchText->text()), columns());
    }
    ui_->filterHint->setText(hint);
    ui_->filterHint->setVisible(!hint.isEmpty());
    // The search line itself is framed in red while a part of it is left
    // out (set only on a change: a new style sheet polishes the line again).
    const QString frame = leftOutHint_.isEmpty()
                              ? QString()
                              : QStringLiteral("QLineEdit { border: 1px solid #d03030; }");
    if (ui_->searchText->styleSheet() != frame) {
        ui_->searchText->setStyleSheet(frame);
    }
}

QString CustomModelViewDock::filterHintText() const {
    return ui_->filterHint->isVisibleTo(const_cast<CustomModelViewDock*>(this))
               ? ui_->filterHint->text()
               : QString();
}

void CustomModelViewDock::toggleAdvancedSearch() {
    if (!advancedFilter_) {
        return;
    }
    if (advancedFilter_->isVisible()) {
        advancedFilter_->hide();
        return;
    }
    advancedFilter_->move(QCursor::pos() - QPoint(50, 20));
    advancedFilter_->open();
}

// ---- selection ----

void CustomModelViewDock::itemSelected(const QModelIndex& current,
                                       const QModelIndex& /*previous*/) {
    if (applyingRows_ || focusSetsCurrent_ || !current.isValid() || !groupingModel_) {
        return;
    }
    if (std::shared_ptr<type::VornItem> item = itemOfIndex(current)) {
        if (!item->isLevel()) {
            currentId_ = item->data(0);
            currentShown_ = true;
        }
        selectionCallback_({item});
    }
    runColumnFunctions(current);
}

void CustomModelViewDock::noteCurrentShown() {
    if (!currentId_.isValid() || !groupingModel_) {
        return;
    }
    const bool shown = shownIndexOfId(currentId_).isValid();
    if (shown != currentShown_) {
        currentShown_ = shown;
        emit currentRowShownChanged(currentId_, shown);
    }
}

void CustomModelViewDock::dropCurrentIfHidden(const std::shared_ptr<type::VornItem>& before) {
    QItemSelectionModel* selection = ui_->modelTreeView->selectionModel();
    if (!before || selection == nullptr || currentItem() == before) {
        return;
    }
    if (!shownIndexOf(*before).isValid() && selection->currentIndex().isValid()) {
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

void CustomModelViewDock::runColumnFunctions(const QModelIndex& shown) {
    if (!shown.isValid() || !groupingModel_ || columnFunctions_.isEmpty()) {
        return;
    }
    // The row as the store (or the chain) holds it.
    type::VornItemData row;
    QVariant id;
    QModelIndex mapped;
    if (usesListEngine() && shown.model() == engine_.get()) {
        const QModelIndex first = shown.sibling(shown.row(), 0);
        const type::VornItemData* held = engine_->rowOf(first);
        if (held == nullptr) {
            return;
        }
        row = *held;
        id = engine_->idOf(first);
    } else {
        mapped = mapToSourceIfRequired(shown);
        const std::shared_ptr<type::VornItem> item =
            mapped.isValid() && mapped.internalPointer() != nullptr
                ? groupingModel_->getItem(mapped.sibling(mapped.row(), 0))
                : nullptr;
        if (!item || item->isLevel()) {
            return;
        }
        id = item->data(0);
        for (int c = 0; c < item->columnCount(); ++c) {
            row.values.insert(c, item->data(c));
        }
        row.element = item->element();
        if (store_) {
            if (const type::VornItemData* held = store_->row(id)) {
                row.kind = held->kind;
            }
        }
    }
    type::VornItemData changed;
    changed.kind = row.kind;
    for (auto it = columnFunctions_.cbegin(); it != columnFunctions_.cend(); ++it) {
        if (!it.value()) {
            continue;
        }
        const QVariant value = it.value()(row);
        if (!value.isValid() || row.values.value(it.key()) == value) {
            continue;
        }
        if (store_) {
            changed.values.insert(it.key(), value);
        } else {
            groupingModel_->setData(mapped.sibling(mapped.row(), it.key()), value, Qt::EditRole);
        }
    }
    // Through the store: every list of it shows the new value. Into a row
    // the store still holds once what waited went in: a removal of the job
    // that waited in the feed's pacer goes in first, and as an update the
    // value brought the job back, a row with only these cells and no record.
    if (store_ && !changed.values.isEmpty()) {
        store_->applyUpdatesToHeld({{id, changed}});
    }
}

QVariant CustomModelViewDock::idOfShownRow(const QModelIndex& shown) const {
    if (!shown.isValid()) {
        return QVariant();
    }
    const QModelIndex first = shown.sibling(shown.row(), 0);
    if (usesListEngine() && shown.model() == engine_.get()) {
        return engine_->idOf(first);
    }
    if (!groupingModel_) {
        return QVariant();
    }
    const QModelIndex mapped = mapToSourceIfRequired(first);
    const std::shared_ptr<type::VornItem> item =
        mapped.isValid() && mapped.internalPointer() != nullptr ? groupingModel_->getItem(mapped)
                                                                : nullptr;
    return item && !item->isLevel() ? item->data(0) : QVariant();
}

void CustomModelViewDock::noteSelectionOrder(const QItemSelection& selected,
                                             const QItemSelection& deselected) {
    // Rows let go that hold no rank of their own (every row after a
    // select-all) have nothing to take out.
    for (const QItemSelectionRange& range :
         selectionRanks_.isEmpty() ? QItemSelection() : deselected) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QVariant id = idOfShownRow(range.model()->index(row, 0, range.parent()));
            if (id.isValid()) {
                selectionRanks_.remove(model::RowId(id));
            }
        }
    }
    QItemSelectionModel* selection = ui_->modelTreeView->selectionModel();
    if (selection == nullptr || !selection->hasSelection()) {
        selectionRanks_.clear();
        togetherRank_ = std::numeric_limits<quint64>::max();
        return;
    }
    if (selectingAll_) {
        return;
    }
    // Rows can leave the selection untold (a layout change that drops them):
    // past twice the selection the ranks keep only the selected rows.
    if (selectionRanks_.size() > 1024) {
        const QModelIndexList rows = selection->selectedRows(0);
        if (selectionRanks_.size() > 2 * rows.size()) {
            QHash<model::RowId, quint64> kept;
            for (const QModelIndex& index : rows) {
                const QVariant id = idOfShownRow(index);
                const auto found = id.isValid() ? selectionRanks_.constFind(model::RowId(id))
                                                : selectionRanks_.constEnd();
                if (found != selectionRanks_.constEnd()) {
                    kept.insert(found.key(), found.value());
                }
            }
            selectionRanks_.swap(kept);
        }
    }
    // The rows one change chose (a Shift+click's range, a select-all) share
    // its rank: among themselves they go as the list shows them at the
    // time they are asked for, the anchor of a range before them.
    const quint64 step = nextSelectionRank_;
    for (const QItemSelectionRange& range : selected) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QVariant id = idOfShownRow(range.model()->index(row, 0, range.parent()));
            if (id.isValid()) {
                const model::RowId key(id);
                if (!selectionRanks_.contains(key)) {
                    selectionRanks_.insert(key, step);
                    nextSelectionRank_ = step + 1;
                }
            }
        }
    }
}

void CustomModelViewDock::rankSelectionTogether() {
    // No row keeps a rank of its own: each selected row takes the one rank
    // of the rows chosen together, and a row chosen after them a greater.
    selectionRanks_.clear();
    QItemSelectionModel* selection = ui_->modelTreeView->selectionModel();
    togetherRank_ = selection != nullptr && selection->hasSelection()
                        ? nextSelectionRank_++
                        : std::numeric_limits<quint64>::max();
}

namespace {

// Where a shown row stands in the list: its row below each parent, from
// the top.
QVector<int> placeOf(const QModelIndex& index) {
    QVector<int> place;
    for (QModelIndex at = index; at.isValid(); at = at.parent()) {
        place.prepend(at.row());
    }
    return place;
}

}  // namespace

std::vector<QModelIndex> CustomModelViewDock::selectedInOrder(std::size_t most) const {
    std::vector<QModelIndex> out;
    QItemSelectionModel* selection = ui_->modelTreeView->selectionModel();
    if (selection == nullptr || !groupingModel_) {
        return out;
    }
    // In the order the user chose the rows, those chosen together as the
    // list shows them; a row chosen unseen (none should be) after them.
    // Where a row stands is its parent's place (worked out once for each
    // parent) and its row below it: a place made for each of 100,000
    // selected rows, and an item for each, held a right click on them.
    struct Chosen {
        quint64 rank;
        int parent;  // in `places`
        int row;
        QModelIndex index;
    };
    std::vector<QVector<int>> places;
    QHash<QModelIndex, int> parents;
    std::vector<Chosen> chosen;
    QModelIndex lastParent;
    int lastSlot = -1;
    // Rows that hold no rank of their own (every row after a select-all)
    // need not be looked up; a level row still goes last.
    const bool ranked = !selectionRanks_.isEmpty() || !usesListEngine();
    selectedRowsDo(selection, [&](const QModelIndex& index) {
        quint64 rank = std::numeric_limits<quint64>::max();
        if (ranked) {
            const QVariant id = idOfShownRow(index);
            if (id.isValid()) {
                rank = selectionRanks_.value(model::RowId(id), togetherRank_);
            }
        } else if (index.model() == engine_.get() && !engine_->isLevel(index)) {
            rank = togetherRank_;
        }
        const QModelIndex parent = index.parent();
        if (lastSlot < 0 || parent != lastParent) {
            auto found = parents.constFind(parent);
            if (found == parents.constEnd()) {
                found = parents.insert(parent, static_cast<int>(places.size()));
                places.push_back(placeOf(parent));
            }
            lastParent = parent;
            lastSlot = found.value();
        }
        chosen.push_back({rank, lastSlot, index.row(), index});
    });
    // The parent's place and then the row, as one place would compare.
    auto placeLess = [&places](const Chosen& a, const Chosen& b) {
        if (a.parent == b.parent) {
            return a.row < b.row;
        }
        const QVector<int>& left = places[static_cast<std::size_t>(a.parent)];
        const QVector<int>& right = places[static_cast<std::size_t>(b.parent)];
        const int shorter = std::min(left.size(), right.size());
        for (int k = 0; k <= shorter; ++k) {
            const int l = k < left.size() ? left[k] : a.row;
            const int r = k < right.size() ? right[k] : b.row;
            if (l != r) {
                return l < r;
            }
            if (k == left.size() || k == right.size()) {
                return left.size() < right.size();
            }
        }
        return false;
    };
    const auto before = [&placeLess](const Chosen& a, const Chosen& b) {
        return a.rank != b.rank ? a.rank < b.rank : placeLess(a, b);
    };
    // The first row of 100,000 selected ones (the job the panes are to
    // show) is found in one pass: ordering them all took longer than the
    // rest of the work together.
    if (most < chosen.size()) {
        std::partial_sort(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(most),
                          chosen.end(), before);
        chosen.resize(most);
    } else {
        std::sort(chosen.begin(), chosen.end(), before);
    }
    out.reserve(chosen.size());
    for (const Chosen& entry : chosen) {
        out.push_back(entry.index);
    }
    return out;
}

void CustomModelViewDock::selectedRowsDo(const QItemSelectionModel* selection,
                                         const std::function<void(const QModelIndex&)>& each) {
    // Whole rows chosen (as the lists choose them) are the rows of the
    // ranges, which a selection keeps apart: read straight from them.
    // The selection model's own list of selected rows asks of each row
    // whether every range holds it, and keeps a set of the rows seen.
    const QAbstractItemModel* model = selection->model();
    const QItemSelection ranges = selection->selection();
    std::vector<const QItemSelectionRange*> sorted;
    sorted.reserve(static_cast<std::size_t>(ranges.size()));
    bool whole = model != nullptr;
    for (const QItemSelectionRange& range : ranges) {
        whole =
            whole && range.left() == 0 && range.right() == model->columnCount(range.parent()) - 1;
        sorted.push_back(&range);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return a->parent() != b->parent() ? a->parent() < b->parent() : a->top() < b->top();
    });
    for (std::size_t i = 1; whole && i < sorted.size(); ++i) {
        whole = sorted[i - 1]->parent() != sorted[i]->parent() ||
                sorted[i - 1]->bottom() < sorted[i]->top();
    }
    if (!whole) {
        for (const QModelIndex& index : selection->selectedRows(0)) {
            each(index);
        }
        return;
    }
    for (const QItemSelectionRange& range : ranges) {
        const QModelIndex parent = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row) {
            each(model->index(row, 0, parent));
        }
    }
}

QVector<std::shared_ptr<type::VornItem>> CustomModelViewDock::selectedItems() const {
    QVector<std::shared_ptr<type::VornItem>> out;
    const std::vector<QModelIndex> rows = selectedInOrder();
    if (!usesListEngine()) {
        out.reserve(static_cast<int>(rows.size()));
        for (const QModelIndex& index : rows) {
            if (std::shared_ptr<type::VornItem> item = itemOfIndex(index)) {
                out.append(item);
            }
        }
        return out;
    }
    // Each item is made from its store row, whose values lie apart in
    // memory: the rows are found here, and their items made in parts at
    // once (the store does not change meanwhile). Made one after another,
    // the items of 100,000 selected jobs took a fifth of a second.
    std::vector<const type::VornItemData*> found(rows.size(), nullptr);
    std::vector<char> level(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QModelIndex& index = rows[i];
        if (index.model() != engine_.get()) {
            continue;
        }
        const QModelIndex first = index.sibling(index.row(), 0);
        if (engine_->isLevel(first)) {
            level[i] = 1;
        } else {
            found[i] = engine_->rowOf(first);
        }
    }
    std::vector<std::shared_ptr<type::VornItem>> made(rows.size());
    model::engine::inParts(rows.size(), rows.size(), [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i + 4 < to && found[i + 4] != nullptr) {
                __builtin_prefetch(found[i + 4]);
            }
            if (found[i] != nullptr) {
                made[i] = makeItem(*found[i]);
            }
        }
    });
    out.reserve(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (level[i] != 0) {
            made[i] = itemOfIndex(rows[i]);
        }
        if (made[i]) {
            out.append(std::move(made[i]));
        }
    }
    return out;
}

QVector<std::shared_ptr<type::VornElement>> CustomModelViewDock::selectedRecords() const {
    QVector<std::shared_ptr<type::VornElement>> out;
    const std::vector<QModelIndex> rows = selectedInOrder();
    out.reserve(static_cast<int>(rows.size()));
    for (const QModelIndex& index : rows) {
        std::shared_ptr<type::VornElement> element;
        if (usesListEngine() && index.model() == engine_.get()) {
            // The store's record itself: no item made for it.
            const QModelIndex first = index.sibling(index.row(), 0);
            const type::VornItemData* row =
                engine_->isLevel(first) ? nullptr : engine_->rowOf(first);
            element = row != nullptr ? row->element : nullptr;
        } else if (const std::shared_ptr<type::VornItem> item = itemOfIndex(index)) {
            element = item->element();
        }
        if (element) {
            out.append(std::move(element));
        }
    }
    return out;
}

std::shared_ptr<type::VornElement> CustomModelViewDock::firstSelectedRecord() const {
    const std::vector<QModelIndex> rows = selectedInOrder(1);
    if (rows.empty()) {
        return nullptr;
    }
    const QModelIndex& index = rows.front();
    if (usesListEngine() && index.model() == engine_.get()) {
        const QModelIndex first = index.sibling(index.row(), 0);
        const type::VornItemData* row = engine_->isLevel(first) ? nullptr : engine_->rowOf(first);
        return row != nullptr ? row->element : nullptr;
    }
    // A level row's node holds no record.
    const std::shared_ptr<type::VornItem> item = itemOfIndex(index);
    return item ? item->element() : nullptr;
}

QVector<QVariant> CustomModelViewDock::selectedIds() const {
    QVector<QVariant> ids;
    const std::vector<QModelIndex> rows = selectedInOrder();
    ids.reserve(static_cast<int>(rows.size()));
    for (const QModelIndex& index : rows) {
        const QVariant id = idOfShownRow(index);
        if (id.isValid()) {
            ids.append(id);
        }
    }
    return ids;
}

void CustomModelViewDock::setSelection(const QVector<std::shared_ptr<type::VornItem>>& items) {
    QItemSelectionModel* selection = ui_->modelTreeView->selectionModel();
    if (selection == nullptr) {
        return;
    }
    selection->clearSelection();
    bool first = true;
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        const QItemSelectionModel::SelectionFlags flags =
            first ? QItemSelectionModel::Select | QItemSelectionModel::Current
                  : QItemSelectionModel::Select;
        const int before = selection->selectedRows(0).size();
        selectByColumn(0, item->data(0), flags);
        // The first item actually found becomes current.
        if (selection->selectedRows(0).size() > before) {
            first = false;
        }
    }
}

void CustomModelViewDock::selectByColumn(int /*column*/, const QVariant& value,
                                         QItemSelectionModel::SelectionFlags flags) {
    if (!filterProxy_) {
        return;
    }
    QTreeView* view = ui_->modelTreeView;
    QAbstractItemModel* model = view->model();
    if (model == nullptr || model->rowCount() == 0) {
        return;
    }
    QModelIndex index;
    if (usesListEngine()) {
        index = engine_->indexOfId(value);
    } else {
        const QModelIndexList found =
            model->match(model->index(0, 0), Qt::DisplayRole, value, 1,
                         Qt::MatchRecursive | Qt::MatchWrap | Qt::MatchExactly);
        index = found.isEmpty() ? QModelIndex() : found.first();
    }
    if (!index.isValid()) {
        return;
    }
    for (QModelIndex group = index.parent(); group.isValid(); group = group.parent()) {
        if (!view->isExpanded(group)) {
            view->expand(group);
        }
    }
    view->selectionModel()->select(index, flags | QItemSelectionModel::Rows);
    if (flags.testFlag(QItemSelectionModel::Current)) {
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void CustomModelViewDock::setSelectionCallback(SelectionCallback callback) {
    selectionCallback_ =
        callback ? std::move(callback)
                 : SelectionCallback([](const QVector<std::shared_ptr<type::VornItem>>&) {});
}

void CustomModelViewDock::setColumnFunctions(const QMap<int, ColumnFunction>& functions) {
    columnFunctions_ = functions;
}

void CustomModelViewDock::link(CustomModelViewDock* other) {
    if (other == nullptr || other == this) {
        return;
    }
    other->setBackgroundFetch(backgroundFetch_);
    other->setStore(store_);
    other->init(name_, type_, columns_, fetch_, background_);
    other->setLevelState(levelState_);
    other->setStatuses(statusColumn_, statuses_);
}

void CustomModelViewDock::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    fitButtons();
}

bool CustomModelViewDock::event(QEvent* event) {
    if (event->type() == QEvent::DeferredDelete && rebuildsRunning_ > 0) {
        deleteAfterRebuild_ = true;
        return true;
    }
    return QDockWidget::event(event);
}

}  // namespace widget
}  // namespace ui
