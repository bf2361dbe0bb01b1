/*
 * Wraps the virtual hooks of the editor kinds: createWidget() lets the kind build its pair, then
 * adds tool tips and binds the input widget to the setting.
 */
#include "ui/control/IControl.h"

#include <QWidget>

#include "bridge/Widget.h"
#include "config/IConfig.h"
#include "ui/PlainText.h"
#include "ui/widget/inputs/ComboWidget.h"

namespace ui {
namespace control {

IControl::~IControl() = default;

EditorPair IControl::createWidget(QWidget* parent, const std::shared_ptr<config::IConfig>& config) {
    const EditorPair pair = createWidget_(parent, config);
    if (pair.first != nullptr && config) {
        // A submission plug-in's argument describes itself here.
        pair.first->setToolTip(ui::asWritten(config->comment()));
    }
    // Runs after createWidget_, so the kind has already filled and connected the widget. For a
    // single-input editor both halves are one widget, and the same tool tip is simply set twice.
    if (pair.second != nullptr && config) {
        pair.second->associateConfig(config);
        pair.second->setToolTip(ui::asWritten(config->comment()));
    }
    return pair;
}

void IControl::updateWidget(QWidget* widget, const std::shared_ptr<config::IConfig>& config) {
    updateWidget_(widget, config);
}

Qt::Alignment IControl::labelAlignment() const {
    return labelAlignment_();
}

Qt::Alignment IControl::labelAlignment_() const {
    return Qt::AlignVCenter;
}

namespace util {

// A null combo gives an empty list.
QStringList getComboItems(const widget::ComboWidget* combo) {
    QStringList items;
    if (combo == nullptr) {
        return items;
    }
    for (int i = 0; i < combo->count(); ++i) {
        items.append(combo->itemText(i));
    }
    return items;
}

}  // namespace util

}  // namespace control
}  // namespace ui
