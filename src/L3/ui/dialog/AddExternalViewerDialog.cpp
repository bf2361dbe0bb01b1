/*
 * Builds the form for one external viewer and keeps its values in the widgets themselves, so the
 * getters read whatever the fields hold at the moment of the call. Both constructors go through
 * init(), which creates the form and connects its buttons; the editing constructor fills the
 * fields afterwards. Browse obtains a path through chooseExecutable(), which prefers a replacement
 * function shared by the whole process over Qt's file dialog. OK passes through a check before the
 * dialog is accepted.
 */
#include "ui/dialog/AddExternalViewerDialog.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>

#include "platform/SystemInfo.h"
#include "ui_AddExternalViewerDialog.h"
#include "util/ExternalViewerList.h"

namespace ui {
namespace dialog {

namespace {

// Holds the replacement chooser in a function-local static, created empty on first use. It is
// returned by reference so that setExecutableChooser() can assign to it, and the assignment counts
// for dialogs that are already open too.
AddExternalViewerDialog::ExecutableChooser& chooser() {
    static AddExternalViewerDialog::ExecutableChooser choose;
    return choose;
}

QString chooseExecutable(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) {
    // An empty std::function tests false, which is how the file dialog remains the default;
    // calling an empty one would throw.
    if (chooser()) {
        return chooser()(parent, caption, folder, filter);
    }
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

}  // namespace

AddExternalViewerDialog::AddExternalViewerDialog(QWidget* parent) : QDialog(parent) {
    init();
}

AddExternalViewerDialog::AddExternalViewerDialog(const QString& name, const QString& executable,
                                                 const QString& commandLine, QWidget* parent)
    : QDialog(parent) {
    // Has to run before the fields are set: ui_ is null until init() has created the form.
    init();
    ui_->nameEdit->setText(name);
    ui_->executableEdit->setText(executable);
    ui_->commandLineText->setPlainText(commandLine);
}

AddExternalViewerDialog::~AddExternalViewerDialog() {
    // The menu is a child of the "+" button and would go with it; deleting it here first takes it
    // out of the button's children, so it is not deleted twice. Deleting ui_ frees only the form's
    // struct of pointers, as the widgets belong to the dialog.
    delete variableMenu_;
    delete ui_;
}

const QStringList& AddExternalViewerDialog::frameVariables() {
    static const QStringList tags{QStringLiteral("FRAME_PATH"),
                                  QStringLiteral("FRAME_FILEPATH"),
                                  QStringLiteral("FRAME_HASHED_FILEPATH"),
                                  QStringLiteral("FRAME_PADDED_HASH_FILEPATH"),
                                  QStringLiteral("FRAME_FILENAME"),
                                  QStringLiteral("FRAME_BASENAME"),
                                  QStringLiteral("FRAME_EXTENSION"),
                                  QStringLiteral("FRAME_START"),
                                  QStringLiteral("FRAME_END")};
    return tags;
}

void AddExternalViewerDialog::setExecutableChooser(ExecutableChooser choose) {
    chooser() = std::move(choose);
}

QString AddExternalViewerDialog::name() const {
    return ui_->nameEdit->text();
}

QString AddExternalViewerDialog::executable() const {
    return ui_->executableEdit->text();
}

QString AddExternalViewerDialog::commandLine() const {
    return ui_->commandLineText->toPlainText();
}

void AddExternalViewerDialog::init() {
    if (ui_ == nullptr) {
        ui_ = new Ui::AddExternalViewerDialog;
        ui_->setupUi(this);
    }
    delete variableMenu_;
    variableMenu_ = new QMenu(ui_->addVariableButton);

    for (const QString& tag : frameVariables()) {
        // The action belongs to the dialog, not to the menu, so deleting the menu leaves it alive.
        auto* action = new QAction(tag, this);
        variableMenu_->addAction(action);
        connect(action, &QAction::triggered, this, [this, tag] {
            QTextCursor cursor = ui_->commandLineText->textCursor();
            // Inserting replaces selected text, if there is a selection. FRAME_START, for example,
            // goes in as "{FRAME_START}".
            cursor.insertText(QStringLiteral("{%1}").arg(tag));
            // The cursor is a copy; setting it back moves the editor's caret behind the inserted
            // variable.
            ui_->commandLineText->setTextCursor(cursor);
        });
    }

    connect(ui_->addVariableButton, &QToolButton::released, this, [this] {
        QToolButton* button = ui_->addVariableButton;
        // Opens the menu 2 pixels right of the button, level with its top: for a button 24 pixels
        // wide that is its local point (26, 0). popup() returns at once, so the menu must outlive
        // this handler.
        variableMenu_->popup(button->mapToGlobal(QPoint(button->width() + 2, 0)));
    });

    connect(ui_->browseButton, &QPushButton::released, this, [this] {
        const QString path = chooseExecutable(this, QStringLiteral("Choose executable"),
                                              platform::SystemInfo::applicationsPath(),
                                              platform::SystemInfo::executablesFilter());
        // A cancelled choice gives an empty path; that, or a path that does not exist, leaves the
        // field as it was.
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            ui_->executableEdit->setText(path);
        }
    });

    connect(ui_->executableEdit, &QLineEdit::editingFinished, this, [this] {
        QString text = ui_->executableEdit->text();
        // Typed paths get forward slashes: "C:\Tools\view.exe" becomes "C:/Tools/view.exe".
        // setText() does not emit editingFinished, so text set by Browse or the constructor does
        // not pass through here.
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const bool blocked = ui_->executableEdit->blockSignals(true);
        ui_->executableEdit->setText(text);
        ui_->executableEdit->blockSignals(blocked);
    });

    // OK accepts (the form wires only Cancel); empty fields are the user's
    // to leave. The stored form has no escape for its separator, though: a
    // viewer holding it would be read back as another viewer or dropped, so
    // OK refuses it with the reason and the dialog stays open.
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        if (executable().contains(::util::externalViewerSeparator) ||
            commandLine().contains(::util::externalViewerSeparator)) {
            QMessageBox::warning(
                this, windowTitle(),
                QStringLiteral("The text \"%1\" cannot be part of a viewer's executable or "
                               "arguments.")
                    .arg(::util::externalViewerSeparator));
            return;
        }
        accept();
    });
}

}  // namespace dialog
}  // namespace ui
