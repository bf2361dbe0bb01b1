/*
 * Turns one definition map into a form argument with an input widget, and moves its value between
 * widget, command line and stored defaults. configure() reads the definition into fields, then
 * builds the widget for the resulting type. From then on the widget holds the value: value(),
 * stringValue() and setStringValue() go through WidgetBuilder with that type, and default_ is what
 * reset() returns to. A second, linked widget may mirror the first. Changes run Python functions
 * and emit updated(), which other arguments can watch. Defaults live in the central preference
 * store when there is one, otherwise in the settings file.
 */
#include "bridge/Argument.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QSettings>

#include "bridge/Widget.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IPreferenceStore.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "type/Path.h"
#include "ui/WidgetBuilder.h"
#include "ui/util/Administrator.h"
#include "util/StringUtil.h"
#include "util/SystemUtil.h"

namespace plugin {

namespace {

const QString kSource = QStringLiteral("src/L3/plugin/argument");

// Bool is not among the integer types here, so a "min" of true makes neither an int nor a float
// argument, and stringValue() must give booleans a branch of their own.
bool isIntegerVariant(const QVariant& value) {
    switch (value.userType()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

bool isFloatVariant(const QVariant& value) {
    return value.userType() == QMetaType::Double || value.userType() == QMetaType::Float;
}

/// The callables a definition value holds: one, or a list of them.
QList<PythonQtObjectPtr> callables(const QVariant& value) {
    // A single value is treated as a list of one. Items that do not yield a Python object are
    // dropped, so the result holds no null entries.
    QList<PythonQtObjectPtr> result;
    const QVariantList items =
        value.userType() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    for (const QVariant& item : items) {
        PythonQtObjectPtr callable(item);
        if (!callable.isNull()) {
            result.append(callable);
        }
    }
    return result;
}

std::shared_ptr<preference::Preference> makeRecord(const QString& key, const QString& level,
                                                   const QVariant& value, const QString& user,
                                                   bool mandated) {
    return std::make_shared<preference::Preference>(key, QStringLiteral("text"), level, value, user,
                                                    0, mandated, 0);
}

}  // namespace

// The first rule that matches wins, so the order of the tests matters: "min" outranks the keys in
// the table, and these outrank a boolean default. A definition with "min" 0 and "items" is an
// "int", not a "combo"; with "min" 0.5 it is a "float".
QString inferArgumentType(const QMap<QString, QVariant>& definition) {
    if (definition.contains(QStringLiteral("min"))) {
        const QVariant minimum = definition.value(QStringLiteral("min"));
        if (isIntegerVariant(minimum)) {
            return QStringLiteral("int");
        }
        if (isFloatVariant(minimum)) {
            return QStringLiteral("float");
        }
        // A "min" that is no number settles the type as well: the keys below are not looked at.
        return QStringLiteral("string");
    }
    static const std::pair<const char*, const char*> byKey[] = {
        {"lines", "text"}, {"start_dir", "path"}, {"items", "combo"},
        {"flags", "flag"}, {"fields", "group"},   {"selector", "selectorString"}};
    // The table is searched in its own order, not the definition's: with both "lines" and "items"
    // present the type is "text".
    for (const auto& [key, type] : byKey) {
        if (definition.contains(QLatin1String(key))) {
            return QLatin1String(type);
        }
    }
    const QVariant fallback = definition.value(QStringLiteral("default"));
    if (definition.contains(QStringLiteral("default")) && fallback.userType() == QMetaType::Bool) {
        return QStringLiteral("bool");
    }
    return QStringLiteral("string");
}

// Only stores what it is given. The definition is read and the widget built in configure(), since
// building needs shared_from_this(), which works only once a shared_ptr owns the argument.
Argument::Argument(const QString& name, const QString& key,
                   const QMap<QString, QVariant>& definition)
    : definition_(definition), name_(name), key_(key) {}

Argument::~Argument() {
    // The container goes with the argument once the form has taken the
    // widget out of it; a widget still inside goes with it.
    delete container_;
}

// The order is fixed: fromConfig() settles type_, which chooses the kind of widget, and container_
// must have its layout before configureWidget() can place the widget in it.
void Argument::configure() {
    fromConfig();
    auto* frame = new QFrame(nullptr);
    frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    container_ = frame;
    configureWidget();
}

// A field whose key is absent keeps the value it had, so a later setConfig() with a smaller
// definition does not put fields back to their initial state. Only type_ is worked out anew on
// each call, from "type" or else by inference.
void Argument::fromConfig() {
    const auto& d = definition_;
    auto has = [&d](const char* key) { return d.contains(QLatin1String(key)); };
    auto get = [&d](const char* key) { return d.value(QLatin1String(key)); };
    if (has("required")) {
        required_ = get("required").toBool();
    }
    type_ = has("type") ? get("type").toString() : inferArgumentType(d);
    if (has("destination")) {
        destination_ = get("destination").toString();
    }
    if (has("label")) {
        label_ = get("label").toString();
    }
    if (has("set_on_resubmit")) {
        setOnResubmit_ = get("set_on_resubmit").toBool();
    }
    if (has("arg")) {
        flag_ = get("arg").toString();
    } else if (has("args")) {
        flag_ = get("args").toString();
    }
    if (has("on_change")) {
        updateFunctions_.append(callables(get("on_change")));
    }
    // Anything but a map under "callbacks" is ignored. The map's keys are the names that
    // callback() looks up.
    if (has("callbacks") && get("callbacks").userType() == QMetaType::QVariantMap) {
        const QVariantMap named = get("callbacks").toMap();
        for (auto it = named.constBegin(); it != named.constEnd(); ++it) {
            callbacks_.insert(it.key(), PythonQtObjectPtr(it.value()));
        }
    }
    if (has("default")) {
        default_ = get("default");
    }
    if (has("group")) {
        group_ = get("group").toString();
    }
    // Only the keys matter at this point. The arguments they name may not exist yet, so
    // fillWatchList() finds and connects them later.
    if (has("watch_list")) {
        for (const QString& watched : get("watch_list").toStringList()) {
            watched_.insert(watched, nullptr);
        }
    }
    if (has("selector")) {
        selector_ = PythonQtObjectPtr(get("selector"));
    }
    if (has("separator")) {
        separator_ = get("separator").toString();
    }
    if (has("delimiter")) {
        valueSeparator_ = get("delimiter").toString();
    }
    // Read after "delimiter" and stored in the same field, so this key wins when a definition has
    // both.
    if (has("arg_value_separator")) {
        valueSeparator_ = get("arg_value_separator").toString();
    }
    // May run before there is a widget: updateWidgetEnabled() skips null widgets, and
    // configureWidget() applies the flag once the widget is made.
    if (has("enabled")) {
        setEnabled(get("enabled").toBool());
    }
    if (has("quote")) {
        quote_ = get("quote").toBool();
    }
    if (has("suppress_path_conversion")) {
        convertPath_ = false;
    }
}

void Argument::setConfig(const QMap<QString, QVariant>& definition) {
    definition_ = definition;
    fromConfig();
}

// Passes one changed key to both widgets without rerunning fromConfig(), so fields such as flag_,
// required_ and type_ stay as they are. Keys read straight from definition_, such as
// "bool_map_true", take effect at the next stringValue().
void Argument::configure(const QString& key, const QVariant& value) {
    definition_.insert(key, value);
    if (widget_ != nullptr) {
        ui::WidgetBuilder::configureWidget(type_, widget_, key, value);
    }
    if (linked_ != nullptr) {
        ui::WidgetBuilder::configureWidget(type_, linked_, key, value);
    }
}

QVariant Argument::value() const {
    if (widget_ == nullptr) {
        return QVariant();
    }
    return ui::WidgetBuilder::widgetValue(widget_, type_);
}

// Picks the text form by the type the variant really holds, not by type_. Without a widget the
// value is invalid, matches no branch and ends at the assertion.
QString Argument::stringValue() const {
    const QVariant v = value();
    QString text = v.toString();
    const QString listSeparator = separator_.isEmpty() ? QStringLiteral(",") : separator_;
    const int type = v.userType();
    if (type == QMetaType::Bool) {
        if (v.toBool()) {
            return definition_.contains(QStringLiteral("bool_map_true"))
                       ? definition_.value(QStringLiteral("bool_map_true")).toString()
                       : QStringLiteral("True");
        }
        return definition_.contains(QStringLiteral("bool_map_false"))
                   ? definition_.value(QStringLiteral("bool_map_false")).toString()
                   : QStringLiteral("False");
    }
    // Zero counts as no value: 0 and 0.0 give an empty text, while 5 gives "5".
    if (isIntegerVariant(v) || isFloatVariant(v)) {
        return v.toDouble() == 0.0 ? QString() : text;
    }
    if (type == QMetaType::QString) {
        return text;
    }
    if (type == QMetaType::QStringList) {
        return v.toStringList().join(listSeparator);
    }
    // Written like a Python dictionary, in key order: a=1 and b=2 give {'a':'1', 'b':'2'}. Quotes
    // inside keys or values are not escaped.
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = v.toMap();
        QStringList entries;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            entries.append(QStringLiteral("'%1':'%2'").arg(it.key(), it.value().toString()));
        }
        return QStringLiteral("{%1}").arg(entries.join(QStringLiteral(", ")));
    }
    if (type == qMetaTypeId<type::Path>()) {
        return v.value<type::Path>().path(1);
    }
    // A list is read as rows of name and value. Rows without exactly two non-empty parts are left
    // out: the rows (A, 1) and (B, empty) give {'A': '1'}.
    if (type == QMetaType::QVariantList) {
        QStringList pairs;
        for (const QVariant& element : v.toList()) {
            const QStringList pair = element.toStringList();
            if (pair.size() == 2 && !pair.at(0).isEmpty() && !pair.at(1).isEmpty()) {
                pairs.append(QStringLiteral("'%1': '%2'").arg(pair.at(0), pair.at(1)));
            }
        }
        return QStringLiteral("{%1}").arg(pairs.join(QStringLiteral(", ")));
    }
    exception::zavAssert(
        false, kSource, __LINE__,
        QStringLiteral("Invalid argument type %1").arg(QString::fromLatin1(v.typeName())));
    return QString();
}

void Argument::setStringValue(const QString& text, bool present) {
    if (widget_ == nullptr) {
        return;
    }
    // The linked widget follows only when the first one reports success. Its signals are blocked
    // meanwhile, so that one change does not come back as a second one from the mirror.
    if (ui::WidgetBuilder::setValue(type_, widget_, text, present) && linked_ != nullptr) {
        const QSignalBlocker block(linked_);
        ui::WidgetBuilder::setValue(type_, linked_, text, present);
    }
}

// Returns the flag and its value, the flag alone for a "bool" argument, or an empty list when
// nothing matches. The flag must follow white space, so one at the very start of the line is not
// found.
QStringList Argument::extractFromCommandLine(const QString& commandLine) const {
    const QString flag = nameOrArgument();
    if (!commandLine.contains(flag)) {
        return {};
    }
    // The flag is matched as written: its characters are escaped, so a flag
    // such as "-f+" or "(x" neither changes the pattern nor breaks it.
    // A quoted value is one word of the shell, blanks and quotes in it
    // included, and is read back as the shell reads it: taken up to its
    // first blank, it came back as "'my" and was quoted again.
    const QString value = quote_ ? util::shellWordPattern() : QStringLiteral("\\S+");
    // Between flag and value stands what the form put there: a value
    // joined to its flag ("-o:/out/a.png") was looked for after a blank,
    // never found, and a hand edit emptied it. A blank separator is any
    // run of white space; a switch (bool) has no value to join.
    QString separator = QStringLiteral("\\s+");
    // An empty separator means the value touches the flag: "cmd -n12" with the flag "-n" gives
    // "-n" and "12". With the separator "=", "cmd --size=12" gives "--size" and "12".
    if (type_ != QLatin1String("bool") && valueSeparator_.isEmpty()) {
        separator.clear();
    } else if (type_ != QLatin1String("bool") && !valueSeparator_.trimmed().isEmpty()) {
        separator = QRegularExpression::escape(valueSeparator_);
    }
    // The leading ".*" is greedy, so the last match counts when a flag is repeated: "cmd -n 3 -n
    // 5" gives 5. The three texts are filled in by a single arg() call, so a "%2" inside the flag
    // is not taken for a placeholder.
    const QRegularExpression pattern(QStringLiteral("^.*\\s+(%1)%2(%3).*$")
                                         .arg(QRegularExpression::escape(flag), separator, value));
    if (!pattern.isValid()) {
        return {};
    }
    const QRegularExpressionMatch match = pattern.match(commandLine);
    if (!match.hasMatch()) {
        return {};
    }
    QStringList result{match.captured(1)};
    if (type_ != QLatin1String("bool")) {
        result.append(quote_ ? util::shellUnquote(match.captured(2)) : match.captured(2));
    }
    return result;
}

void Argument::reset() {
    const QString text = default_.isValid() ? util::variantToString(default_) : QString();
    // No default is the kind's empty state: an empty text given as present
    // would check a box (a switch found on a command line).
    setStringValue(text, !text.isEmpty());
}

void Argument::setEnabled(bool enabled) {
    enabled_ = enabled;
    updateWidgetEnabled();
}

void Argument::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    updateWidgetEnabled();
    emit readOnlySet(readOnly);
}

// Read-only and enabled are kept apart and combined only here, so lifting read-only does not
// enable an argument that was disabled for another reason. The direct parent is switched too, and
// with it whatever else stands in it.
void Argument::updateWidgetEnabled() {
    const bool on = !readOnly_ && enabled_;
    for (QWidget* widget : {static_cast<QWidget*>(widget_), static_cast<QWidget*>(linked_)}) {
        if (widget == nullptr) {
            continue;
        }
        widget->setEnabled(on);
        if (QWidget* parent = widget->parentWidget()) {
            parent->setEnabled(on);
        }
    }
}

ui::widget::Widget* Argument::constructWidget() {
    return constructWidget_();
}

ui::widget::Widget* Argument::constructWidget_() {
    // Calls shared_from_this(), so a shared_ptr must already own the argument.
    ui::widget::Widget* widget = ui::WidgetBuilder::buildWidget(type_, shared_from_this(), nullptr);
    exception::zavAssert(widget != nullptr, kSource, __LINE__,
                         QStringLiteral("Unable to create widget for argument %1").arg(name_));
    updateWidgetEnabled();
    return widget;
}

// Also replaces an existing widget. The link to a second widget is undone first, while widget_
// still names the old one, because unlinkWidget() works on both. The new widget starts unlinked.
void Argument::configureWidget() {
    if (widget_ != nullptr) {
        unlinkWidget();
        if (container_ != nullptr && container_->layout() != nullptr) {
            // Taking a widget out of a layout does not change its parent, so the test below can
            // still tell whether the form has moved it elsewhere.
            container_->layout()->removeWidget(widget_);
        }
        QObject::disconnect(this, nullptr, widget_, nullptr);
        // A widget the form did not take elsewhere is not shown twice.
        if (widget_->parentWidget() == container_) {
            widget_->hide();
            // Deletion waits for the event loop, so the old widget stays valid if one of its own
            // signals led here.
            widget_->deleteLater();
        }
    }
    widget_ = constructWidget();
    if (container_ != nullptr && container_->layout() != nullptr) {
        container_->layout()->addWidget(widget_);
    }
    connectWidget(widget_);
    // Needed again after constructWidget(), whose own call ran before widget_ named the new
    // widget.
    updateWidgetEnabled();
}

void Argument::connectWidget(const ui::widget::Widget* widget) {
    ui::WidgetBuilder::connect(type_, this, widget);
}

// Replaces any earlier link; null just removes it. The previous link must go first, or the first
// widget would stay tied to the old mirror.
void Argument::setLinkedWidget(ui::widget::Widget* linked) {
    unlinkWidget();
    linked_ = linked;
    if (linked_ != nullptr && widget_ != nullptr) {
        ui::WidgetBuilder::linkWidgets(type_, linked_, widget_, this);
    }
    updateWidgetEnabled();
}

// Unlike setLinkedWidget(), also connects the new widget to the argument. It must not be the
// widget already linked, since undoing the old link would cut the connection just made.
void Argument::addWidget(ui::widget::Widget* linked) {
    ui::WidgetBuilder::connect(type_, this, linked);
    setLinkedWidget(linked);
}

// Cuts every outgoing connection of both widgets, not just those between them, so the first widget
// has to be connected to the argument again. Connections that other objects made to its signals
// are lost as well. With no linked widget nothing is touched.
void Argument::unlinkWidget() {
    if (linked_ != nullptr) {
        QObject::disconnect(linked_, nullptr, nullptr, nullptr);
        if (widget_ != nullptr) {
            QObject::disconnect(widget_, nullptr, nullptr, nullptr);
            connectWidget(widget_);
        }
    }
    linked_ = nullptr;
}

// An argument with a watch list does not run its functions on its own changes, only on those of
// the arguments it watches. updated() is emitted in both cases, and after the functions, so
// watchers see their effect.
void Argument::updateValue() {
    if (!definition_.contains(QStringLiteral("watch_list"))) {
        callUpdateFunction();
    }
    emit updated();
}

void Argument::watchedArgumentUpdated(std::shared_ptr<Argument> /*argument*/) {
    callUpdateFunction();
}

// Connects this argument to the ones it watches; the pages must be filled by then. Each call adds
// connections, so a second call with the same pages would run the update functions twice per
// change.
void Argument::fillWatchList(const PagedArgumentMap& basicPages, const PagedArgumentMap& ownPages) {
    for (auto it = watched_.constBegin(); it != watched_.constEnd(); ++it) {
        // Keys have the form "page::name". One without "::" yields a single part and is skipped.
        // The page is looked up in both maps, and a match in each connects to both arguments.
        const QStringList parts = it.key().split(QStringLiteral("::"), Qt::KeepEmptyParts);
        if (parts.size() < 2) {
            continue;
        }
        for (const PagedArgumentMap* pages : {&basicPages, &ownPages}) {
            if (!pages->contains(parts.at(0))) {
                continue;
            }
            const std::shared_ptr<Argument> watched = pages->value(parts.at(0)).value(parts.at(1));
            if (watched) {
                // The lambda holds a plain pointer because a shared one, stored in the sender's
                // own connection, would keep the sender alive. The pointer is valid whenever the
                // lambda runs, as the connection ends with the sender; it also ends with this
                // argument.
                Argument* raw = watched.get();
                QObject::connect(raw, &Argument::updated, this,
                                 [this, raw] { watchedArgumentUpdated(raw->shared_from_this()); });
            }
        }
    }
}

void Argument::callUpdateFunction(const QList<QVariant>& /*arguments*/) {
    // A copy: an update function may reconfigure this argument.
    const QList<PythonQtObjectPtr> functions = updateFunctions_;
    // The functions run in definition order and are called without parameters, so they are not
    // told which argument changed.
    for (PythonQtObjectPtr function : functions) {
        if (!function.isNull()) {
            function.call();
        }
    }
}

// An unknown name, or one whose entry is not a Python object, does nothing.
void Argument::callback(const QString& name) {
    if (callbacks_.contains(name)) {
        PythonQtObjectPtr function = callbacks_.value(name);
        if (!function.isNull()) {
            function.call();
        }
    }
}

// Needs the widget to exist: the text is set on it and default_ is read back through value(), so
// that the default has the widget's own type. Without a widget default_ would become invalid.
void Argument::loadDefault() {
    const auto store = config::preferenceStore();
    if (config::InternalConfigManager::supportsCentralizedPreferences() && store) {
        const auto record = store->preferenceForUser(key_, util::username(), QVariant());
        if (record) {
            setStringValue(util::variantToString(record->value()), true);
            default_ = value();
            setReadOnly(record->mandated());
            toolTip_ = record->comment();
        }
        // With a central store the settings file is not consulted, even when the store has no
        // record; value, default and read-only state then stay as they were.
        return;
    }
    // The default from the definition serves when the settings file has no entry for the key.
    const QVariant stored = config::InternalConfigManager::settings(false)->value(key_, default_);
    const QString text = stored.isValid() ? util::variantToString(stored) : QString();
    setStringValue(text, !text.isEmpty());
    default_ = value();
    setReadOnly(false);
}

namespace {
// A static inside a function is created at its first use, so the check can be set or asked for
// during start-up regardless of initialisation order.
std::function<bool()>& sharedDefaultsCheck() {
    static std::function<bool()> check;
    return check;
}
}  // namespace

// An installed check replaces the configuration entirely; installing an empty function brings the
// configuration back.
bool Argument::maySaveSharedDefaults() {
    if (sharedDefaultsCheck()) {
        return sharedDefaultsCheck()();
    }
    return config::ConfigManager::config(config::constants::configVornIsAdmin)->value().toBool();
}

void Argument::setSharedDefaultsCheck(const std::function<bool()>& check) {
    sharedDefaultsCheck() = check;
}

// Anybody may save an unmandated default at the user level; another level, or mandating at the
// user level, needs the administrator check. A refusal returns before default_ changes.
void Argument::saveDefault(const QString& level, bool mandate) {
    // Defaults for every user, and mandated ones, are the administrators'
    // to write: the menus offer them only to administrators, and the store
    // refuses them to anybody else whoever calls.
    if ((mandate || level != config::constants::preferencesUserLevelName) &&
        !maySaveSharedDefaults()) {
        const QString reason = QStringLiteral(
                                   "Only farm administrators may store defaults for all "
                                   "users or mandate them: the default of '%1' at '%2' was "
                                   "not stored")
                                   .arg(name_, level);
        VN_LOG_WARNING(reason);
        ui::util::tellRefused(reason);
        // A refused mandate must not leave the field locked.
        if (mandate) {
            setReadOnly(false);
        }
        return;
    }
    default_ = value();
    const auto store = config::preferenceStore();
    if (config::InternalConfigManager::supportsCentralizedPreferences() && store) {
        // The user level is stored under the login name, other levels under the shared all-users
        // name.
        const QString user = level == config::constants::preferencesUserLevelName
                                 ? util::username()
                                 : config::constants::preferencesAllUserString;
        // The record's mandated mark comes from readOnly_, not from the mandate parameter, so a
        // caller that mandates has to call setReadOnly(true) beforehand. The parameter decides
        // only the permission check and the comment.
        auto record = makeRecord(key_, level, default_, user, readOnly_);
        record->setDescription(toolTip_);
        record->setComment(mandate ? QStringLiteral("Mandated in %1").arg(level)
                                   : QStringLiteral("Default set in %1").arg(level));
        store->setValueForUserPreference(record);
        return;
    }
    // Values of the program's own types are kept in their text form, which
    // the settings file can hold and loadDefault reads back.
    config::InternalConfigManager::settings(false)->setValue(
        key_, default_.userType() >= QMetaType::User ? QVariant(util::variantToString(default_))
                                                     : default_);
}

// Concerns only the shared defaults of the central store; without one it returns at once and
// leaves the settings file alone.
void Argument::clearDefault() {
    const auto store = config::preferenceStore();
    if (!config::InternalConfigManager::supportsCentralizedPreferences() || !store) {
        return;
    }
    if (!maySaveSharedDefaults()) {
        const QString reason = QStringLiteral(
                                   "Only farm administrators may clear the defaults of all "
                                   "users: the default of '%1' was kept")
                                   .arg(name_);
        VN_LOG_WARNING(reason);
        ui::util::tellRefused(reason);
        return;
    }
    // The current value becomes the default for this session, so a later reset() returns to it and
    // not to the cleared one.
    default_ = value();
    store->removeValueForUserPreference(makeRecord(
        key_, QString(), default_, config::constants::preferencesAllUserString, readOnly_));
}

// Asks only about defaults stored for all users. Without a central store the answer is false, even
// if saveDefault() has written a value to the settings file.
bool Argument::hasDefault() const {
    const auto store = config::preferenceStore();
    if (!config::InternalConfigManager::supportsCentralizedPreferences() || !store) {
        return false;
    }
    return store->preferenceExistsForUser(makeRecord(key_, QStringLiteral("Not user"), QVariant(),
                                                     config::constants::preferencesAllUserString,
                                                     false));
}

}  // namespace plugin
