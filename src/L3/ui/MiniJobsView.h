#pragma once
// The compact, always-on-top job list: one job dock linked to the main job
// list (same name, columns, fetch, levels and statuses) and fed by the same
// change feed. The system-wide hot key (UI_MINIUI_SHORTCUT) shows and hides
// it through the main window's toggleMiniJobView(), which calls toggle().
// Closing it stores its geometry and state under "mini_geometry" and
// "mini_windowState"; building it restores them. GUI thread only.

#include <QMainWindow>

namespace Ui {
class MiniJobsView;
}

namespace ui {

class ListDocks;
class VornUIMainWindow;

namespace widget {
class CustomModelViewDock;
}

class MiniJobsView : public QMainWindow {
    Q_OBJECT
public:
    /// The main window passes itself and no parent; it outlives this window.
    explicit MiniJobsView(VornUIMainWindow* mainWindow, QWidget* parent = nullptr);
    /// For a rig without a main window: the lists it would hold, which
    /// outlive this window.
    explicit MiniJobsView(ListDocks* lists, QWidget* parent = nullptr);
    ~MiniJobsView() override;

    /// Links the dock to the main job list and to the change feed, then
    /// restores the saved geometry and state. Once, after the main job
    /// dock is configured.
    void init();
    /// Hides the window when visible, else shows and activates it.
    void toggle();

    widget::CustomModelViewDock* jobsDock() const { return dock_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::MiniJobsView* ui_;
    void build();
    /// The window's lists, or the rig's.
    ListDocks* lists() const;

    VornUIMainWindow* mainWindow_ = nullptr;
    ListDocks* lists_ = nullptr;
    widget::CustomModelViewDock* dock_ = nullptr;
};

}  // namespace ui
