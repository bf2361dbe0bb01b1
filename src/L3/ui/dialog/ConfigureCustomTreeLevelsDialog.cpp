/*
 * Edits two lists side by side: names of saved presets, and level functions whose Python snippets
 * are shown in a code editor. Each function's list item is its only storage: the text is the name,
 * Qt::UserRole holds the snippet and previousNameRole the last accepted name. Selecting an item
 * loads its snippet into the editor, and each change in the editor is written back to the current
 * item, so functions() can read the list alone. These handlers trigger one another through Qt
 * signals, which is why several steps block signals while they change a widget. Preset removals
 * reach the preference store at once, whereas functions are handed over only after the dialog was
 * accepted.
 */
#include "ui/dialog/ConfigureCustomTreeLevelsDialog.h"

#include <QCodeEditor.h>
#include <QCodeEditorDesign.h>

#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPalette>
#include <QToolButton>

#include "bridge/WindowRegistry.h"
#include "config/Constants.h"
#include "image/IconUtil.h"
#include "ui/PlainText.h"
#include "ui/widget/lists/ListDockPreferences.h"
#include "ui_ConfigureCustomTreeLevelsDialog.h"
#include "util/SystemUtil.h"

namespace ui {
namespace dialog {

namespace {

/// The name an item had before its rename started (itemChanged also fires
/// when only the snippet changes).
constexpr int previousNameRole = Qt::UserRole + 1;

// Base name of added functions; addLevelFunction() appends a number when it is taken.
const QString newFunctionName = QStringLiteral("New level function");

// Copies the names, so they stay usable after the items are deleted.
QStringList selectedTexts(const QListWidget* list) {
    QStringList names;
    for (const QListWidgetItem* item : list->selectedItems()) {
        names << item->text();
    }
    return names;
}

// Asks before a removal, with No as the default button. Two presets give "Remove selected
// presets?", one gives "Remove selected preset?". The three texts go into a single arg() call,
// which substitutes them in one pass, so a "%1" inside a user's name is left as it is.
bool confirmRemoval(QWidget* parent, const QString& what, const QStringList& names) {
    const QString suffix = names.size() > 1 ? QStringLiteral("s") : QString();
    return ui::showPlainMessage(
               parent, QMessageBox::Question,
               QStringLiteral("Remove selected %1%2?").arg(what, suffix),
               QStringLiteral("Are you sure you want to remove the following %1%2?\n\t%3")
                   .arg(what, suffix, names.join(QStringLiteral("\n\t"))),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

ConfigureCustomTreeLevelsDialog::ConfigureCustomTreeLevelsDialog(
    const QStringList& presets, const QVector<QPair<QString, model::LevelFunctions>>& functions,
    const QString& listKind, QWidget* parent)
    : QDialog(parent), ui_(new Ui::ConfigureCustomTreeLevelsDialog), listKind_(listKind) {
    ui_->setupUi(this);

    ui_->presetList->addItems(presets);
    connect(ui_->presetList, &QListWidget::currentTextChanged, this,
            [this](const QString& text) { ui_->removePresetButton->setEnabled(!text.isEmpty()); });
    connect(ui_->removePresetButton, &QToolButton::released, this,
            [this] { removeSelectedPresets(); });

    // The list is filled before its signals are connected below, so filling it cannot run the
    // handlers that set functionsChanged_.
    ui_->levelFunctionList->clear();
    for (const auto& function : functions) {
        const QString& code = function.second.key.python();
        if (function.first.isEmpty() || code.isEmpty()) {
            continue;  // built-in levels are not the user's to edit
        }
        auto* item = new QListWidgetItem(function.first);
        item->setData(Qt::UserRole, code);
        // Must equal the item's text at the start, otherwise finishRename() would take the first
        // change of the snippet for a rename.
        item->setData(previousNameRole, function.first);
        ui_->levelFunctionList->addItem(item);
    }

    connect(ui_->levelFunctionList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { startRename(item); });
    connect(ui_->levelFunctionList, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { finishRename(item); });
    connect(ui_->levelFunctionList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem*) { showCode(current); });
    connect(ui_->levelFunctionCodeEditor, &QPlainTextEdit::textChanged, this,
            [this] { storeCode(); });
    connect(ui_->addLevelFunctionButton, &QToolButton::released, this,
            [this] { addLevelFunction(); });
    connect(ui_->removeLevelFunctionButton, &QToolButton::released, this,
            [this] { removeSelectedLevelFunctions(); });

    applyDesign();
}

ConfigureCustomTreeLevelsDialog::~ConfigureCustomTreeLevelsDialog() {
    // The widgets go after this body: nothing they signal while going may
    // reach a handler of this half-destroyed dialog.
    disconnect();
    ui_->levelFunctionCodeEditor->disconnect();
    // findChildren() searches recursively, so widgets nested in the form's tabs and layouts are
    // covered as well.
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
    }
    // Frees only the form's struct of pointers; the widgets are children of the dialog and are
    // deleted by the base class destructor.
    delete ui_;
}

// Gives a new function a working snippet to start from. With the job example, a job completed 3
// days ago lands in "Done in the past week", one completed 10 days ago in "Done", and one whose
// status is not among the three listed in "Not done". A kind without an example yields an empty
// snippet, and functions() leaves such an item out until code is typed.
QString ConfigureCustomTreeLevelsDialog::exampleCode(const QString& listKind) {
    if (listKind == config::constants::modelListJob) {
        return QStringLiteral(
            "if job.status() in ['complete', 'failed', 'killed']:\n"
            "    if job.timeComplete().addDays(7) > PythonQt.QtCore.QDateTime.currentDateTime():\n"
            "        level_name = 'Done in the past week'\n"
            "    else:\n"
            "        level_name = 'Done'\n"
            "else:\n"
            "    level_name = 'Not done'\n");
    }
    if (listKind == config::constants::modelListWorker) {
        return QStringLiteral(
            "if worker.state() in ['running']:\n"
            "    level_name = 'doing'\n"
            "else:\n"
            "    level_name = 'done'\n");
    }
    return QString();
}

// Reads the items and not the editor, which works because storeCode() copies each edit into its
// item. The map orders the result by name, not by row, and of two equal names the later row would
// win; finishRename() and addLevelFunction() keep the user from creating such a pair.
QMap<QString, model::LevelFunctions> ConfigureCustomTreeLevelsDialog::functions() const {
    QMap<QString, model::LevelFunctions> result;
    for (int row = 0; row < ui_->levelFunctionList->count(); ++row) {
        const QListWidgetItem* item = ui_->levelFunctionList->item(row);
        const QString name = item->text();
        const QString code = item->data(Qt::UserRole).toString();
        if (name.isEmpty() || code.isEmpty()) {
            continue;
        }
        // The default order is set on each function, whatever order function came with it into the
        // constructor.
        result.insert(name, model::LevelFunctions{model::GetLevelKeyFunction(code),
                                                  model::defaultLevelOrderFunction()});
    }
    return result;
}

void ConfigureCustomTreeLevelsDialog::applyDesign() {
    const QMainWindow* window = bridge::mainWindow();
    // Takes the main window's palette so the dialog matches it, and its own when there is no main
    // window.
    const QPalette palette = window != nullptr ? window->palette() : this->palette();

    // Changes a local copy of the design; the editor gets it through setDesign() below.
    QCodeEditorDesign design = ui_->levelFunctionCodeEditor->design();
    design.setLineColumnBackColor(palette.color(QPalette::Current, QPalette::Window));
    design.setLineColumnTextColor(palette.color(QPalette::Current, QPalette::WindowText));
    design.setFirstLineAsOne(true);
    ui_->levelFunctionCodeEditor->setDesign(design);

    const QColor text = palette.color(QPalette::Current, QPalette::WindowText);
    const QPair<QToolButton*, QString> buttons[] = {
        {ui_->removePresetButton, QStringLiteral("remove.png")},
        {ui_->addLevelFunctionButton, QStringLiteral("add.png")},
        {ui_->removeLevelFunctionButton, QStringLiteral("remove.png")}};
    for (const auto& b : buttons) {
        image::buildButtonIcon(b.first, b.second, QSize(18, 18), QSize(10, 10), text, text);
        // Without the icon in the program's resources the "+" / "-" text
        // stays visible.
        const bool haveIcon = QFile::exists(QStringLiteral(":/resources/icons/%1").arg(b.second));
        b.first->setToolButtonStyle(haveIcon ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    }
}

// Removes presets from the store immediately after the question is answered with Yes, so closing
// the dialog with Cancel does not bring them back. presetsChanged_ records this for the caller.
void ConfigureCustomTreeLevelsDialog::removeSelectedPresets() {
    const QStringList names = selectedTexts(ui_->presetList);
    if (names.isEmpty() || !confirmRemoval(this, QStringLiteral("preset"), names)) {
        return;
    }
    const widget::ListDockPreferences& store = widget::ListDockPreferences::current();
    // selectedItems() returns a list of its own, so deleting items, which takes them out of the
    // widget, does not disturb the loop. The text has to be read before the delete.
    for (QListWidgetItem* item : ui_->presetList->selectedItems()) {
        store.removePreset(util::username(), listKind_, item->text());
        delete item;
        presetsChanged_ = true;
    }
    // Deleting rows can move the current row, so the button is set from what is current now.
    ui_->removePresetButton->setEnabled(ui_->presetList->currentItem() != nullptr &&
                                        !ui_->presetList->currentItem()->text().isEmpty());
}

void ConfigureCustomTreeLevelsDialog::addLevelFunction() {
    QListWidget* list = ui_->levelFunctionList;
    QString name = newFunctionName;
    // Tries "New level function", then "New level function 1", "New level function 2" and so on,
    // until no item has the name.
    for (int n = 1; !list->findItems(name, Qt::MatchExactly).isEmpty(); ++n) {
        name = QStringLiteral("%1 %2").arg(newFunctionName).arg(n);
    }
    auto* item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, exampleCode(listKind_));
    item->setData(previousNameRole, name);
    list->addItem(item);
    functionsChanged_ = true;
    // Comes last because it fires currentItemChanged, and showCode() then reads the snippet, which
    // must already be stored in the item.
    list->setCurrentItem(item);
}

void ConfigureCustomTreeLevelsDialog::startRename(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    // List items are not editable by default, and editItem() needs the flag. Setting it emits
    // itemChanged, which finishRename() ignores because the name is still the same.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    ui_->levelFunctionList->editItem(item);
}

// Runs on each change of an item and tells a rename from other changes by comparing the text with
// previousNameRole. Renaming "A" to "B" while another item is called "B" puts "A" back and leaves
// the role alone; otherwise the role takes the new name. An empty name is accepted here, but
// functions() leaves that item out.
void ConfigureCustomTreeLevelsDialog::finishRename(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    const QString previous = item->data(previousNameRole).toString();
    const QString name = item->text();
    if (name == previous) {
        return;  // the snippet changed, not the name
    }
    QListWidget* list = ui_->levelFunctionList;
    bool taken = false;
    for (int row = 0; row < list->count() && !taken; ++row) {
        taken = list->item(row) != item && !name.isEmpty() && list->item(row)->text() == name;
    }
    // setText() and setData() below would emit itemChanged and enter this method again.
    const bool blocked = list->blockSignals(true);
    if (taken) {
        // Two functions of one name would leave only one of them saved.
        item->setText(previous);
        // Restored before the message box, whose own event loop would otherwise run with the
        // list's signals still blocked.
        list->blockSignals(blocked);
        ui::showPlainMessage(
            this, QMessageBox::Warning, QStringLiteral("Rename level function"),
            QStringLiteral("A level function named \"%1\" exists already.").arg(name));
        return;
    }
    item->setData(previousNameRole, name);
    list->blockSignals(blocked);
    functionsChanged_ = true;
    if (list->currentItem() == item) {
        ui_->removeLevelFunctionButton->setEnabled(!name.isEmpty());
    }
}

// Expects the list's current item: setPlainText() emits textChanged, and storeCode() then writes
// the shown text into whichever item is current. Without an item the editor keeps its text.
void ConfigureCustomTreeLevelsDialog::showCode(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    ui_->levelFunctionCodeEditor->setPlainText(item->data(Qt::UserRole).toString());
    ui_->removeLevelFunctionButton->setEnabled(!item->text().isEmpty());
}

// Writes the editor's text into the current item; with none, the text is stored nowhere. The
// setData() call emits itemChanged, which finishRename() recognises as no rename.
void ConfigureCustomTreeLevelsDialog::storeCode() {
    QListWidgetItem* item = ui_->levelFunctionList->currentItem();
    if (item == nullptr) {
        return;
    }
    item->setData(Qt::UserRole, ui_->levelFunctionCodeEditor->toPlainText());
    functionsChanged_ = true;
}

void ConfigureCustomTreeLevelsDialog::removeSelectedLevelFunctions() {
    QListWidget* list = ui_->levelFunctionList;
    const QStringList names = selectedTexts(list);
    if (names.isEmpty() || !confirmRemoval(this, QStringLiteral("level function"), names)) {
        return;
    }
    // Deleting the current item makes another one current. With signals on, showCode() could then
    // load an item that is itself about to be deleted.
    bool blocked = list->blockSignals(true);
    qDeleteAll(list->selectedItems());
    functionsChanged_ = true;
    list->blockSignals(blocked);

    // Unblocked, clear() would run storeCode() and overwrite the snippet of the item that has
    // become current with an empty one.
    blocked = ui_->levelFunctionCodeEditor->blockSignals(true);
    ui_->levelFunctionCodeEditor->clear();
    ui_->levelFunctionCodeEditor->blockSignals(blocked);

    if (list->count() == 0) {
        ui_->removeLevelFunctionButton->setEnabled(false);
        return;
    }
    // With nothing selected the last function becomes current. The list may
    // itself have moved the current row (and its selection) to a neighbour:
    // that one's code is shown too, so the editor never looks empty for a
    // function that has code (typing there would replace it).
    QListWidgetItem* shown = list->currentItem();
    if (list->selectedItems().isEmpty() || shown == nullptr) {
        shown = list->item(list->count() - 1);
        blocked = list->blockSignals(true);
        list->setCurrentItem(shown);
        list->blockSignals(blocked);
    }
    // Called directly, since the list's signals were blocked while the current item changed.
    showCode(shown);
}

// Copies what the caller needs out of the dialog before it is destroyed on return. Functions are
// filled in only when the dialog was accepted and they changed; functionsChanged alone can be true
// after Cancel, so it has to be read together with accepted. presetsChanged counts either way,
// because those removals are already stored.
widget::CustomModelViewDock::LevelDialogResult runTreeLevelDialog(
    const QStringList& presetNames, const widget::CustomModelViewDock::LevelTable& levels,
    const QString& listKind, widget::CustomModelViewDock* dock) {
    ConfigureCustomTreeLevelsDialog dialog(presetNames, levels, listKind, dock);
    widget::CustomModelViewDock::LevelDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    result.functionsChanged = dialog.changesMadeToFunctions();
    if (result.accepted && result.functionsChanged) {
        result.functions = dialog.functions();
    }
    result.presetsChanged = dialog.changesMadeToPresets();
    return result;
}

}  // namespace dialog
}  // namespace ui
