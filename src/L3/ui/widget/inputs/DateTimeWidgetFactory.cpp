/*
 * Creates date and time widgets for plugin arguments and carries their values to and from text. A
 * new widget takes its definition's default if that parses; later values arrive through setValue_
 * and leave through value_, both in the kFormat pattern. Edits reach the argument through
 * connect_, and linkWidgets_ keeps a second widget in step with the argument's own.
 */
#include "ui/widget/inputs/DateTimeWidgetFactory.h"

#include "ui/widget/inputs/DateTimeWidget.h"
#include "ui/widget/inputs/FactorySupport.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/datetimeWidgetFactory");
// Has minutes but no seconds, so a time of 10:15:42 leaves as 10:15 and reads back as 10:15:00.
const QString kFormat = QStringLiteral("yyyy/MM/dd hh:mm");
}  // namespace

Widget* DateTimeWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                       QWidget* parent) const {
    auto* widget = new DateTimeWidget(parent);
    widget->associateArgument(argument);
    const auto& definition = argument->config();
    if (definition.contains(QStringLiteral("default"))) {
        const QString text = definition.value(QStringLiteral("default")).toString();
        // The default is read in Qt's text form, such as "Wed May 20 03:40:13 1998", not in
        // kFormat. If it does not parse, the time set by the constructor stays.
        const QDateTime wanted = QDateTime::fromString(text, Qt::TextDate);
        if (wanted.isValid()) {
            widget->setDateTime(wanted);
        } else {
            widget->reportProblem(QObject::tr("'%1' is not a date and time; the field shows %2.")
                                      .arg(text, widget->dateTime().toString(kFormat)));
        }
    }
    return widget;
}

QVariant DateTimeWidgetFactory::value_(const Widget* widget) const {
    return support::checked<DateTimeWidget>(widget, kSource, __LINE__,
                                            support::invalidWidgetMessage("DateTimeWidgetFactory"))
        ->dateTime()
        .toString(kFormat);
}

void DateTimeWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                         plugin::Argument* argument) const {
    auto* copy =
        support::checked<DateTimeWidget>(linked, kSource, __LINE__, support::linkToMessage());
    auto* own =
        support::checked<DateTimeWidget>(main, kSource, __LINE__, support::linkFromMessage());
    // The first function copies the whole QDateTime between the widgets, while the second gives
    // the argument text cut to the minute.
    support::linkPair<DateTimeWidget>(
        *this, copy, own, argument, &DateTimeWidget::dateTimeChanged,
        [](DateTimeWidget* from, DateTimeWidget* to) { to->setDateTime(from->dateTime()); },
        [](DateTimeWidget* w) { return w->dateTime().toString(kFormat); });
}

void DateTimeWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    support::connectChange(
        argument,
        support::checked<DateTimeWidget>(widget, kSource, __LINE__, support::connectMessage()),
        &DateTimeWidget::dateTimeChanged);
}

bool DateTimeWidgetFactory::setValue_(Widget* widget, const QString& text, bool /*present*/) const {
    auto* typed =
        support::checked<DateTimeWidget>(widget, kSource, __LINE__, support::setMessage());
    support::bringPageToFront(typed);
    // Holds back the widget's dateTimeChanged, so a value coming from the argument is not sent
    // back to it as an edit.
    const QSignalBlocker block(typed);
    // Empty text resets the field to five minutes from now, as in a new widget.
    if (text.isEmpty()) {
        typed->setDateTime(QDateTime::currentDateTime().addSecs(300));
        typed->clearProblem();
        return true;
    }
    const QDateTime wanted = QDateTime::fromString(text, kFormat);
    if (wanted.isValid()) {
        typed->setDateTime(wanted);
        typed->clearProblem();
    } else {
        typed->reportProblem(QObject::tr("'%1' is not a date and time of the form %2; the field "
                                         "keeps %3.")
                                 .arg(text, kFormat, typed->dateTime().toString(kFormat)));
    }
    return true;
}

}  // namespace widget
}  // namespace ui
