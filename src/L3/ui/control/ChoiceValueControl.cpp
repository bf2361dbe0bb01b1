/*
 * Edits a pair of choice list and selected text through a combo box inside a frame. createWidget_
 * fills the combo from the setting and then connects it, so that each change of text writes a new
 * pair; updateWidget_ refills it with signals blocked. The written list contains the selection,
 * which is what updateWidget_ asserts on.
 */
#include "ui/control/ChoiceValueControl.h"

#include <QFrame>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "config/IConfig.h"
#include "exception/Assert.h"
#include "ui/widget/inputs/ComboWidget.h"

namespace ui {
namespace control {

ChoiceValue ChoiceValueControl::readChoice(const QVariant& value) {
    const int id = qMetaTypeId<ChoiceValue>();
    if (value.userType() == id) {
        return value.value<ChoiceValue>();
    }
    // convert() works in place, so it needs a copy of the const argument.
    QVariant copy = value;
    if (copy.isValid() && copy.convert(id)) {
        return copy.value<ChoiceValue>();
    }
    return ChoiceValue();
}

EditorPair ChoiceValueControl::createWidget_(QWidget* parent,
                                             const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(parent != nullptr, QStringLiteral("Invalid parent widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    auto* frame = new QFrame(nullptr);
    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* combo = new widget::ComboWidget(frame);
    combo->setMinimumWidth(100);
    layout->addWidget(combo);

    const ChoiceValue choice = readChoice(config->value());
    QStringList sorted = choice.first;
    sorted.sort(Qt::CaseSensitive);
    combo->addItems(sorted, QStringList());
    // Not editable yet, so this selects the equal item (or keeps the first).
    combo->setCurrentText(choice.second);
    combo->setEditable(config->editable());
    if (config->editable()) {
        combo->setInsertAlphabetically();
    }
    // lineEdit() is null for a combo that is not editable, so only an editable one adds entries.
    if (QLineEdit* line = combo->lineEdit()) {
        QObject::connect(line, &QLineEdit::editingFinished, combo, [combo] {
            const QString text = combo->currentText();
            // Keeps a finished entry once; confirming an existing text adds nothing.
            if (!util::getComboItems(combo).contains(text, Qt::CaseSensitive)) {
                combo->addItem(text);
            }
        });
    }
    QObject::connect(combo, &widget::ComboWidget::currentTextChanged, combo,
                     [combo, config](const QString& text) {
                         QStringList items = util::getComboItems(combo);
                         items.sort(Qt::CaseSensitive);
                         // With items a and c, typing "bd" first writes ([b, a, c], b), then ([bd,
                         // a, c], bd). The partial "b" does not linger, because the list is
                         // rebuilt from the combo and not from the setting.
                         if (!items.contains(text, Qt::CaseSensitive)) {
                             items.prepend(text);
                         }
                         config->setValue(QVariant::fromValue(ChoiceValue(items, text)), false);
                     });
    return {frame, combo};
}

void ChoiceValueControl::updateWidget_(QWidget* widget,
                                       const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    const ChoiceValue choice = readChoice(config->value());
    VN_ASSERT(choice.first.contains(choice.second, Qt::CaseSensitive),
              QStringLiteral("Preference '%1::%2' value is not in choice list")
                  .arg(config->details().area, config->details().key));
    if (auto* combo = qobject_cast<widget::ComboWidget*>(widget)) {
        // clear() and addItems() change the current text, which would otherwise write half-filled
        // lists to the setting.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(choice.first, QStringList());
        combo->setCurrentText(choice.second);
    }
}

}  // namespace control
}  // namespace ui
