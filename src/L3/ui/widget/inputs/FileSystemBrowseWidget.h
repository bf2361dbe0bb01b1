#pragma once

#include <QStringList>
#include <functional>

#include "bridge/Widget.h"
#include "type/Path.h"

class Ui_FileSystemBrowseWidget;

namespace ui {
namespace widget {

/// A file-system path in a line edit, or candidate paths in an editable
/// combo box, with a "Browse..." button that opens the file or directory
/// dialog as the argument's definition asks.
class FileSystemBrowseWidget : public Widget {
    Q_OBJECT
public:
    /// What the Browse button asks of a dialog.
    struct DialogRequest {
        QString kind;  // "file_save", "file_open" or any other for a directory
        QString caption;
        QString start;
        QString filter;
        QWidget* parent = nullptr;
    };
    using DialogRunner = std::function<QString(const DialogRequest&)>;

    explicit FileSystemBrowseWidget(QWidget* parent);
    ~FileSystemBrowseWidget() override;

    void setButtonText(const QString& text);
    QString buttonText() const;
    void setMultiPath(bool multiPath);
    bool multiPath() const { return multiPath_; }
    void setUseNativeSeparators(bool use);
    void setBuildPath(bool build);
    void forceFileMode(bool fileMode);
    type::Path path() const;
    /// The candidates of the combo box.
    QStringList candidates() const;

    /// Replaces the dialogs (tests); an empty runner restores Qt's.
    static void setDialogRunner(DialogRunner runner);

public slots:
    void setPath(const QString& path);
    void setPath(const QStringList& paths);

signals:
    void textChanged(QString text);

private slots:
    void browseFileSystem();

private:
    QString displayText(const QString& text) const;

    Ui_FileSystemBrowseWidget* form_;
    bool multiPath_ = false;
    bool nativeSeparators_ = false;
    bool buildPath_ = false;
    bool fileMode_ = false;
};

}  // namespace widget
}  // namespace ui
