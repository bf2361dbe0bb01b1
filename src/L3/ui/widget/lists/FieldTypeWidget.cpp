/*
 * Common base of the typed search fields: its public calls forward to protected virtuals that each
 * kind implements, while free functions supply the separator and operator texts. Those texts serve
 * both directions, building terms from input and recognising the operators of incoming terms, so
 * the two agree only while the settings stay the same.
 */
#include "ui/widget/lists/FieldTypeWidget.h"

#include "config/ConfigManager.h"
#include "config/SettingsCatalogue.h"

namespace ui {
namespace widget {
namespace fieldtype {

namespace {
// Asks the configuration on every call and keeps no copy here, so a changed setting counts from
// the next call on.
QString settingText(const type::ConfigDetail& detail) {
    return config::ConfigManager::config(detail)->value().toString();
}
}  // namespace

FieldTypeWidget::FieldTypeWidget(QObject* parent) : QObject(parent) {}

FieldTypeWidget::~FieldTypeWidget() = default;

QWidget* FieldTypeWidget::buildWidget(const QString& fieldName, const QVariant& from,
                                      const QVariant& to) {
    return buildWidget_(fieldName, from, to);
}

std::shared_ptr<FieldTypeWidget> FieldTypeWidget::create() const {
    return create_();
}

void FieldTypeWidget::set(const QList<model::Term>& terms) {
    set_(terms);
}

QString termSeparator() {
    return settingText(config::constants::configUIFilterTermSeparator);
}
QString containsOperator() {
    return settingText(config::constants::configUIFilterColumnEqualTo);
}
QString greaterOrEqualOperator() {
    return settingText(config::constants::configUIFilterColumnGreaterOrEqualTo);
}
QString lessOrEqualOperator() {
    return settingText(config::constants::configUIFilterColumnLessOrEqualTo);
}
QString greaterThanOperator() {
    return settingText(config::constants::configUIFilterColumnGreaterThan);
}
QString lessThanOperator() {
    return settingText(config::constants::configUIFilterColumnLessThan);
}

}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
