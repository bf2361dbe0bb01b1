/*
 * Shows a combo box whose items can stand for values other than their shown texts. Two parallel
 * lists hold the names and values given to addItems(), and currentText() and itemText() translate
 * through them. Setting goes the other way without translation: setCurrentText() takes a shown
 * text, never a value.
 */
#include "ui/widget/inputs/ComboWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>

#include "exception/Assert.h"
#include "ui/widget/inputs/RowForm.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/comboWidget");
}

ComboWidget::ComboWidget(QWidget* parent) : Widget(parent) {
    layout_ = support::beginRowForm(this, "ComboWidget", QSize(400, 20));
    comboBox_ = new QComboBox(this);
    comboBox_->setContextMenuPolicy(Qt::NoContextMenu);
    support::addRowControl(layout_, comboBox_, "comboBox");
    support::endRowForm(this, "ComboWidget");
    connect(comboBox_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ComboWidget::currentIndexChanged);
    connect(comboBox_, &QComboBox::currentTextChanged, this, &ComboWidget::currentTextChanged);
}

ComboWidget::~ComboWidget() = default;

void ComboWidget::addItems(const QStringList& displayNames, const QStringList& values) {
    displayNames_ = displayNames;
    values_ = values;
    // Keeps the lists the same length, so that one position serves both: three names with two
    // values get an empty third value, and a surplus value is dropped. An empty value list stays
    // empty, because that means the names are the values.
    if (!values_.isEmpty()) {
        while (values_.size() < displayNames_.size()) {
            values_.append(QString());
        }
        while (values_.size() > displayNames_.size()) {
            values_.removeLast();
        }
    }
    comboBox_->clear();
    // The first item added to an empty box becomes current and emits the change signals, so both
    // lists are ready before this: a handler can already call currentText().
    comboBox_->addItems(displayNames_);
}

// Extends the box but not the two lists; itemText() gives the shown text for an item beyond the
// values.
void ComboWidget::addItem(const QString& text) {
    comboBox_->addItem(text);
}

void ComboWidget::clear() {
    // The lists go first because clearing the box can emit change signals: a handler calling
    // currentText() then finds no values and gets the shown text, not a failed check.
    displayNames_.clear();
    values_.clear();
    comboBox_->clear();
}

QString ComboWidget::currentText() const {
    const QString shown = comboBox_->currentText();
    if (values_.isEmpty()) {
        return shown;
    }
    // The position comes from the shown text: with names High and Low and values 1 and 2, "Low" is
    // at 1 and yields "2". When a name occurs twice, the first one's value is returned.
    const int position = displayNames_.indexOf(shown);
    // A text typed into an editable box, or an item the typing added, has
    // no value of its own: it stands for itself.
    if (position < 0 && isEditable()) {
        return shown;
    }
    exception::zavAssert(position >= 0, kSource, __LINE__,
                         QStringLiteral("Non existent item '%1'").arg(shown));
    exception::zavAssert(position < values_.size(), kSource, __LINE__,
                         QStringLiteral("The position (%1) of '%2' in a combo is greater than the "
                                        "number of values (%3)")
                             .arg(position)
                             .arg(shown)
                             .arg(values_.size()));
    return values_.at(position);
}

QString ComboWidget::itemText(int index) const {
    // An index equal to count() already fails; valid ones run from 0 to count() - 1.
    exception::zavAssert(index < comboBox_->count(), kSource, __LINE__,
                         QStringLiteral("The index (%1) requested for combo is greater than the "
                                        "number of items (%2)")
                             .arg(index)
                             .arg(comboBox_->count()));
    if (values_.isEmpty() || index >= values_.size()) {
        return comboBox_->itemText(index);
    }
    return values_.at(index);
}

int ComboWidget::count() const {
    return comboBox_->count();
}

void ComboWidget::setCurrentText(const QString& text) {
    // In a box that is not editable, a text that matches no item leaves the selection as it was;
    // an editable box takes it into its edit field.
    comboBox_->setCurrentText(text);
}

void ComboWidget::setCurrentIndex(int index) {
    comboBox_->setCurrentIndex(index);
}

int ComboWidget::currentIndex() const {
    return comboBox_->currentIndex();
}

void ComboWidget::setEditable(bool editable) {
    comboBox_->setEditable(editable);
}

bool ComboWidget::isEditable() const {
    return comboBox_->isEditable();
}

// Null while the box is not editable.
QLineEdit* ComboWidget::lineEdit() const {
    return comboBox_->lineEdit();
}

void ComboWidget::setInsertAlphabetically() {
    // Takes effect only for texts a user enters in an editable box.
    comboBox_->setInsertPolicy(QComboBox::InsertAlphabetically);
}

}  // namespace widget
}  // namespace ui
