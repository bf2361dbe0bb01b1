#pragma once
// The window's docks stand in two areas, the lists on the left and the
// panes on the right, with no central widget between them. Qt hands a
// resized window's width to such areas as if they wanted the same size: a
// split the user or a layout chose drifts to halves as the window grows,
// and a list that fitted its columns cuts them. The split keeps the left
// area's share of the width through the window's resizes; the share is the
// one a built-in layout names (where the window is wide enough for the
// panes' tabs beside it), the one saved with the window's state or with
// the user's own layout (what the window shows after restoring one saved
// without it), or the one the user drags the separator between the two
// areas to.

#include <QObject>

class QDockWidget;
class QMainWindow;

namespace ui {

class DockSplit : public QObject {
    Q_OBJECT
public:
    /// Watches `window` (its parent) for drags of the separator between
    /// its two dock areas.
    explicit DockSplit(QMainWindow* window);

    /// The left area takes `share` of the docks' width from now on (at once
    /// when the window is laid out, else when it shows), less where the
    /// right area's tabs would not show whole (never less than half).
    void setLeftShare(double share);
    /// The share is whatever the window shows once its arrangement is
    /// laid out: now when it is on screen, else at its first show.
    void keepShownSplit();
    /// The share saved with the window's state comes back as it was saved
    /// (at once when the window is laid out, else when it shows). Measured
    /// after the restore instead, it was the share the toolkit made of the
    /// saved widths in a window of another size before its first show: the
    /// split came back tens of pixels off after each restart. A share out
    /// of (0, 1) measures what shows instead.
    void restoreShare(double share);
    /// The window was shown or resized: the areas get their shares again.
    void windowLaidOut();

    /// The left area's share of the docks' width as the window shows it
    /// now, -1 when it shows no docks on both sides.
    double shownShare() const;
    /// The left area's share of the docks' width, -1 while unknown.
    double leftShare() const { return share_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Areas {
        int left = 0;   // the widest docked, shown dock on the left
        int right = 0;  // and on the right
        QDockWidget* leftDock = nullptr;
        QDockWidget* rightDock = nullptr;
    };
    Areas areas() const;
    void measure();
    void apply();
    /// The width the tabs of the right area's tabbed docks need whole.
    int paneTabsWidth(const Areas& now) const;

    QMainWindow* window_;
    double share_ = -1.0;
    // The share is a layout's, not one the user made: the panes' tabs are
    // given their room first.
    bool roomForPaneTabs_ = false;
    bool draggingSplit_ = false;
    bool measureWhenShown_ = false;
    // A new font (or theme) is to be measured once its events are through.
    bool fitToFontDue_ = false;
};

}  // namespace ui
