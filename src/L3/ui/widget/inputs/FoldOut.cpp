/*
 * Swaps an input between its text field and its fold-out editor.
 */
#include "ui/widget/inputs/FoldOut.h"

#include <QWidget>

namespace ui {
namespace widget {
namespace support {

void toggleFoldOut(QWidget* editor, QWidget* textField, const std::function<void()>& load) {
    if (!editor->isHidden()) {
        editor->hide();
        textField->show();
        return;
    }
    // Runs before the editor is shown, so it appears already filled.
    if (load) {
        load();
    }
    editor->show();
    textField->hide();
}

}  // namespace support
}  // namespace widget
}  // namespace ui
