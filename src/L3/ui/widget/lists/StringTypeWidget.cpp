/*
 * Turns the text of one line edit into search terms and filters. Each change of the text, typed or
 * put there by set_(), runs through textChanged(), which rebuilds both from the whole text and
 * then announces the terms.
 */
#include "ui/widget/lists/StringTypeWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>

namespace ui {
namespace widget {
namespace fieldtype {

StringTypeWidget::StringTypeWidget(QObject* parent) : FieldTypeWidget(parent) {}

QWidget* StringTypeWidget::buildWidget_(const QString& fieldName, const QVariant& /*from*/,
                                        const QVariant& /*to*/) {
    // Kept because textChanged() names this field in each filter it makes.
    fieldName_ = fieldName;
    auto* frame = new QFrame();
    auto* layout = new QHBoxLayout(frame);
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    lineEdit_ = new QLineEdit(frame);
    layout->addWidget(lineEdit_);
    connect(lineEdit_, &QLineEdit::textChanged, this, &StringTypeWidget::textChanged);
    frame->adjustSize();
    return frame;
}

std::shared_ptr<FieldTypeWidget> StringTypeWidget::create_() const {
    return std::make_shared<StringTypeWidget>();
}

void StringTypeWidget::textChanged(const QString& text) {
    // The separator is matched as plain text (a "|" or "." separator must
    // not cut between every character); blanks around it are dropped,
    // empty parts kept. An empty separator cuts nothing.
    const QString separator = termSeparator();
    // With the separator "|", the text "a | b||c" gives "a", "b", "" and "c". Blanks at the two
    // ends of the text stay.
    const QStringList parts =
        separator.isEmpty()
            ? QStringList{text}
            : text.split(QRegularExpression(
                  QStringLiteral("\\s*%1\\s*").arg(QRegularExpression::escape(separator))));
    const QString contains = containsOperator();
    QStringList terms;
    filters_.clear();
    for (const QString& part : parts) {
        // The term carries the operator in front, the filter the bare part. An empty text still
        // gives one term, the operator alone.
        terms << contains + part;
        filters_.append(model::Filter(fieldName_, QStringLiteral(" ILIKE "), part));
    }
    // Set before the signal, so that its receivers find values and filters that match the terms.
    fromValue_ = text;
    toValue_ = text;
    emit searchUpdated(terms);
}

void StringTypeWidget::set_(const QList<model::Term>& terms) {
    // The editor is null before buildWidget_() and after its widget tree is deleted. An empty list
    // leaves the text as it is.
    if (terms.isEmpty() || !lineEdit_) {
        return;
    }
    QStringList values;
    for (const model::Term& term : terms) {
        values << term.value;
    }
    // The line edit signals only a text that differs, so setting the same terms again announces
    // nothing.
    lineEdit_->setText(values.join(termSeparator()));
}

}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
