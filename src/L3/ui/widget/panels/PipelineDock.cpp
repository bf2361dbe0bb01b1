/*
 * Edits the pipeline developers and the pipeline variables, both kept by PreferenceManager. init
 * fills the two views and connects them. The variable table mirrors the store: editing a value
 * writes that variable alone, while a new type, a rename, an addition or a removal changes the
 * store and then rebuilds the table through syncVariablesFromDB. Two maps keyed by type name
 * belong together, one making the editor for a value and one reading the value back. Writes are
 * preceded by a question to administratorMay, and signal blockers and queued connections keep a
 * rebuild from setting off or interrupting an edit.
 */
#include "ui/widget/panels/PipelineDock.h"

#include <QComboBox>
#include <QFrame>
#include <QInputDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "L5/lib/PreferenceManager.h"
#include "bridge/WindowRegistry.h"
#include "config/Constants.h"
#include "image/IconUtil.h"
#include "type/ValueTypes.h"
#include "ui/util/Administrator.h"
#include "ui/widget/basics/ButtonIcons.h"
#include "ui/widget/inputs/BoolWidget.h"
#include "ui/widget/inputs/FloatWidget.h"
#include "ui/widget/inputs/IntWidget.h"
#include "ui/widget/inputs/ListWidget.h"
#include "ui/widget/inputs/TableWidget.h"
#include "ui/widget/inputs/TextWidget.h"
#include "ui_PipelineDock.h"

namespace ui {
namespace widget {

namespace util {

// Maps a type name to a function that makes an editor holding the given value. The editors are
// made without a parent, and the table takes them over in setCellWidget. The functions hold the
// dock as a plain pointer, so the map must not be used after the dock is gone; the dock is also
// the context of each connection, which ends the connection with it.
CreateControlMap buildCreateControlMap(PipelineDock* dock) {
    namespace c = config::constants;
    CreateControlMap map;
    // Each editor gets its value before its change signal is connected, so
    // building the table writes nothing.
    map.insert(::util::stringTypeBoolean, [dock](const QVariant& value) -> QWidget* {
        auto* w = new BoolWidget(nullptr);
        w->setChecked(value.toBool());
        QObject::connect(w, &BoolWidget::valueChanged, dock,
                         [dock, w] { dock->syncVariableToDB(w); });
        return w;
    });
    map.insert(::util::stringTypeText, [dock](const QVariant& value) -> QWidget* {
        auto* w = new TextWidget(nullptr, false);
        w->setPlainText(value.toString());
        QObject::connect(w, &TextWidget::textChanged, dock,
                         [dock, w] { dock->syncVariableToDB(w); });
        return w;
    });
    map.insert(::util::stringTypeStringList, [dock](const QVariant& value) -> QWidget* {
        auto* w = new ListWidget(nullptr, true);
        w->addItems(value.toStringList());
        QObject::connect(w, &ListWidget::valueChanged, dock,
                         [dock, w] { dock->syncVariableToDB(w); });
        return w;
    });
    map.insert(::util::stringTypeStringMap, [dock](const QVariant& value) -> QWidget* {
        auto* w = new TableWidget(nullptr);
        w->setAsVariantMap(value.toMap());
        QObject::connect(w, &TableWidget::valueChanged, dock,
                         [dock, w] { dock->syncVariableToDB(w); });
        return w;
    });
    map.insert(::util::stringTypeInteger, [dock](const QVariant& value) -> QWidget* {
        auto* w = new IntWidget(nullptr);
        // The range is set before the value, so that setValue works against the full int range and
        // not against whatever bounds the editor starts with.
        w->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        w->setValue(value.toInt());
        QObject::connect(w, &IntWidget::valueChanged, dock,
                         [dock, w] { dock->syncVariableToDB(w); });
        return w;
    });
    map.insert(::util::stringTypeReal, [dock](const QVariant& value) -> QWidget* {
        auto* w = new FloatWidget(nullptr);
        // From the lowest double: with the smallest positive one as the
        // bound, a negative value showed as 0.00.
        w->setRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
        w->setValue(value.toDouble());
        QObject::connect(w, &FloatWidget::valueChanged, dock,
                         [dock, w] { dock->syncVariableToDB(w); });
        return w;
    });
    return map;
}

// The counterpart of buildCreateControlMap, with the same six type names; a type added to one
// needs an entry in the other. Each reader casts the widget to the editor class of its type and
// gives an invalid QVariant when the cast fails. That happens during a type change: the combo box
// already names the new type while the cell still holds the old type's editor.
GetValueFromControlMap buildGetValueFromControlMap() {
    namespace c = config::constants;
    GetValueFromControlMap map;
    map.insert(::util::stringTypeBoolean, [](QWidget* w) {
        auto* editor = qobject_cast<BoolWidget*>(w);
        return editor != nullptr ? QVariant(editor->isChecked()) : QVariant();
    });
    map.insert(::util::stringTypeText, [](QWidget* w) {
        auto* editor = qobject_cast<TextWidget*>(w);
        return editor != nullptr ? QVariant(editor->toPlainText()) : QVariant();
    });
    map.insert(::util::stringTypeStringList, [](QWidget* w) {
        auto* editor = qobject_cast<ListWidget*>(w);
        if (editor == nullptr) {
            return QVariant();
        }
        QStringList texts;
        for (int i = 0; i < editor->listWidget()->count(); ++i) {
            texts << editor->listWidget()->item(i)->text();
        }
        return QVariant(texts);
    });
    map.insert(::util::stringTypeStringMap, [](QWidget* w) {
        auto* editor = qobject_cast<TableWidget*>(w);
        return editor != nullptr ? QVariant::fromValue(editor->asStringMap()) : QVariant();
    });
    map.insert(::util::stringTypeInteger, [](QWidget* w) {
        auto* editor = qobject_cast<IntWidget*>(w);
        return editor != nullptr ? QVariant(editor->value()) : QVariant();
    });
    map.insert(::util::stringTypeReal, [](QWidget* w) {
        auto* editor = qobject_cast<FloatWidget*>(w);
        return editor != nullptr ? QVariant(editor->value()) : QVariant();
    });
    return map;
}

}  // namespace util

namespace {

// The type cell holds a frame with the combo box inside it, so the box has to be looked up as a
// child. Null when the row has no such frame.
QComboBox* typeComboOf(QTableWidget* table, int row) {
    QWidget* frame = table->cellWidget(row, 1);
    return frame != nullptr ? frame->findChild<QComboBox*>() : nullptr;
}

}  // namespace

PipelineDock::PipelineDock(QWidget* parent) : QDockWidget(parent), form_(new Ui_PipelineDock) {
    form_->setupUi(this);
}

PipelineDock::~PipelineDock() {
    delete form_;
}

void PipelineDock::init() {
    // A second run would append the stored developers again and connect the signals twice, so that
    // one click on an add button would ask twice.
    if (initialised_) {
        return;
    }
    initialised_ = true;
    // Made before the variable table is set up, because filling its rows already needs an editor
    // for each variable.
    controls_ = util::buildCreateControlMap(this);
    setupDeveloperList();
    setupVariableTable();

    QWidget* window = bridge::mainWindow();
    const QPalette palette = window != nullptr ? window->palette() : this->palette();
    const QColor colour = palette.color(QPalette::Current, QPalette::WindowText);
    const int size = support::standardButtonSize();
    image::buildButtonIcon(form_->addDeveloperButton, QStringLiteral("add.png"), colour, size);
    image::buildButtonIcon(form_->addVariableButton, QStringLiteral("add.png"), colour, size);
    image::buildButtonIcon(form_->removeDeveloperButton, QStringLiteral("remove.png"), colour,
                           size);
    image::buildButtonIcon(form_->removeVariableButton, QStringLiteral("remove.png"), colour, size);
}

// ---- developers ----------------------------------------------------------

void PipelineDock::setupDeveloperList() {
    QListWidget* list = form_->developersList;
    list->addItems(PreferenceManager::pipelineDevelopers());
    // Cleaning comes before the snapshot in developers_, so blank entries dropped here do not
    // count as a change by the user. The snapshot is what later syncs compare with.
    cleanDeveloperList();
    developers_ = developersInList();
    // The clean deletes entries of the list, which must not happen while
    // the list is still reporting the change (a sorted list moves the
    // entry afterwards): the store is brought up to date right after.
    connect(
        list, &QListWidget::itemChanged, this, [this] { syncDevelopersToPreferences(); },
        Qt::QueuedConnection);
    connect(form_->addDeveloperButton, &QToolButton::released, this, [this] { addDeveloper(); });
    connect(form_->removeDeveloperButton, &QToolButton::released, this,
            [this] { removeDevelopers(); });
}

// Makes each entry editable and deletes those that are empty or only white space. It runs on
// loading and at the start of each sync.
void PipelineDock::cleanDeveloperList() {
    static const QRegularExpression blank(QStringLiteral("^\\s*$"));
    QListWidget* list = form_->developersList;
    // setFlags reports itemChanged even when the flags stay the same. Unblocked, each sync would
    // queue the next one without end.
    const QSignalBlocker block(list);
    // Backwards, because taking an entry out shifts those after it. With "ann", " ", "bob", index
    // 1 goes and index 0 still names "ann"; counting upwards would skip "bob", which moves into
    // the freed place.
    for (int i = list->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = list->item(i);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (blank.match(item->text()).hasMatch()) {
            // takeItem only detaches the entry from the list, so it has to be deleted here.
            delete list->takeItem(i);
        }
    }
}

QStringList PipelineDock::developersInList() const {
    QStringList names;
    for (int i = 0; i < form_->developersList->count(); ++i) {
        names << form_->developersList->item(i)->text();
    }
    return names;
}

void PipelineDock::syncDevelopersToPreferences() {
    cleanDeveloperList();
    const QStringList names = developersInList();
    // Nothing is asked or written when the cleaned list equals the last stored one, for instance
    // after a blank entry was added and left blank.
    if (names == developers_) {
        return;
    }
    if (!ui::util::administratorMay(QStringLiteral("changing the pipeline developers"))) {
        return;
    }
    PreferenceManager::setPipelineDevelopers(names);
    // Moves on only after the write. After a refusal it keeps the stored names, so the next sync
    // still sees a difference and asks again.
    developers_ = names;
}

void PipelineDock::addDeveloper() {
    QListWidget* list = form_->developersList;
    auto* item = new QListWidgetItem();
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    {
        // Adding an empty entry is no change worth storing.
        const QSignalBlocker block(list);
        list->addItem(item);
    }
    list->setCurrentItem(item);
    // The entry must be in the list before it can be edited. Committing a name reports
    // itemChanged, which queues the sync that stores it; an entry left blank goes at the next
    // clean.
    list->editItem(item);
}

void PipelineDock::removeDevelopers() {
    const QList<QListWidgetItem*> selected = form_->developersList->selectedItems();
    {
        const QSignalBlocker block(form_->developersList);
        // Deleting an entry also removes it from its list. selectedItems returned a separate list
        // of pointers, so it is not disturbed by that.
        qDeleteAll(selected);
    }
    // Called directly, since a removal does not report itemChanged and the queued sync would not
    // run.
    syncDevelopersToPreferences();
}

// ---- variables -------------------------------------------------------------

void PipelineDock::setupVariableTable() {
    syncVariablesFromDB();
    // A rename reloads the table, which deletes the item being committed:
    // the reload waits until the edit has finished.
    connect(form_->variablesTable, &QTableWidget::cellChanged, this, &PipelineDock::renameVariable,
            Qt::QueuedConnection);
    connect(form_->addVariableButton, &QToolButton::released, this, [this] { addVariable(); });
    connect(form_->removeVariableButton, &QToolButton::released, this,
            [this] { removeVariables(); });
}

// The editor for a variable, already holding its value, or null when its type has no entry in the
// map; the caller leaves such a variable out. The preference must not be null.
QWidget* PipelineDock::createValueWidget(const PreferencePtr& preference) {
    if (controls_.isEmpty()) {
        controls_ = util::buildCreateControlMap(this);
    }
    const auto it = controls_.constFind(preference->type());
    return it != controls_.cend() ? (*it)(preference->value()) : nullptr;
}

QComboBox* PipelineDock::createTypeSelectionWidget(const PreferencePtr& preference) {
    auto* combo = new QComboBox();
    combo->addItems(config::constants::supportedPipelineVariableTypes);
    combo->setCurrentText(preference->type());
    // Connected after the current type is set, so preselecting it does not count as a change.
    connect(
        combo, &QComboBox::currentTextChanged, this, [this] { typeChanged(); },
        Qt::QueuedConnection);
    return combo;
}

// Rebuilds the whole table from the store. The old editors and combo boxes are deleted with their
// rows, so no pointer to one may be kept across this call. It also serves to undo what the table
// shows when a change was refused.
void PipelineDock::syncVariablesFromDB() {
    QTableWidget* table = form_->variablesTable;
    const QSignalBlocker block(table);
    table->clear();
    table->setRowCount(0);
    // clear also removes the header labels, so they are set again each time.
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Value")});
    // Kept in step with the rows: entry n is the store's key for row n. renameVariable relies on
    // it, because the cell holds only the new name by then.
    variableNames_.clear();

    const QMap<QString, PreferencePtr> variables = PreferenceManager::pipelineVariables();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        const PreferencePtr& variable = it.value();
        if (!variable ||
            !config::constants::supportedPipelineVariableTypes.contains(variable->type())) {
            continue;
        }
        // Made before the row is inserted, so a variable without an editor leaves neither an empty
        // row nor an extra entry in variableNames_.
        QWidget* editor = createValueWidget(variable);
        if (editor == nullptr) {
            continue;
        }
        const int row = table->rowCount();
        table->insertRow(row);
        variableNames_ << it.key();

        auto* name = new QTableWidgetItem(it.key());
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        table->setItem(row, 0, name);

        table->setItem(row, 1, new QTableWidgetItem());
        auto* frame = new QFrame();
        frame->setContentsMargins(0, 0, 0, 0);
        auto* layout = new QVBoxLayout(frame);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* combo = new QComboBox(frame);
        combo->addItems(config::constants::supportedPipelineVariableTypes);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setFixedWidth(combo->width());
        // Set before the signal is connected below. The blocker covers the table but not this box,
        // so a change reported here would queue typeChanged, whose reload would queue the next.
        combo->setCurrentText(variable->type());
        layout->addWidget(combo);
        // The spacer takes up the spare height and keeps the box at the top of its cell beside a
        // tall editor.
        layout->addItem(new QSpacerItem(5, 5, QSizePolicy::Minimum, QSizePolicy::Expanding));
        // The reload deletes the combo box: it waits until the box has
        // finished reporting the change.
        connect(
            combo, &QComboBox::currentTextChanged, this, [this] { typeChanged(); },
            Qt::QueuedConnection);
        table->setCellWidget(row, 1, frame);

        table->setItem(row, 2, new QTableWidgetItem());
        table->setCellWidget(row, 2, editor);
    }
    if (table->rowCount() > 0) {
        table->resizeColumnsToContents();
        table->resizeRowsToContents();
    }
}

// Turns the rows into preference records, keyed by name, from what the table shows and not from
// the store. With an editor given, only that editor's row is taken; null takes all rows. A row
// without a name, type or editor is left out.
QMap<QString, PipelineDock::PreferencePtr> PipelineDock::preferenceMapFromPipelineVariables(
    const QWidget* only) {
    // Built once and shared by all docks, which works because the readers capture nothing, unlike
    // the functions in controls_.
    static const util::GetValueFromControlMap getValueFromControlMap =
        util::buildGetValueFromControlMap();
    QMap<QString, PreferencePtr> map;
    QTableWidget* table = form_->variablesTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* nameItem = table->item(row, 0);
        const QString name = nameItem != nullptr ? nameItem->text() : QString();
        const QComboBox* combo = typeComboOf(table, row);
        const QString type = combo != nullptr ? combo->currentText() : QString();
        QWidget* editor = table->cellWidget(row, 2);
        if (name.isEmpty() || type.isEmpty() || editor == nullptr ||
            (only != nullptr && editor != only)) {
            continue;
        }
        const auto getter = getValueFromControlMap.constFind(type);
        // Chosen by the type in the combo box, not by the editor's class. For a row just switched
        // from integer to text, the text reader meets an IntWidget and the value is invalid.
        const QVariant value =
            getter != getValueFromControlMap.cend() ? (*getter)(editor) : QVariant();
        map.insert(name, std::make_shared<preference::Preference>(
                             name, type, config::constants::preferencesStudioLevelName, value,
                             config::constants::preferencesAllUserString, 0, false, 1));
    }
    return map;
}

void PipelineDock::syncVariablesToDB() {
    // Null lifts the row filter, so all complete rows are written.
    syncVariableToDB(nullptr);
}

void PipelineDock::syncVariableToDB(const QWidget* editor) {
    // Only the edited variable: the editors of the others hold their values
    // as shown (a real one at two decimals), and writing those back changed
    // 2.71828 to 2.72 in the store whenever another variable was edited.
    if (!ui::util::administratorMay(QStringLiteral("changing the pipeline variables"))) {
        return;
    }
    const QMap<QString, PreferencePtr> variables = preferenceMapFromPipelineVariables(editor);
    for (const PreferencePtr& variable : variables) {
        PreferenceManager::setValueForUserPreference(variable);
    }
}

void PipelineDock::syncTypeToDB() {
    if (!ui::util::administratorMay(QStringLiteral("changing the pipeline variables' types"))) {
        return;
    }
    // The signal does not say which row changed, so the type of each complete row is written,
    // unchanged ones included.
    const QMap<QString, PreferencePtr> variables = preferenceMapFromPipelineVariables();
    for (const PreferencePtr& variable : variables) {
        PreferenceManager::setTypeForPreference(variable);
    }
}

// The reload is needed in both outcomes. After a write it replaces the row's editor with one for
// the new type; after a refusal it sets the combo box back to the stored type.
void PipelineDock::typeChanged() {
    syncTypeToDB();
    syncVariablesFromDB();
}

void PipelineDock::warnIllegalName() {
    QMessageBox::warning(this, QStringLiteral("Illegal variable name"),
                         QStringLiteral("An illegal variable name was entered, most likely a "
                                        "variable already exists with that name."),
                         QMessageBox::Ok);
}

// Handles a committed edit of a name cell. With variableNames_ holding "a" and "b" and row 1
// edited to "c", the old name is "b" and the new one "c". Changes in other columns are ignored.
void PipelineDock::renameVariable(int row, int column) {
    QTableWidget* table = form_->variablesTable;
    // The call is queued, so the table may have been reloaded with fewer rows since the edit; both
    // the names and the rows are checked before they are indexed.
    if (column != 0 || row < 0 || row >= variableNames_.size() || row >= table->rowCount()) {
        return;
    }
    const QString oldName = variableNames_.at(row);
    const QTableWidgetItem* item = table->item(row, 0);
    const QString newName = item != nullptr ? item->text() : QString();
    if (newName == oldName) {
        return;
    }
    const QSignalBlocker block(table);
    // A key must be non-empty and unique in the store: such a name is
    // refused and the row shows its old name again.
    if (newName.trimmed().isEmpty() || PreferenceManager::preferenceExists(newName)) {
        // Before the message, which blocks until it is closed, so the old name is already back in
        // the row behind it.
        syncVariablesFromDB();
        warnIllegalName();
        return;
    }
    if (ui::util::administratorMay(QStringLiteral("renaming a pipeline variable"))) {
        PreferenceManager::renamePreference(oldName, newName);
    }
    // Also runs after a refusal, where it restores the old name. After a rename it brings
    // variableNames_ up to date and moves the row to its place in key order.
    syncVariablesFromDB();
}

void PipelineDock::addVariable() {
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("Variable name"), QStringLiteral("Name"),
                              QLineEdit::Normal, QString(), &ok);
    // Cancel, or no name at all: nothing to add.
    if (!ok || name.isEmpty()) {
        return;
    }
    if (!ui::util::administratorMay(QStringLiteral("adding a pipeline variable"))) {
        return;
    }
    // A false result has two causes. If the user may change settings for all users, the name
    // itself was turned down and the warning fits; otherwise the right to change was missing.
    if (PreferenceManager::addPipelineVariable(name)) {
        syncVariablesFromDB();
    } else if (PreferenceManager::mayChangeForAllUsers()) {
        warnIllegalName();
    }  // else the store's refusal was told with its reason
}

void PipelineDock::removeVariables() {
    QStringList names;
    // The selection lists cells, not rows. Taking only the name column yields each variable once,
    // and a row selected only in its other columns is not removed.
    for (const QTableWidgetItem* item : form_->variablesTable->selectedItems()) {
        if (item->column() == 0) {
            names << item->text();
        }
    }
    if (!names.isEmpty() &&
        ui::util::administratorMay(QStringLiteral("removing pipeline variables"))) {
        // Works on names copied beforehand, so the table is not consulted again until the reload
        // below.
        for (const QString& name : names) {
            PreferenceManager::removePreference(name);
        }
    }
    syncVariablesFromDB();
}

}  // namespace widget
}  // namespace ui
