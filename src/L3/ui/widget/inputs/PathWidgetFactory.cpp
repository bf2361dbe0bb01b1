/*
 * Sets up a browse widget for path arguments and keeps it, its linked copy and the argument in
 * step. create_ translates the keys of the argument's definition into widget settings, and
 * configure_ can replace the items later. Unlike a plain one-way connection, linkWidgets_ wires
 * the two widgets to each other by hand, with signal blockers to stop a change from running in
 * circles. Where a single text is needed, the path at index 0 stands for the widget's value.
 */
#include "ui/widget/inputs/PathWidgetFactory.h"

#include <QSizePolicy>

#include "ui/widget/inputs/FactorySupport.h"
#include "ui/widget/inputs/FileSystemBrowseWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/pathWidgetFactory");
}

Widget* PathWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                   QWidget* parent) const {
    auto* widget = new FileSystemBrowseWidget(parent);
    widget->associateArgument(argument);
    if (fileMode_) {
        widget->forceFileMode(true);
    }
    const auto& definition = argument->config();
    if (definition.contains(QStringLiteral("label"))) {
        widget->setButtonText(definition.value(QStringLiteral("label")).toString());
    }
    if (definition.contains(QStringLiteral("default"))) {
        widget->setPath(definition.value(QStringLiteral("default")).toString());
    }
    // Either sign is enough: a type such as "combo_path" switches on several paths by its prefix,
    // and a plain "path" does so when its definition has "items". The mode is set before the items
    // are handed over.
    widget->setMultiPath(argument->type().startsWith(QLatin1String("combo")) ||
                         definition.contains(QStringLiteral("items")));
    if (definition.contains(QStringLiteral("items"))) {
        widget->setPath(definition.value(QStringLiteral("items")).toStringList());
    }
    if (definition.contains(QStringLiteral("use_native_separators"))) {
        widget->setUseNativeSeparators(
            definition.value(QStringLiteral("use_native_separators")).toBool());
    }
    if (definition.contains(QStringLiteral("build_path"))) {
        widget->setBuildPath(definition.value(QStringLiteral("build_path")).toBool());
    }
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return widget;
}

QVariant PathWidgetFactory::value_(const Widget* widget) const {
    // The widget's path object itself is wrapped, not a string, so a receiver has to take it out
    // of the QVariant as that type.
    return QVariant::fromValue(
        support::checked<FileSystemBrowseWidget>(widget, kSource, __LINE__,
                                                 support::invalidWidgetMessage("PathWidgetFactory"))
            ->path());
}

void PathWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                     plugin::Argument* argument) const {
    auto* copy = support::checked<FileSystemBrowseWidget>(linked, kSource, __LINE__,
                                                          support::linkToMessage());
    auto* own = support::checked<FileSystemBrowseWidget>(main, kSource, __LINE__,
                                                         support::linkFromMessage());
    // Drops everything connected to the signals of both widgets, including an earlier connect_ or
    // link. Without this, linking again would leave two handlers for one change.
    QObject::disconnect(own, nullptr, nullptr, nullptr);
    QObject::disconnect(copy, nullptr, nullptr, nullptr);
    // Restores the main widget's route to the argument, which the disconnect has just removed. The
    // copy gets no such connection, because its handler below writes to the argument itself.
    connect_(argument, own);
    // The argument's text goes to the copy first and from there to the main widget, so both start
    // out from the argument's value.
    setValue_(copy, argument->stringValue(), true);
    {
        // Without the block, this first alignment would be written back to the argument as if the
        // user had made a change.
        const QSignalBlocker block(own);
        own->setPath(copy->path().path(0));
    }
    QObject::connect(own, &FileSystemBrowseWidget::textChanged, copy, [copy](const QString& text) {
        // Setting the copy would otherwise emit its textChanged, and that handler would set the
        // main widget again.
        const QSignalBlocker block(copy);
        copy->setPath(text);
    });
    QObject::connect(copy, &FileSystemBrowseWidget::textChanged, own,
                     [own, argument](const QString& text) {
                         {
                             // The block also cuts off the connection made by connect_, which is
                             // why the argument is updated explicitly after it. The argument is
                             // held as a bare pointer and has to outlive this connection.
                             const QSignalBlocker block(own);
                             own->setPath(text);
                         }
                         argument->setStringValue(text, true);
                         argument->updateValue();
                     });
}

void PathWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    support::connectChange(argument,
                           support::checked<FileSystemBrowseWidget>(widget, kSource, __LINE__,
                                                                    support::connectMessage()),
                           &FileSystemBrowseWidget::textChanged);
}

bool PathWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    auto* typed =
        support::checked<FileSystemBrowseWidget>(widget, kSource, __LINE__, support::setMessage());
    if (typed->path().path(0) == text) {
        return false;
    }
    support::bringPageToFront(typed);
    // Listeners are not told of a value that came from outside; the return value tells the caller
    // that the field was set.
    const QSignalBlocker block(typed);
    typed->setPath(present ? text : QString());
    return true;
}

void PathWidgetFactory::configure_(Widget* widget, const QString& key, const QVariant& value) {
    auto* typed = support::checked<FileSystemBrowseWidget>(widget, kSource, __LINE__,
                                                           support::configureMessage());
    // Other keys are ignored without a message.
    if (key == QLatin1String("items")) {
        typed->setPath(value.toStringList());
    }
}

}  // namespace widget
}  // namespace ui
