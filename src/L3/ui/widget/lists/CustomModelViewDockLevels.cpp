// The list dock's grouping levels, presets, status buttons and icon colours.
#include <QComboBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSpacerItem>
#include <QTreeView>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "logging/LogManager.h"
#include "logging/OncePerRun.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/JobModelTools.h"
#include "model/ListEngine.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "model/WorkerModelTools.h"
#include "ui/PlainText.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/dialog/ConfigureCustomTreeLevelsDialog.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/DockIcons.h"
#include "ui/widget/lists/LightToolButton.h"
#include "ui/widget/lists/ListDockPreferences.h"
#include "ui/widget/lists/RemovableComboBox.h"
#include "ui/widget/lists/StatusButtons.h"
#include "ui_CustomModelViewDock.h"

namespace ui {
namespace widget {

namespace {

// The function-local static is built on first use and returned by reference, so
// setBuiltInLevelSource writes through it and buildLevelFunctions reads the same object. It starts
// empty, which makes buildLevelFunctions choose its table by list type instead.
CustomModelViewDock::LevelTableSource& builtInSource() {
    static CustomModelViewDock::LevelTableSource source;
    return source;
}

// The program's tree-level dialog unless one is installed.
CustomModelViewDock::LevelDialog& levelDialog() {
    static CustomModelViewDock::LevelDialog dialog = &ui::dialog::runTreeLevelDialog;
    return dialog;
}

// One shared pair for names that have no function: a key made from the no-op key text, with the
// default order. Thanks to it getLevelFunction has something to return even for an unknown or
// empty name.
const model::LevelFunctions& fallbackLevelFunctions() {
    static const model::LevelFunctions fallback{model::GetLevelKeyFunction(model::noOp()),
                                                model::defaultLevelOrderFunction()};
    return fallback;
}

}  // namespace

// Takes effect at the next buildLevelFunctions call: a dock that has already filled its table
// keeps it until then. Passing an empty source brings back the tables chosen by list type.
void CustomModelViewDock::setBuiltInLevelSource(LevelTableSource source) {
    builtInSource() = std::move(source);
}

// Replaces the dialog for the whole process, not for one dock. An empty function switches the
// dialog off, since configureLevels returns at once when it finds nothing to call.
void CustomModelViewDock::setLevelDialog(LevelDialog dialog) {
    levelDialog() = std::move(dialog);
}

// Refills levelFunctions_ and the parallel levelNames_ from scratch. The built-in table comes
// first and the user's stored functions are appended after it, so the position of a name is the
// same in both lists. An installed source wins over the list type; without one, a type that is
// neither jobs nor workers starts with no built-in levels.
void CustomModelViewDock::buildLevelFunctions() {
    if (builtInSource()) {
        levelFunctions_ = builtInSource()(type_);
    } else if (type_ == config::constants::modelListJob) {
        levelFunctions_ = model::tool::buildJobLevelFunctions();  // shared, not copied
    } else if (type_ == config::constants::modelListWorker) {
        levelFunctions_ = model::tool::buildWorkerLevelFunctions();
    } else {
        levelFunctions_.clear();
    }
    // The stored functions are read at this moment, so a change to them must be written to the
    // store before this method is called. Only the key's Python text comes from the store; the
    // order is the default one.
    const QList<TreeModelLevelFunction> own =
        ListDockPreferences::current().levelFunctions(userName_, type_);
    for (const TreeModelLevelFunction& f : own) {
        levelFunctions_.append({f.name, model::LevelFunctions{model::GetLevelKeyFunction(f.python),
                                                              model::defaultLevelOrderFunction()}});
    }
    // The names are what the combo boxes offer and what checkedLevels accepts, so they must be
    // renewed together with the functions.
    levelNames_.clear();
    for (const auto& entry : levelFunctions_) {
        levelNames_ << entry.first;
    }
}

// A linear search in which the first match wins. As the user's functions stand after the built-in
// ones, a stored function that shares a built-in name is not reached through this look-up.
model::LevelFunctions CustomModelViewDock::getLevelFunction(const QString& name) const {
    for (const auto& entry : levelFunctions_) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    return fallbackLevelFunctions();
}

// ---- level combo boxes ----

void CustomModelViewDock::addLevelCombo(const QString& text) {
    auto* combo = new RemovableComboBox(this);
    ui_->levelChoiceLayout->addWidget(combo);
    combo->addItems(levelNames_);
    if (!text.isEmpty()) {
        combo->blockComboSignals(true);
        combo->setCurrentText(text);
        combo->blockComboSignals(false);
    }
    connect(combo, &RemovableComboBox::currentTextChanged, this,
            [this](const QString&) { fullRebuildLevels(); });
    // The box must leave the layout before the rebuild, because updateLevelState reads the levels
    // back from the boxes it finds there.
    connect(combo, &RemovableComboBox::removeButtonClicked, this, [this, combo] {
        removeLevelCombo(combo);
        fullRebuildLevels();
    });
    updateLevelState();
}

// Takes one box out of the layout and schedules its deletion. levelState_ still names its level
// afterwards, until updateLevelState runs again.
void CustomModelViewDock::removeLevelCombo(RemovableComboBox* combo) {
    if (combo == nullptr) {
        return;
    }
    ui_->levelChoiceLayout->removeWidget(combo);
    // From here on the box can no longer start a rebuild of the dock, although the object lives on
    // until its deferred deletion.
    combo->disconnect(this);
    disconnect(combo, nullptr, this, nullptr);
    combo->hide();
    // The removal runs from the box's own signal: delete it once that is done.
    combo->deleteLater();
    combo->setParent(nullptr);
}

void CustomModelViewDock::clearLevels() {
    // The boxes are collected first and removed afterwards. Removing them during the walk would
    // shift the layout under its index: with two boxes, taking out item 0 moves the second to 0
    // while the walk goes on to 1 and misses it.
    QVector<RemovableComboBox*> boxes;
    processLevelWidgets([&boxes](RemovableComboBox* box) { boxes << box; });
    for (RemovableComboBox* box : boxes) {
        removeLevelCombo(box);
    }
}

// Replaces the level boxes with one for each name, in the given order, and regroups once at the
// end. For the levels A and B, levelState_ passes through [A] to [A, B] while the boxes are added.
// An empty list leaves no box and an ungrouped state. The names are not checked here;
// setLevelState does that first.
void CustomModelViewDock::createLevels(const QStringList& levels) {
    // Each new box rewrites the dock's level state, which is what callers
    // such as the reset hand in: work from a copy of the list asked for.
    const QStringList wanted = levels;
    clearLevels();
    for (const QString& level : wanted) {
        addLevelCombo(level);
    }
    fullRebuildLevels();
}

// Visits the level boxes in layout order, which is the order of the grouping levels. The layout is
// the record of which boxes exist, so the callback must not add or remove any during the walk.
// Items that hold no such box, spacers included, are skipped by the cast.
void CustomModelViewDock::processLevelWidgets(
    const std::function<void(RemovableComboBox*)>& fn) const {
    QLayout* layout = ui_->levelChoiceLayout;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* box = qobject_cast<RemovableComboBox*>(layout->itemAt(i)->widget())) {
            fn(box);
        }
    }
}

// The checked way to set the grouping. A refused state leaves the present levels untouched, while
// an empty list is valid and clears them. Painting is held back so that the steps between old and
// new boxes are not shown.
void CustomModelViewDock::setLevelState(const QStringList& levels) {
    const std::optional<QStringList> checked =
        checkedLevels(levels, QStringLiteral("The grouping levels of %1").arg(name_));
    if (!checked) {
        return;
    }
    setUpdatesEnabled(false);
    createLevels(*checked);
    setUpdatesEnabled(true);
}

// Returns the known names in their original order, or no value when the list is refused as a
// whole. With three functions, a state of four names is refused even if it repeats known ones,
// whereas a state of three with one unknown name comes back as two. An empty result therefore
// differs from a refusal, and callers must test for both where it matters.
std::optional<QStringList> CustomModelViewDock::checkedLevels(const QStringList& levels,
                                                              const QString& what,
                                                              bool tellOnce) const {
    // Every list of a type and every reset reads the same stored rows
    // again: a stored row's fault is told once in the run.
    const auto tell = [tellOnce](const QString& text) {
        if (!tellOnce || logging::firstTimeInRun(text)) {
            VN_LOG_WARNING(text);
        }
    };
    // Counted before the names are looked at: the look-up of each name of a
    // huge state costs nothing worth saving, but the refusal must not
    // depend on how many of its names happen to be known.
    if (levels.size() > levelNames_.size()) {
        tell(QStringLiteral("%1 name %2 levels, more than the %3 this list can group by; they "
                            "are left out")
                 .arg(what)
                 .arg(levels.size())
                 .arg(levelNames_.size()));
        return std::nullopt;
    }
    QStringList known;
    QStringList unknown;
    for (const QString& level : levels) {
        (levelNames_.contains(level) ? known : unknown) << level;
    }
    if (!unknown.isEmpty()) {
        tell(QStringLiteral("%1 name levels this list has no function for (%2); they are dropped")
                 .arg(what, unknown.join(QStringLiteral(", "))));
    }
    return known;
}

// Presets whose state is refused, or has no known level left, are left out; the others carry only
// their known levels. The stored rows are not changed by this, so such a preset can return once
// its functions exist again.
QList<TreeModelPreset> CustomModelViewDock::readPresets() const {
    QList<TreeModelPreset> kept;
    for (const TreeModelPreset& preset : ListDockPreferences::current().presets(userName_, type_)) {
        const std::optional<QStringList> levels =
            checkedLevels(preset.state, QStringLiteral("The preset '%1'").arg(preset.name), true);
        if (levels && !levels->isEmpty()) {
            kept << TreeModelPreset(preset.name, preset.type, *levels);
        }
    }
    return kept;
}

// ---- applying the levels ----

void CustomModelViewDock::updateLevelState() {
    QStringList state;
    processLevelWidgets([&state](RemovableComboBox* box) { state << box->currentText(); });
    levelState_ = state;
    ui_->clearLevelsButton->setVisible(!state.isEmpty());
    ui_->addPresetButton->setEnabled(!state.isEmpty());

    QTreeView* view = ui_->modelTreeView;
    view->setSortingEnabled(true);
    QAbstractItemModel* wanted = wantedModel();
    // Setting a model gives the view a new selection model and so loses the selection, hence it is
    // set only when it differs.
    if (wanted != nullptr && view->model() != wanted) {
        view->setModel(wanted);
    }
    // This method runs for each added box and again for a rebuild. Without dropping the old
    // connections first, one click would call the handlers as many times as they had been
    // connected.
    disconnect(currentRowConnection_);
    disconnect(selectionConnection_);
    if (QItemSelectionModel* selection = view->selectionModel()) {
        currentRowConnection_ = connect(selection, &QItemSelectionModel::currentRowChanged, this,
                                        &CustomModelViewDock::itemSelected);
        // A selection made without a current row (the first of a new
        // selection model) also reaches the callback. With a current row the
        // panes follow that row alone: a Shift+click makes the clicked row
        // current and then selects the range, whose first new row (the one
        // below the anchor) is nobody's choice.
        selectionConnection_ = connect(
            selection, &QItemSelectionModel::selectionChanged, this,
            [this, selection](const QItemSelection& selected, const QItemSelection& deselected) {
                // The order is noted for any change of the selection, before the test that decides
                // whether the callback is called.
                noteSelectionOrder(selected, deselected);
                if (!selection->currentIndex().isValid() && !selected.isEmpty()) {
                    itemSelected(selected.first().topLeft(), QModelIndex());
                }
            });
    }
}

// Turns levelState_ into grouping levels: the first name becomes the first level added, and the
// engine is handed the same functions in the same order. updateLevelState must have run before if
// the boxes have changed. Without a grouping model nothing happens.
void CustomModelViewDock::rebuildLevels() {
    if (!groupingModel_) {
        return;
    }
    // The busy cursor turns the event loop, and a click on the view's close
    // button waiting there removed the dock and destroyed it (its deferred
    // deletion runs in that turn): the rebuild went on in freed memory. The
    // deletion waits until the outermost rebuild has ended (see event()).
    ++rebuildsRunning_;
    // Rebuilds can nest through the event loop, so they are counted: with two running, the inner
    // one brings the count to 1 and does nothing more, and the outer one reaches 0 and asks for
    // the postponed deletion. The guard is declared before the busy cursor and is therefore
    // destroyed after it, so the rebuild still counts as running while the cursor is taken down.
    const auto settle = qScopeGuard([this] {
        if (--rebuildsRunning_ == 0 && deleteAfterRebuild_) {
            deleteLater();
        }
    });
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    // The old levels must go before new ones are added, and the tree is built once after the last
    // of them.
    groupingModel_->resetLevels();
    QList<model::LevelFunctions> levels;
    for (const QString& name : levelState_) {
        const model::LevelFunctions f = getLevelFunction(name);
        groupingModel_->addLevel(f.key, f.order);
        levels.append(f);
    }
    groupingModel_->build();
    if (engine_) {
        engine_->setLevels(levels);
    }
}

// The order matters: the state is read from the boxes first, the tree is regrouped from that
// state, and the columns are fitted to the result.
void CustomModelViewDock::fullRebuildLevels() {
    updateLevelState();
    rebuildLevels();
    fitColumns();
}

// ---- presets ----

void CustomModelViewDock::updatePresets() {
    presets_ = readPresets();
    QComboBox* combo = ui_->presetCombo;
    combo->blockSignals(true);
    combo->clear();
    for (const TreeModelPreset& preset : presets_) {
        combo->addItem(preset.name, preset.state);
    }
    combo->blockSignals(false);
}

// An index of -1, which a combo reports when it has no current item, is ignored and leaves the
// levels as they are.
void CustomModelViewDock::presetChanged(int index) {
    QComboBox* combo = ui_->presetCombo;
    if (index >= 0 && index < combo->count()) {
        setLevelState(combo->itemData(index, Qt::UserRole).toStringList());
    }
}

void CustomModelViewDock::addPresetForCurrentStructure() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("Preset name"), tr("Name"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok || name.isEmpty()) {
        return;
    }
    const ListDockPreferences& store = ListDockPreferences::current();
    // The match ignores case: if "Nightly" is stored and "nightly" is typed, the entry is found,
    // the question is asked, and on Yes the old spelling is removed and the new one added.
    const int found = ui_->presetCombo->findData(name, Qt::DisplayRole, Qt::MatchFixedString);
    bool updateAsked = false;
    if (found < 0) {
        store.addPreset(userName_, TreeModelPreset(name, type_, levelState_));
    } else {
        const auto answer =
            ui::showPlainMessage(this, QMessageBox::Warning, tr("Preset already exists"),
                                 tr("Preset '%1' already exists, would you like to update it with "
                                    "the current structure?")
                                     .arg(name),
                                 QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            updateAsked = true;
            // The stored name may differ in case: replace that one.
            store.removePreset(userName_, type_, ui_->presetCombo->itemText(found));
            store.addPreset(userName_, TreeModelPreset(name, type_, levelState_));
        }
    }
    // Filled again from the store rather than patched, so the combo and presets_ show what was
    // really kept. The check further down relies on this.
    updatePresets();
    QComboBox* combo = ui_->presetCombo;
    combo->blockSignals(true);
    const int at = combo->findData(name, Qt::DisplayRole, Qt::MatchFixedString);
    // The preset already describes the present levels, so it is selected with signals blocked and
    // does not build the levels again.
    if (at >= 0) {
        combo->setCurrentIndex(at);
    }
    combo->blockSignals(false);
    // What the store kept is read back: a save it refused is told, never
    // passed over.
    bool kept = false;
    for (const TreeModelPreset& p : presets_) {
        kept = kept || (p.name.compare(name, Qt::CaseInsensitive) == 0 && p.state == levelState_);
    }
    // Both name and state have to match to count as kept. After Cancel the stored state may well
    // differ, but no save was attempted, so updateAsked keeps the message away.
    if (!kept && (found < 0 || updateAsked)) {
        const QString reason = store.lastError ? store.lastError() : QString();
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Preset not saved"), QString(),
                                    QMessageBox::Ok, this);
        ui::setPlainTexts(*box, tr("The preset '%1' could not be saved.").arg(name),
                          reason.isEmpty()
                              ? tr("The preference store did not keep it; the log may say why.")
                              : reason);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        VN_LOG_WARNING(QStringLiteral("The preset %1 was not saved: %2").arg(name, reason));
    }
}

// ---- the tree-level dialog ----

void CustomModelViewDock::configureLevels() {
    if (!levelDialog()) {
        return;
    }
    QStringList names;
    for (const TreeModelPreset& p : ListDockPreferences::current().presets(userName_, type_)) {
        names << p.name;
    }
    applyLevelDialogResult(levelDialog()(names, levelFunctions_, type_, this));
}

// Works in a fixed order: write the functions, rebuild the table, carry boxes and presets over to
// the new names, then regroup. The presets part is separate and runs even when the functions were
// not accepted.
void CustomModelViewDock::applyLevelDialogResult(const LevelDialogResult& result) {
    const ListDockPreferences& store = ListDockPreferences::current();
    if (result.accepted && result.functionsChanged) {
        QVector<TreeModelLevelFunction> records;
        QStringList names = result.functions.keys();
        std::sort(names.begin(), names.end());
        for (const QString& name : names) {
            records << TreeModelLevelFunction(name, type_, userName_,
                                              result.functions.value(name).key.python());
        }
        // Has to come before buildLevelFunctions, which reads the user's functions back from the
        // store.
        store.replaceLevelFunctions(userName_, type_, records);

        // Index and text of each box are noted while the index still refers to the old list of
        // names; together they let a vanished name be matched to its successor by position.
        QVector<QPair<int, QString>> boxes;
        processLevelWidgets([&boxes](RemovableComboBox* box) {
            boxes.append({box->currentIndex(), box->currentText()});
        });
        buildLevelFunctions();

        QStringList newLevels;
        QMap<QString, QString> renames;
        for (const auto& box : boxes) {
            if (levelNames_.contains(box.second)) {
                newLevels << box.second;
                continue;
            }
            QString replacement;
            // A name that has vanished is replaced by the one now at its position, or by the last
            // one if the list has become shorter. If A, B, C becomes A, D, a box on B (index 1)
            // turns to D, and a box on C (index 2) is past the end and also gets D. With no names
            // left the replacement is empty.
            if (!levelNames_.isEmpty()) {
                replacement = box.first >= 0 && box.first < levelNames_.size()
                                  ? levelNames_.at(box.first)
                                  : levelNames_.last();
            }
            newLevels << replacement;
            renames.insert(box.second, replacement);
        }
        bool anyPresetChanged = false;
        // presets_ was read before the functions changed and so still holds the old names, which a
        // new reading would drop as unknown. The loop works on copies and changes only the store;
        // presets_ is read again after it.
        for (TreeModelPreset preset : presets_) {
            bool changed = false;
            for (QString& level : preset.state) {
                auto it = renames.constFind(level);
                if (it != renames.constEnd()) {
                    level = it.value();
                    changed = true;
                }
            }
            if (changed) {
                store.removePreset(userName_, type_, preset.name);
                store.addPreset(userName_, preset);
                anyPresetChanged = true;
            }
        }
        if (anyPresetChanged) {
            updatePresets();
        }
        if (newLevels != levelState_) {
            createLevels(newLevels);
        }
        // Needed even when the level names are unchanged, since the function behind a name may
        // have been edited.
        fullRebuildLevels();
    }
    if (result.presetsChanged) {
        updatePresets();
        if (ui_->presetCombo->count() > 0) {
            ui_->presetCombo->blockSignals(true);
            ui_->presetCombo->setCurrentIndex(0);
            ui_->presetCombo->blockSignals(false);
            // Called directly because the refilled combo already stands at its first item, so
            // setting index 0 would announce no change.
            presetChanged(0);
        } else {
            setLevelState(QStringList());
        }
    }
}

// ---- status buttons ----

void CustomModelViewDock::setStatuses(int column, const QStringList& statuses) {
    statusColumn_ = column;
    statuses_ = statuses;
    int position = 0;
    for (const QString& status : statuses) {
        if (status.isEmpty()) {
            continue;
        }
        auto* button = new LightToolButton(this);
        button->setObjectName(QStringLiteral("status_%1").arg(status));
        configureStatusButton(button, type_, status, QString());
        connect(button, &QToolButton::toggled, this, [this](bool) { statusButtonToggled(); });
        ui_->statusButtonLayout->insertWidget(position++, button);
        statusButtons_.insert(status, button);
    }
}

// Collects the full set of checked statuses on each toggle instead of applying the single change,
// so filter proxy and engine receive the same list. With no button checked, that list is empty.
void CustomModelViewDock::statusButtonToggled() {
    QStringList checked;
    // The map iterates in ascending name order.
    for (auto it = statusButtons_.cbegin(); it != statusButtons_.cend(); ++it) {
        if (it.value()->isChecked()) {
            checked << it.key();
        }
    }
    if (filterProxy_) {
        filterProxy_->setStatuses(statusColumn_, checked);
    }
    if (engine_) {
        engine_->setStatuses(statusColumn_, checked);
    }
}

// ---- icon colours ----

void CustomModelViewDock::updateIconColor() {
    auto setting = [](const type::ConfigDetail& detail) {
        // The presence test comes first and short-circuits, so a setting that is not there counts
        // as off and its value is not asked for.
        return config::ConfigManager::contains(detail) &&
               config::ConfigManager::config(detail)->value().toBool();
    };
    const bool showSpacer = setting(config::constants::configUIStatusButtonShowLabels) ||
                            setting(config::constants::configUIStatusButtonShowIcons);
    for (int i = 0; i < ui_->statusButtonLayout->count(); ++i) {
        if (QSpacerItem* spacer = ui_->statusButtonLayout->itemAt(i)->spacerItem()) {
            if (showSpacer) {
                spacer->changeSize(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
            } else {
                spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
            }
        }
    }
    // A layout does not notice a size change in a spacer it already holds; it has to be told to
    // compute its geometry anew.
    ui_->statusButtonLayout->invalidate();

    // Measured by what the combo wants, not by its height: a font change
    // reaches the buttons before the layout gives the row its new height,
    // and by the height the buttons kept the size of the font before (large
    // after a smaller font, small after a larger) until the next start.
    const int h = ui_->presetCombo->sizeHint().height();
    const QSize button(h, h);
    const QSize small(h - 8, h - 8);
    const QSize wide(h - 6, h - 6);
    support::tintDockButton(ui_->configureButton, QStringLiteral("gear.png"), button, small);
    support::tintDockButton(ui_->addLevelButton, QStringLiteral("add.png"), button, small);
    support::tintDockButton(ui_->addPresetButton, QStringLiteral("add.png"), button, small);
    support::tintDockButton(ui_->clearLevelsButton, QStringLiteral("clear.png"), button, wide);
    support::tintDockButton(ui_->resetButton, QStringLiteral("jobList/jobListRefresh_64x64.png"),
                            button, wide);

    for (auto it = statusButtons_.cbegin(); it != statusButtons_.cend(); ++it) {
        configureStatusButton(it.value(), type_, it.key(), QString());
    }
    // The button for the user's own jobs is styled like a status button, with the user name in
    // place of the status and an icon of its own. It is then hidden for lists that do not show
    // jobs.
    configureStatusButton(ui_->onlyUsersJobsButton, type_, userName_,
                          QStringLiteral("jobList/jobListUser_64x64.png"));
    if (type_ != config::constants::modelListJob) {
        ui_->onlyUsersJobsButton->hide();
    }
    processLevelWidgets([](RemovableComboBox* box) { box->updateButton(); });
}

}  // namespace widget
}  // namespace ui
