#pragma once
// Lists the current user's saved window layouts and lets the user pick the
// ones to remove; removeLayoutsAfterAsking() is the whole "Remove
// Layout(s)" flow of the Layouts menu. GUI thread only.

#include <QDialog>
#include <QStringList>
#include <functional>

namespace Ui {
class RemoveLayoutDialog;
}

namespace ui {
namespace dialog {

class RemoveLayoutDialog : public QDialog {
    Q_OBJECT
public:
    explicit RemoveLayoutDialog(QWidget* parent = nullptr);
    ~RemoveLayoutDialog() override;

    /// The names of the selected layouts, in selection order.
    QStringList selectedLayouts() const;

private:
    Ui::RemoveLayoutDialog* ui_;
};

/// Runs the dialog; unless cancelled asks "Remove layout%1?" (key
/// "showDialog/VORNUI_REMOVE_LAYOUTS") and on Yes removes the selected
/// layouts from the store, then calls `afterRemoval` (the window reloads
/// its user layouts and rebuilds its Layouts menu).
void removeLayoutsAfterAsking(const std::function<void()>& afterRemoval);

}  // namespace dialog
}  // namespace ui
