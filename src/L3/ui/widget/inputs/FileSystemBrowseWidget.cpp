/*
 * Lets the user type a path, pick a candidate or choose one in a dialog. The line edit and the
 * combo box exist side by side, and multiPath_ decides which one is visible and which one path()
 * reads. Paths given to setPath go through displayText, which applies the separator and build-path
 * settings, so these have to be set first. The Browse button builds a DialogRequest from the
 * argument's definition and gives it to the replaceable runner or, without one, to Qt's dialogs.
 */
#include "ui/widget/inputs/FileSystemBrowseWidget.h"

#include <QFileDialog>
#include <QStandardPaths>

#include "bridge/Argument.h"
#include "ui_FileSystemBrowseWidget.h"

namespace ui {
namespace widget {

namespace {

// The runner is a static built on first use and shared by all browse widgets, so replacing it
// affects every one of them.
FileSystemBrowseWidget::DialogRunner& dialogRunner() {
    static FileSystemBrowseWidget::DialogRunner runner;
    return runner;
}

QString runQtDialog(const FileSystemBrowseWidget::DialogRequest& request) {
    if (request.kind == QLatin1String("file_save")) {
        return QFileDialog::getSaveFileName(request.parent, request.caption, request.start,
                                            request.filter);
    }
    if (request.kind == QLatin1String("file_open")) {
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.start,
                                            request.filter);
    }
    // Any kind other than the two file kinds ends here; the request's filter plays no part.
    return QFileDialog::getExistingDirectory(request.parent, request.caption, request.start,
                                             QFileDialog::ShowDirsOnly);
}

/// The caption of the dialog of a kind when the argument names none.
QString defaultCaption(const QString& kind) {
    if (kind == QLatin1String("file_save")) {
        return QObject::tr("Save File");
    }
    if (kind == QLatin1String("file_open")) {
        return QObject::tr("Select File");
    }
    return QObject::tr("Select Directory");
}

}  // namespace

FileSystemBrowseWidget::FileSystemBrowseWidget(QWidget* parent)
    : Widget(parent), form_(new Ui_FileSystemBrowseWidget) {
    form_->setupUi(this);
    form_->browseButton->setContextMenuPolicy(Qt::NoContextMenu);
    form_->pathText->setContextMenuPolicy(Qt::NoContextMenu);
    // Matches multiPath_ starting as false; setMultiPath swaps the two fields.
    form_->pathCombo->hide();
    connect(form_->browseButton, &QPushButton::released, this,
            &FileSystemBrowseWidget::browseFileSystem);
    // Both fields feed the same signal, whichever of them is visible.
    connect(form_->pathText, &QLineEdit::textChanged, this, &FileSystemBrowseWidget::textChanged);
    connect(form_->pathCombo, &QComboBox::currentTextChanged, this,
            &FileSystemBrowseWidget::textChanged);
}

FileSystemBrowseWidget::~FileSystemBrowseWidget() {
    // The form object is not a QObject child, so Qt does not delete it with the widget.
    delete form_;
}

void FileSystemBrowseWidget::setDialogRunner(DialogRunner runner) {
    dialogRunner() = std::move(runner);
}

void FileSystemBrowseWidget::setButtonText(const QString& text) {
    form_->browseButton->setText(text);
}

QString FileSystemBrowseWidget::buttonText() const {
    return form_->browseButton->text();
}

void FileSystemBrowseWidget::setMultiPath(bool multiPath) {
    // Changes which field is shown and read; no text moves from one to the other.
    multiPath_ = multiPath;
    form_->pathText->setVisible(!multiPath);
    form_->pathCombo->setVisible(multiPath);
}

void FileSystemBrowseWidget::setUseNativeSeparators(bool use) {
    // Takes effect in later setPath and path() calls; text already shown is not rewritten.
    nativeSeparators_ = use;
}

void FileSystemBrowseWidget::setBuildPath(bool build) {
    buildPath_ = build;
}

void FileSystemBrowseWidget::forceFileMode(bool fileMode) {
    fileMode_ = fileMode;
}

QString FileSystemBrowseWidget::displayText(const QString& text) const {
    type::Path path(text, nativeSeparators_);
    path.setBuildPath(buildPath_);
    return path.path(0);
}

void FileSystemBrowseWidget::setPath(const QString& path) {
    const QString shown = displayText(path);
    // Fills both fields, so the path is there in either mode. The combo box gains an entry on each
    // call, even for a path it already lists, and that entry becomes current.
    form_->pathText->setText(shown);
    form_->pathCombo->addItem(shown);
    form_->pathCombo->setCurrentIndex(form_->pathCombo->count() - 1);
}

void FileSystemBrowseWidget::setPath(const QStringList& paths) {
    // Replaces the old candidates and then selects the first. The line edit keeps its text, and an
    // empty list leaves the combo box without entries.
    form_->pathCombo->clear();
    for (const QString& path : paths) {
        form_->pathCombo->addItem(displayText(path));
    }
    if (!paths.isEmpty()) {
        form_->pathCombo->setCurrentIndex(0);
    }
}

type::Path FileSystemBrowseWidget::path() const {
    type::Path path(multiPath_ ? form_->pathCombo->currentText() : form_->pathText->text(),
                    nativeSeparators_);
    path.setBuildPath(buildPath_);
    return path;
}

QStringList FileSystemBrowseWidget::candidates() const {
    QStringList texts;
    for (int i = 0; i < form_->pathCombo->count(); ++i) {
        texts.append(form_->pathCombo->itemText(i));
    }
    return texts;
}

void FileSystemBrowseWidget::browseFileSystem() {
    // The dialog is described by the argument's definition, so without an argument a click does
    // nothing.
    if (!argument()) {
        return;
    }
    DialogRequest request;
    request.kind = fileMode_ ? QStringLiteral("file_open") : QStringLiteral("directory");
    request.filter = QStringLiteral("All Files (*.*)");
    request.start = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    request.parent = this;
    const auto& definition = argument()->config();
    // An opttype wins over a file_glob: with both present the glob is ignored and the filter stays
    // "All Files (*.*)". With neither, fileMode_ has already chosen the kind.
    if (definition.contains(QStringLiteral("opttype"))) {
        request.kind = definition.value(QStringLiteral("opttype")).toString();
    } else if (definition.contains(QStringLiteral("file_glob"))) {
        request.kind = QStringLiteral("file_open");
        request.filter = definition.value(QStringLiteral("file_glob")).toString();
    }
    if (definition.contains(QStringLiteral("label"))) {
        setButtonText(definition.value(QStringLiteral("label")).toString());
    }
    if (definition.contains(QStringLiteral("window_title"))) {
        request.caption = definition.value(QStringLiteral("window_title")).toString();
    }
    if (definition.contains(QStringLiteral("start_dir"))) {
        request.start = definition.value(QStringLiteral("start_dir")).toString();
    }
    // Filled in last, because the default caption depends on the final kind.
    if (request.caption.isEmpty()) {
        request.caption = defaultCaption(request.kind);
    }
    // A path already in the field takes precedence over both start_dir and the home directory.
    const QString current = path().path(0);
    if (!current.isEmpty()) {
        type::Path location(current, nativeSeparators_);
        location.setBuildPath(buildPath_);
        request.start = location.isDir() ? current : location.path(0);
    }
    // Qt's dialogs return an empty string on cancel, which leaves the field as it was.
    const QString chosen = dialogRunner() ? dialogRunner()(request) : runQtDialog(request);
    // Kept as the user chose it: no mapping of any kind.
    if (!chosen.isEmpty()) {
        setPath(chosen);
    }
}

}  // namespace widget
}  // namespace ui
