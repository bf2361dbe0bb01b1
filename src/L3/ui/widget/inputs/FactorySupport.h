#pragma once

// What the input-widget factories share: checking the widget they are
// handed, bringing a widget's page to the front, and tying a second copy of
// a widget to its argument's own widget.

#include <QObject>
#include <QSignalBlocker>
#include <QString>
#include <functional>

#include "bridge/Argument.h"
#include "bridge/Widget.h"
#include "exception/Assert.h"
#include "ui/WidgetFactory.h"

namespace ui {
namespace widget {
namespace support {

/// The widget as the kind's class; a missing widget or one of another kind
/// is a failed check with `message`, naming `source`.
template <class W>
W* checked(const Widget* widget, const QString& source, int line, const QString& message) {
    exception::zavAssert(widget != nullptr, source, line, message);
    auto* typed = qobject_cast<W*>(const_cast<Widget*>(widget));
    exception::zavAssert(typed != nullptr, source, line, message);
    return typed;
}

inline QString invalidWidgetMessage(const char* factoryName) {
    return QStringLiteral("Invalid widget passed to %1").arg(QLatin1String(factoryName));
}
inline QString setMessage() {
    return QStringLiteral("Trying to set an invalid widget");
}
inline QString connectMessage() {
    return QStringLiteral("Trying to connect an invalid widget");
}
inline QString configureMessage() {
    return QStringLiteral("Trying to configure an invalid widget");
}
inline QString linkToMessage() {
    return QStringLiteral("Trying to link to invalid widget");
}
inline QString linkFromMessage() {
    return QStringLiteral("Trying to link from invalid widget");
}

/// A definition value as an integer: a floating-point number rounded to
/// the nearest, a text that is no integer 0.
int definitionInt(const QVariant& value);

/// When the widget sits in an input widget that is a page of a stacked
/// widget, makes that page current.
void bringPageToFront(QWidget* widget);

/// Every user change of the widget (its change signal) reaches the
/// argument's updateValue and clears a reported problem.
template <class W, class Signal>
void connectChange(plugin::Argument* argument, W* widget, Signal signal) {
    QObject::connect(widget, signal, argument, [argument, widget] {
        widget->clearProblem();
        argument->updateValue();
    });
}

/// Ties `linked` to the argument whose own widget is `main`: the copy shows
/// the argument's value, edits of either reach the other without echoing
/// back, and both reach the argument.
/// `copy(from, to)` copies one widget's state into the other; `text(widget)`
/// is the widget's value as the text the argument takes.
template <class W, class Signal>
void linkPair(const IWidgetFactory& factory, W* linked, W* main, plugin::Argument* argument,
              Signal signal, std::function<void(W* from, W* to)> copy,
              std::function<QString(W*)> text) {
    QObject::disconnect(main, nullptr, nullptr, nullptr);
    QObject::disconnect(linked, nullptr, nullptr, nullptr);
    factory.connect(argument, main);
    factory.setValue(linked, argument->stringValue(), true);
    {
        const QSignalBlocker block(main);
        copy(linked, main);
    }
    // The argument hears of an edit of `main` once, through the connection
    // made above; this one only brings the copy along.
    QObject::connect(main, signal, linked, [main, linked, copy] {
        const QSignalBlocker block(linked);
        copy(main, linked);
    });
    QObject::connect(linked, signal, main, [linked, argument, text] {
        argument->setStringValue(text(linked), true);
        argument->updateValue();
    });
}

}  // namespace support
}  // namespace widget
}  // namespace ui
