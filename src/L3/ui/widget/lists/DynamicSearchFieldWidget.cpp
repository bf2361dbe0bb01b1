/*
 * Wraps one typed editor, chosen by the type of the start value, as the search widget of a single
 * column. Input arrives through the field type object's searchUpdated signal in joinTerms(), which
 * adds the column, stores the joined text and emits it as this widget's own signal. Values,
 * filters and incoming terms pass straight to and from the field type object.
 */
#include "ui/widget/lists/DynamicSearchFieldWidget.h"

#include "exception/Assert.h"
#include "ui/widget/lists/FieldTypeWidget.h"
#include "ui/widget/lists/FieldTypes.h"
#include "ui_DynamicSearchFieldWidget.h"

namespace ui {
namespace widget {

DynamicSearchFieldWidget::DynamicSearchFieldWidget(const QString& name, const QString& fieldName,
                                                   const QVariant& fromValue,
                                                   const QVariant& toValue, QWidget* parent)
    : QWidget(parent),
      fieldType_(fieldtype::buildField(fromValue)),
      name_(name),
      fromValue_(fromValue),
      toValue_(toValue) {
    VN_ASSERT(fieldType_ != nullptr, QStringLiteral("No search field for values of type %1")
                                         .arg(QString::fromLatin1(fromValue.typeName())));
    ui_ = new Ui::DynamicSearchFieldWidget;
    ui_->setupUi(this);
    // Connected before the editor is built: the terms a kind gives while
    // being built already make the search term.
    connect(fieldType_.get(), &fieldtype::FieldTypeWidget::searchUpdated, this,
            &DynamicSearchFieldWidget::joinTerms);
    fieldType_->setName(name);
    // Terms emitted during this call come before anyone can connect to this widget, so the first
    // search term has to be read with searchTerm().
    QWidget* editor = fieldType_->buildWidget(fieldName, fromValue, toValue);
    ui_->fieldLayout->addWidget(editor);
}

DynamicSearchFieldWidget::~DynamicSearchFieldWidget() {
    // The editor goes with the widget tree; the field type object must not
    // outlive the connection to this widget.
    if (fieldType_) {
        disconnect(fieldType_.get(), nullptr, this, nullptr);
    }
    // Frees only the generated holder object; the widgets it points to are children of this widget
    // and go with it.
    delete ui_;
}

QVariant DynamicSearchFieldWidget::fromValue() const {
    return fieldType_->fromValue();
}

QVariant DynamicSearchFieldWidget::toValue() const {
    return fieldType_->toValue();
}

void DynamicSearchFieldWidget::set(const QList<model::Term>& terms) {
    fieldType_->set(terms);
}

QList<model::Filter> DynamicSearchFieldWidget::filters() const {
    return fieldType_->filters();
}

// Plain concatenation, so a term must bring its own operator: name "Priority" with terms ":>=10"
// and ":<=20" and separator "," gives "priority:>=10,priority:<=20". The text is stored before the
// signal, so a listener calling searchTerm() sees the new one.
void DynamicSearchFieldWidget::joinTerms(const QStringList& terms) {
    const QString column = name_.toLower();
    QStringList prefixed;
    prefixed.reserve(terms.size());
    for (const QString& term : terms) {
        prefixed << column + term;
    }
    searchTerm_ = prefixed.join(fieldtype::termSeparator());
    emit searchUpdated(searchTerm_);
}

}  // namespace widget
}  // namespace ui
