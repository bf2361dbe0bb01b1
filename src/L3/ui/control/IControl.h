#pragma once
// The editor kinds of the Preferences dialog: one kind per setting value
// type, each building the row editor of a setting and refreshing it after a
// reset. An editor writes its setting at every change (setValue with quiet
// false: stored and announced); nothing is buffered.
//
// Kinds hold no state: one instance serves every setting of its type names.
// GUI thread only.

#include <QPair>
#include <QStringList>
#include <Qt>
#include <memory>

class QWidget;

namespace config {
class IConfig;
}

namespace ui {
namespace widget {
class ComboWidget;
class Widget;
}  // namespace widget

namespace control {

/// What an editor kind builds: the outer widget that goes into the row's
/// editor cell, and the input widget that is bound to the setting and later
/// refreshed. Both are the same widget where the editor is a single input.
using EditorPair = QPair<QWidget*, widget::Widget*>;

class IControl {
public:
    IControl() = default;
    virtual ~IControl();
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    /// Builds the editor, sets both widgets' tool tips to the setting's
    /// comment and binds the input widget to the setting (read-only state
    /// and the administrator's defaults menu).
    EditorPair createWidget(QWidget* parent, const std::shared_ptr<config::IConfig>& config);
    /// Shows the setting's current value in the input widget of an earlier
    /// createWidget() without writing anything back.
    void updateWidget(QWidget* widget, const std::shared_ptr<config::IConfig>& config);
    /// Where the row's label sits beside the editor.
    Qt::Alignment labelAlignment() const;

protected:
    virtual EditorPair createWidget_(QWidget* parent,
                                     const std::shared_ptr<config::IConfig>& config) = 0;
    virtual void updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) = 0;
    virtual Qt::Alignment labelAlignment_() const;
};

namespace util {
/// The combo's item texts in index order.
QStringList getComboItems(const widget::ComboWidget* combo);
}  // namespace util

}  // namespace control
}  // namespace ui
