#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>
#include <memory>

#include "type/NonCopyable.h"
#include "ui/WidgetFactory.h"

namespace ui {

/// The table from an argument's type name to the factory of its input
/// widget, and the static operations through which everything else reaches
/// the factories. Names match exactly (case and blanks count).
class WidgetBuilder : public type::NonCopyable {
public:
    WidgetBuilder();

    static std::shared_ptr<WidgetBuilder> me();

    static widget::Widget* buildWidget(const QString& type,
                                       const std::shared_ptr<plugin::Argument>& argument,
                                       QWidget* parent);
    /// The factory's value; the string "Invalid" for an unknown type.
    static QVariant widgetValue(const widget::Widget* widget, const QString& type);
    static Qt::Alignment labelAlignment(const QString& type);
    static void linkWidgets(const QString& type, widget::Widget* linked, widget::Widget* main,
                            plugin::Argument* argument);
    static void connect(const QString& type, plugin::Argument* argument,
                        const widget::Widget* widget);
    static bool setValue(const QString& type, widget::Widget* widget, const QString& text,
                         bool present);
    static void configureWidget(const QString& type, widget::Widget* widget, const QString& key,
                                const QVariant& value);

    /// The type names of the table, in name order.
    static QStringList typeNames();
    /// The factory of a name; null for an unknown one.
    static std::shared_ptr<IWidgetFactory> factory(const QString& type);

private:
    static std::shared_ptr<IWidgetFactory> knownFactory(const QString& type);

    QMap<QString, std::shared_ptr<IWidgetFactory>> factories_;
};

}  // namespace ui
