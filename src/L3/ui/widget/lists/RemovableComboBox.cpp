/*
 * Wraps a combo box and a remove button from a designer form and passes their signals on as its
 * own. The remove button only reports the click; taking the level away is left to whoever listens.
 * The button takes its size from the combo box, so it is set up again at each show.
 */
#include "ui/widget/lists/RemovableComboBox.h"

#include "ui/widget/lists/DockIcons.h"
#include "ui_RemovableComboBox.h"

namespace ui {
namespace widget {

RemovableComboBox::RemovableComboBox(QWidget* parent)
    : QWidget(parent), ui_(new Ui::RemovableComboBox) {
    ui_->setupUi(this);
    connect(ui_->comboBox, &QComboBox::currentTextChanged, this,
            &RemovableComboBox::currentTextChanged);
    connect(ui_->removeButton, &QToolButton::released, this,
            &RemovableComboBox::removeButtonClicked);
}

RemovableComboBox::~RemovableComboBox() {
    // Frees only the form's holder; the child widgets are deleted by the QWidget base.
    delete ui_;
}

void RemovableComboBox::addItems(const QStringList& texts) {
    ui_->comboBox->addItems(texts);
}
int RemovableComboBox::currentIndex() const {
    return ui_->comboBox->currentIndex();
}
QString RemovableComboBox::itemText(int index) const {
    return ui_->comboBox->itemText(index);
}
QString RemovableComboBox::currentText() const {
    return ui_->comboBox->currentText();
}
void RemovableComboBox::setCurrentIndex(int index) {
    ui_->comboBox->setCurrentIndex(index);
}
void RemovableComboBox::setCurrentText(const QString& text) {
    ui_->comboBox->setCurrentText(text);
}
int RemovableComboBox::count() const {
    return ui_->comboBox->count();
}
// Blocking does not count: a single call with false unblocks, however many calls with true came
// before.
void RemovableComboBox::blockComboSignals(bool block) {
    ui_->comboBox->blockSignals(block);
}

bool RemovableComboBox::contains(const QString& text) const {
    // The whole text must match: "Pool" finds "pool" but not "pool 2".
    return ui_->comboBox->findData(text, Qt::DisplayRole, Qt::MatchFixedString) >= 0;
}

void RemovableComboBox::updateButton() {
    if (ui_->removeButton == nullptr || ui_->comboBox == nullptr) {
        return;
    }
    ui_->removeButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int h = ui_->comboBox->height();
    // A square button as high as the combo box, with 4 pixels around the icon: a height of 24
    // gives a 16 pixel icon.
    support::tintDockButton(ui_->removeButton, QStringLiteral("remove.png"), QSize(h, h),
                            QSize(h - 8, h - 8));
}

void RemovableComboBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateGeometry();
    updateButton();
}

}  // namespace widget
}  // namespace ui
