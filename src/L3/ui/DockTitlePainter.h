#pragma once
// A dock paints its title bar's text with a copy of the application font
// that it took when it was made (as long as its own font is the
// application's): after a font change its title bar grows with the new
// font but the title keeps the old size. The painter, installed on the
// docks after such a change, paints their titles as the dock does, with the
// dock's font at the time of painting (a floating one too where the dock
// draws its own frame, as on X11; elsewhere the window system does).

#include <QObject>

class QWidget;

namespace ui {

class DockTitlePainter : public QObject {
    Q_OBJECT
public:
    /// Has every dock below `window` paint its title with its current font
    /// (once per dock; docks made later copy the new font themselves).
    static void follow(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DockTitlePainter(QObject* parent);
};

}  // namespace ui
