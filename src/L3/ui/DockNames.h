#pragma once
// Dock titles with room around the name, as the dock tabs show them.

class QDockWidget;

namespace ui {
namespace util {

/// The title becomes "  <title>   " (two blanks before, three after).
void padOutDockName(QDockWidget* dock);

}  // namespace util
}  // namespace ui
