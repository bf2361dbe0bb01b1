#pragma once
// One external viewer's name, executable (typed or chosen in a file
// dialog) and argument template; the "+" button's menu inserts the frame
// variables at the cursor of the argument editor. Modal, one exec() on the
// caller's stack; read the fields after exec() returned Accepted.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;

namespace Ui {
class AddExternalViewerDialog;
}

namespace ui {
namespace dialog {

class AddExternalViewerDialog : public QDialog {
    Q_OBJECT
public:
    /// Chooses a program: parent, caption, start folder, filter; empty when
    /// cancelled.
    using ExecutableChooser =
        std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    /// Empty fields, for adding a viewer.
    explicit AddExternalViewerDialog(QWidget* parent = nullptr);
    /// Fields filled, for editing a viewer.
    AddExternalViewerDialog(const QString& name, const QString& executable,
                            const QString& commandLine, QWidget* parent = nullptr);
    ~AddExternalViewerDialog() override;

    QString name() const;
    QString executable() const;
    QString commandLine() const;

    /// The frame variables of the "+" menu, in menu order.
    static const QStringList& frameVariables();
    /// Replaces the file dialog of "Browse" (an empty one restores it).
    static void setExecutableChooser(ExecutableChooser chooser);

private:
    void init();

    Ui::AddExternalViewerDialog* ui_ = nullptr;
    QMenu* variableMenu_ = nullptr;
};

}  // namespace dialog
}  // namespace ui
