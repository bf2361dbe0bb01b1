#pragma once
// Whether a pane is on screen: shown, and some of it not covered (a widget
// of a tab that is not current, or of a dock tabbed behind another, is
// visible but has no visible region). Panes that are not on screen are fed
// when they are shown.

#include <QRegion>
#include <QWidget>

namespace ui {
namespace panes {

inline bool shownOnScreen(const QWidget* widget) {
    return widget != nullptr && widget->isVisible() && !widget->visibleRegion().isEmpty();
}

}  // namespace panes
}  // namespace ui
