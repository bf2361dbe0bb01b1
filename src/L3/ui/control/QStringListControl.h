#pragma once

#include <functional>

#include "ui/control/IControl.h"

class QListWidget;

namespace ui {
namespace control {

/// Edits a string-list setting as a list edited in place, with add and
/// remove buttons below it; the whole list is written after every change
/// (blank entries left out, order and duplicates kept). A setting whose key
/// value "list_type" is "directory" adds entries by choosing a directory.
class QStringListControl : public IControl {
public:
    QStringListControl() = default;
    ~QStringListControl() override = default;

    /// How directory mode asks for a directory (a dialog by default; an
    /// empty answer adds nothing). Tests put a stand-in here.
    using DirectoryChooser = std::function<QString(QWidget* parent)>;
    static void setDirectoryChooser(DirectoryChooser chooser);

protected:
    EditorPair createWidget_(QWidget* parent,
                             const std::shared_ptr<config::IConfig>& config) override;
    void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) override;
    Qt::Alignment labelAlignment_() const override { return Qt::AlignTop; }
};

namespace util {
/// Writes the list's entry texts, without the empty ones, as a string list.
void storeStringListSettings(const std::shared_ptr<config::IConfig>& config,
                             const QListWidget* list);
}  // namespace util

}  // namespace control
}  // namespace ui
