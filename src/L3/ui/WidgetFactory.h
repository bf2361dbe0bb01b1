#pragma once

#include <QString>
#include <QVariant>
#include <Qt>
#include <memory>

class QWidget;

namespace plugin {
class Argument;
}

namespace ui {
namespace widget {
class Widget;
}

/// One argument kind's input widget: builds it for an argument and reads,
/// sets, connects, links and reconfigures it. Values cross as text.
class IWidgetFactory {
public:
    virtual ~IWidgetFactory() = default;

    widget::Widget* create(const std::shared_ptr<plugin::Argument>& argument,
                           QWidget* parent) const {
        return create_(argument, parent);
    }
    QVariant value(const widget::Widget* widget) const { return value_(widget); }
    Qt::Alignment labelAlignment() const { return labelAlignment_(); }
    void linkWidgets(widget::Widget* linked, widget::Widget* main,
                     plugin::Argument* argument) const {
        linkWidgets_(linked, main, argument);
    }
    void connect(plugin::Argument* argument, const widget::Widget* widget) const {
        connect_(argument, widget);
    }
    /// Shows the value that the text names; true when the widget changed.
    bool setValue(widget::Widget* widget, const QString& text, bool present) const {
        return setValue_(widget, text, present);
    }
    void configure(widget::Widget* widget, const QString& key, const QVariant& value) {
        configure_(widget, key, value);
    }

protected:
    virtual widget::Widget* create_(const std::shared_ptr<plugin::Argument>& argument,
                                    QWidget* parent) const = 0;
    virtual QVariant value_(const widget::Widget* widget) const = 0;
    virtual Qt::Alignment labelAlignment_() const { return Qt::AlignVCenter; }
    virtual void linkWidgets_(widget::Widget* linked, widget::Widget* main,
                              plugin::Argument* argument) const = 0;
    virtual void connect_(plugin::Argument* argument, const widget::Widget* widget) const = 0;
    virtual bool setValue_(widget::Widget* widget, const QString& text, bool present) const = 0;
    virtual void configure_(widget::Widget* /*widget*/, const QString& /*key*/,
                            const QVariant& /*value*/) {}
};

}  // namespace ui
