/*
 * Keeps a table from type names to shared factory objects and forwards widget work to the factory
 * that a name selects. The constructor fills the table and nothing here changes it afterwards; the
 * static operations reach it through me(), which builds one shared builder on first use. factory()
 * answers null for an unknown name, while knownFactory() asserts on one. The factory is chosen by
 * the name passed in and not from the widget, so a widget must later be used with a name that
 * leads to the kind of factory that built it.
 */
#include "ui/WidgetBuilder.h"

#include <mutex>

#include "bridge/Argument.h"
#include "config/Constants.h"
#include "exception/Assert.h"
#include "ui/widget/inputs/BoolWidgetFactory.h"
#include "ui/widget/inputs/ComboWidgetFactory.h"
#include "ui/widget/inputs/DateTimeWidgetFactory.h"
#include "ui/widget/inputs/FloatWidgetFactory.h"
#include "ui/widget/inputs/IntWidgetFactory.h"
#include "ui/widget/inputs/ListWidgetFactory.h"
#include "ui/widget/inputs/PathWidgetFactory.h"
#include "ui/widget/inputs/RequirementsWidgetFactory.h"
#include "ui/widget/inputs/ReservationsWidgetFactory.h"
#include "ui/widget/inputs/SelectorStringWidgetFactory.h"
#include "ui/widget/inputs/StringWidgetFactory.h"
#include "ui/widget/inputs/TableWidgetFactory.h"
#include "ui/widget/inputs/TextWidgetFactory.h"
#include "util/Memory.h"

namespace ui {

namespace {

const QString kSource = QStringLiteral("src/L3/ui/widgetBuilder");

// Returned by reference so that me() can fill it in; it starts out null. As a function-local
// static it exists from the first call, whatever the initialisation order of other globals.
std::shared_ptr<WidgetBuilder>& instance() {
    static std::shared_ptr<WidgetBuilder> builder;
    return builder;
}

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Rejects only the empty name. A blank such as " " passes here and then fails in the lookup. The
// reported line is the one in this function, whichever operation called it.
void checkType(const QString& type) {
    exception::zavAssert(!type.isEmpty(), kSource, __LINE__, QStringLiteral("Invalid widget type"));
}

}  // namespace

// Several names may share one factory object, so an alias costs only another insert. QMap::insert
// replaces the entry of an equal key, so each name must differ from the others or the later line
// silently wins.
WidgetBuilder::WidgetBuilder() {
    using namespace config::constants;
    using namespace widget;
    const auto floats = ::util::newPtr<FloatWidgetFactory>();
    const auto strings = ::util::newPtr<StringWidgetFactory>();
    const auto bools = ::util::newPtr<BoolWidgetFactory>();
    // The flag is the only difference between the two path factories: "path" and "combo_path" get
    // false, "filename" and "combo_file" get true.
    const auto directories = ::util::newPtr<PathWidgetFactory>(false);
    const auto files = ::util::newPtr<PathWidgetFactory>(true);
    factories_.insert(::util::stringTypeInt, ::util::newPtr<IntWidgetFactory>());
    factories_.insert(::util::stringTypeFloat, floats);
    // A choice value shares the float factory; the combo factory is reached only through the
    // separate name "combo".
    factories_.insert(::util::stringTypeChoiceValue, floats);
    factories_.insert(QStringLiteral("combo"), ::util::newPtr<ComboWidgetFactory>());
    factories_.insert(::util::stringTypeTable, ::util::newPtr<TableWidgetFactory>());
    factories_.insert(::util::stringTypeString, strings);
    factories_.insert(QStringLiteral("name"), strings);
    factories_.insert(::util::stringTypeText, ::util::newPtr<TextWidgetFactory>());
    factories_.insert(::util::stringTypeBool, bools);
    factories_.insert(::util::stringTypeBoolean, bools);
    factories_.insert(QStringLiteral("flag"), bools);
    factories_.insert(QStringLiteral("path"), directories);
    factories_.insert(QStringLiteral("filename"), files);
    factories_.insert(QStringLiteral("combo_path"), directories);
    factories_.insert(QStringLiteral("combo_file"), files);
    factories_.insert(QStringLiteral("datetime"), ::util::newPtr<DateTimeWidgetFactory>());
    factories_.insert(QStringLiteral("list"), ::util::newPtr<ListWidgetFactory>());
    factories_.insert(QStringLiteral("selectorString"),
                      ::util::newPtr<SelectorStringWidgetFactory>());
    factories_.insert(QStringLiteral("reservations"), ::util::newPtr<ReservationsWidgetFactory>());
    factories_.insert(QStringLiteral("requirements"), ::util::newPtr<RequirementsWidgetFactory>());
}

std::shared_ptr<WidgetBuilder> WidgetBuilder::me() {
    // A failed construction leaves no builder, so the next call tries again.
    const std::lock_guard<std::mutex> lock(instanceMutex());
    // Tested under the lock, so two threads making the first call cannot both build. The mutex is
    // not recursive: nothing run by the constructor may call me() or a static operation that uses
    // it.
    if (!instance()) {
        instance() = std::make_shared<WidgetBuilder>();
    }
    return instance();
}

// QMap::value() returns a default-constructed pointer, thus null, for a missing name and does not
// insert it; operator[] would add an entry. The lock is already released here, which holds only
// while the table stays unchanged after construction.
std::shared_ptr<IWidgetFactory> WidgetBuilder::factory(const QString& type) {
    const auto builder = me();
    return builder->factories_.value(type);
}

QStringList WidgetBuilder::typeNames() {
    return me()->factories_.keys();
}

// The strict lookup for operations that cannot go on without a factory; callers dereference the
// result at once.
std::shared_ptr<IWidgetFactory> WidgetBuilder::knownFactory(const QString& type) {
    checkType(type);
    const auto found = factory(type);
    exception::zavAssert(found != nullptr, kSource, __LINE__,
                         QStringLiteral("Non existent widget type '%1'").arg(type));
    return found;
}

widget::Widget* WidgetBuilder::buildWidget(const QString& type,
                                           const std::shared_ptr<plugin::Argument>& argument,
                                           QWidget* parent) {
    checkType(type);
    // Has to precede the next assertion, whose message calls argument->name(): function arguments
    // are evaluated even when the condition holds.
    exception::zavAssert(argument != nullptr, kSource, __LINE__,
                         QStringLiteral("Invalid argument"));
    // Uses the plain lookup rather than knownFactory() so that the message can name the argument
    // as well as the type.
    const auto found = factory(type);
    exception::zavAssert(
        found != nullptr, kSource, __LINE__,
        QStringLiteral("No such widget type '%1' for argument '%2'").arg(type, argument->name()));
    widget::Widget* widget = found->create(argument, parent);
    exception::zavAssert(widget != nullptr, kSource, __LINE__,
                         QStringLiteral("Invalid widget created for argument '%1' of type '%2'")
                             .arg(argument->name(), type));
    return widget;
}

// More lenient than the other operations: an unknown name yields the text "Invalid", though an
// empty name or a null widget still asserts.
QVariant WidgetBuilder::widgetValue(const widget::Widget* widget, const QString& type) {
    checkType(type);
    exception::zavAssert(widget != nullptr, kSource, __LINE__, QStringLiteral("Invalid widget"));
    const auto found = factory(type);
    if (!found) {
        return QVariant(QStringLiteral("Invalid"));
    }
    return found->value(widget);
}

Qt::Alignment WidgetBuilder::labelAlignment(const QString& type) {
    return knownFactory(type)->labelAlignment();
}

void WidgetBuilder::linkWidgets(const QString& type, widget::Widget* linked, widget::Widget* main,
                                plugin::Argument* argument) {
    knownFactory(type)->linkWidgets(linked, main, argument);
}

void WidgetBuilder::connect(const QString& type, plugin::Argument* argument,
                            const widget::Widget* widget) {
    knownFactory(type)->connect(argument, widget);
}

bool WidgetBuilder::setValue(const QString& type, widget::Widget* widget, const QString& text,
                             bool present) {
    // The type is checked before the widget, so when both are wrong the type is what gets
    // reported.
    const auto found = knownFactory(type);
    exception::zavAssert(widget != nullptr, kSource, __LINE__, QStringLiteral("Invalid widget"));
    return found->setValue(widget, text, present);
}

// A factory that does not override configure_ ignores the call, so an unsupported key has no
// effect there.
void WidgetBuilder::configureWidget(const QString& type, widget::Widget* widget, const QString& key,
                                    const QVariant& value) {
    const auto found = knownFactory(type);
    exception::zavAssert(widget != nullptr, kSource, __LINE__, QStringLiteral("Invalid widget"));
    found->configure(widget, key, value);
}

}  // namespace ui
