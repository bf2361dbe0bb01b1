// Reading a submission plug-in file, building its pages and opening its form.
#include "plugin/pack/SubmissionPlugin.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "bridge/Argument.h"
#include "bridge/PluginPython.h"
#include "bridge/Widget.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "plugin/integration/SubmissionViewWrapper.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/PlainText.h"
#include "ui/SubmissionView.h"
#include "util/StringUtil.h"

namespace plugin {
namespace pack {

namespace {

const QString kSource = QStringLiteral("src/L3/plugin/pack/submissionPlugin");
// Used at two levels: the entry of submission_types that holds the shared pages, and the name of
// the one page among them that processPlugin prunes.
const QString kBasics = QStringLiteral("Vorn Basics");

/// The text of a plug-in file: up to its first NUL, as UTF-8 (text outside
/// ASCII is kept as written).
QString pluginFileText(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    return QString::fromUtf8(bytes);
}

QStringList textList(const QVariant& value) {
    QStringList out;
    // A plain text gives an empty list, not a list of one, so a Python method that returns a
    // string names no pages or fields.
    if (value.userType() != QMetaType::QVariantList && value.userType() != QMetaType::QStringList) {
        return out;
    }
    for (const QVariant& v : value.toList()) {
        out.append(v.toString());
    }
    return out;
}

/// A method of the object called with no arguments, as a list of texts;
/// empty when there is no such callable.
QStringList callList(PythonQtObjectPtr object, const QString& method) {
    if (object.isNull()) {
        return {};
    }
    PythonQtObjectPtr callable = object.getObject(method);
    if (callable.isNull() || !PyCallable_Check(callable.object())) {
        return {};
    }
    return textList(callable.call());
}

// A value that is not a wrapped Python object, such as a number or a missing entry, becomes a null
// handle.
PythonQtObjectPtr handleOf(const QVariant& value) {
    if (value.userType() != qMetaTypeId<PythonQtObjectPtr>()) {
        return PythonQtObjectPtr();
    }
    return value.value<PythonQtObjectPtr>();
}

// Pairs the key used in a plug-in's callbacks dictionary with the key used in callbacks_:
// "pre_dialog" in the file is looked up as "preDialog" here.
const QList<QPair<QString, QString>>& callbackNames() {
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("pre_show_validate"), QStringLiteral("preShowValidate")},
        {QStringLiteral("pre_dialog"), QStringLiteral("preDialog")},
        {QStringLiteral("post_dialog"), QStringLiteral("postDialog")},
        {QStringLiteral("pre_submit"), QStringLiteral("preSubmit")},
        {QStringLiteral("pre_submit_validate"), QStringLiteral("preSubmitValidate")},
        {QStringLiteral("post_submit"), QStringLiteral("postSubmit")},
        {QStringLiteral("post_preferences"), QStringLiteral("postPreferences")},
        {QStringLiteral("install"), QStringLiteral("install")},
    };
    return names;
}

}  // namespace

// One map for the whole process, returned by mutable reference: readFile adds the submit types of
// the plug-ins it reads to the two entries given here.
QMap<QString, QString>& SubmissionPlugin::submitTypeToSmpleCmdType() {
    static QMap<QString, QString> map = {
        {QStringLiteral("cmdline"), QStringLiteral("Command-line (single)")},
        {QStringLiteral("cmdrange"), QStringLiteral("Command-line (batch)")}};
    return map;
}

// The same arrangement keyed by prototype; it is a separate map, so the two can grow apart.
QMap<QString, QString>& SubmissionPlugin::prototypeToSmpleCmdType() {
    static QMap<QString, QString> map = {
        {QStringLiteral("cmdline"), QStringLiteral("Command-line (single)")},
        {QStringLiteral("cmdrange"), QStringLiteral("Command-line (batch)")}};
    return map;
}

SubmissionPlugin::SubmissionPlugin(const QString& path, const QString& /*typeName*/,
                                   QObject* parent)
    : IPlugin(path, parent) {
    // A path that names no file marks a plug-in made from a loaded job. copy() overwrites this
    // flag afterwards, since close() may have cleared it on the source.
    fromLoadJob_ = !QFileInfo(path).isFile();
    type_ = QStringLiteral("menu");
    context_ = config::constants::pluginTypeSubmission;  // the menu context
    valid_ = readFile();
    setText(name_);
}

SubmissionPlugin::~SubmissionPlugin() {
    // Deleted in the body, while this object is still a whole SubmissionPlugin, because the view's
    // destroyed signal calls onViewDestroyed. Deleting null does nothing.
    delete view_.data();
}

// Reads the file and fills the members that describe its submission type, without building any
// Argument. The pages wait for processPlugin, so listing plug-ins costs no forms. False, which
// makes the plug-in invalid, means Python is not running or no submission type was found.
bool SubmissionPlugin::readFile() {
    if (!PythonQt::self()) {
        return false;
    }
    // The context is kept in python_, because processPlugin reads submission_types and overrides
    // from it later.
    python_ = ::util::createNewVornPythonContext();
    ::util::loadPythonFilesFromStandardDirectory(python_, QStringLiteral("python"));
    if (QFileInfo(path_).isFile()) {
        evalLogged(python_, pluginFileText(path_),
                   QStringLiteral("Reading the submission plugin %1").arg(path_));
    }
    commandTemplate_ = python_.getVariable(QStringLiteral("command_template")).toString();
    QVariantMap types = python_.getVariable(QStringLiteral("submission_types")).toMap();
    // The shared pages are not a submission type. Left in, they could be chosen as the first key,
    // and a file defining nothing else would count as a plug-in.
    types.remove(kBasics);
    if (types.isEmpty()) {
        return false;
    }
    // QMap orders its keys by code unit, as the first type is chosen.
    typeName_ = types.firstKey();
    name_ = typeName_;
    typeObject_ = handleOf(types.first());
    prototype_ = attribute(typeObject_, QStringLiteral("prototype")).toString();
    rangeFlag_ = attribute(typeObject_, QStringLiteral("has_range")).toBool();
    threadControl_ = attribute(typeObject_, QStringLiteral("thread_control")).toString();
    padFlag_ = attribute(typeObject_, QStringLiteral("can_pad_frames")).toBool();
    batchFlag_ = attribute(typeObject_, QStringLiteral("can_batch")).toBool();
    chunkFlag_ = attribute(typeObject_, QStringLiteral("can_chunk")).toBool();
    // Chunking counts as batching from here on, so the range execution fields stay for a plug-in
    // that sets only can_chunk.
    batchFlag_ = batchFlag_ || chunkFlag_;
    submitType_ = attribute(typeObject_, QStringLiteral("type")).toString();
    const QString group = attribute(typeObject_, QStringLiteral("group")).toString();
    if (!group.isEmpty()) {
        setGroup(group);
    }
    // Must follow name_, by which updateEnabled_ looks up the setting.
    updateEnabled();
    const QVariantMap callbacks = attribute(typeObject_, QStringLiteral("callbacks")).toMap();
    for (const auto& [fileName, hook] : callbackNames()) {
        // Each hook gets an entry, with a null handle when the file does not define it; users test
        // isNull rather than contains.
        callbacks_.insert(hook, util::getCallback(callbacks, fileName));
    }
    if (!callbacks_.value(QStringLiteral("install")).isNull()) {
        PluginManager::me()->addInstaller(QStringLiteral("submission"), name_,
                                          callbacks_.value(QStringLiteral("install")));
    }
    // The first plug-in read for a type gives it its label. Later ones, and any that use cmdline
    // or cmdrange, leave the existing entry alone.
    if (!submitTypeToSmpleCmdType().contains(submitType_)) {
        submitTypeToSmpleCmdType().insert(submitType_, name_);
    }
    if (!prototypeToSmpleCmdType().contains(prototype_)) {
        prototypeToSmpleCmdType().insert(prototype_, name_);
    }
    return true;
}

void SubmissionPlugin::updateEnabled_() {
    // The lookup goes by the fixed menu and submission keys plus the name; without centralized
    // preferences the plug-in is enabled.
    enabled_ = config::InternalConfigManager::supportsCentralizedPreferences()
                   ? PluginManager::me()->enabled(QStringLiteral("menu"),
                                                  config::constants::pluginTypeSubmission, name_)
                   : true;
}

// Builds the form's arguments, once per object, at the first run or copy. The order matters: prune
// the basics, map the plug-in's own pages, apply overrides, link watchers, load defaults, then
// expose the view to Python and call postPreferences.
void SubmissionPlugin::processPlugin() {
    if (processed_) {
        return;
    }
    const QVariantMap overrides = python_.getVariable(QStringLiteral("overrides")).toMap();
    QVariantMap types = python_.getVariable(QStringLiteral("submission_types")).toMap();
    PythonQtObjectPtr basics = handleOf(types.value(kBasics));
    types.remove(kBasics);
    util::mapArguments(basics, basicPages_);

    if (basicPages_.contains(kBasics)) {
        // A copy of the map with shared arguments: removing a name here changes nothing in
        // basicPages_ until the pruned map is assigned below.
        ArgumentMap page = basicPages_.value(kBasics);
        auto drop = [&page](const QStringList& names) {
            for (const QString& n : names) {
                page.remove(n);
            }
        };
        // Without a range all four range fields go, and batching is switched off whatever the file
        // said. With a range but no batching, Range and Range Execution Order remain.
        if (!rangeFlag_) {
            drop({QStringLiteral("Range"), QStringLiteral("Range Execution Mode"),
                  QStringLiteral("Range Execution Size"), QStringLiteral("Range Execution Order")});
            batchFlag_ = false;
        } else if (!batchFlag_) {
            drop({QStringLiteral("Range Execution Size"), QStringLiteral("Range Execution Mode")});
        }
        if (!padFlag_) {
            drop({QStringLiteral("Frame Padding")});
        }
        // A Python False arrives as the text "false", hence the comparison. Empty or "false"
        // removes both thread fields, "all" keeps both, and any other text keeps only the thread
        // count.
        if (threadControl_.isEmpty() || threadControl_ == QLatin1String("false")) {
            drop({QStringLiteral("Threads per instance"),
                  QStringLiteral("Instances use all cores")});
        } else if (threadControl_ != QLatin1String("all")) {
            drop({QStringLiteral("Instances use all cores")});
        }
        // Replacing the page keeps its place: the key is already in the order.
        PagedArgumentMap pruned;
        for (auto it = basicPages_.begin(); it != basicPages_.end(); ++it) {
            pruned.insert(it.key(), it.key() == kBasics ? page : it.value());
        }
        basicPages_ = pruned;
    }

    if (!types.isEmpty()) {
        util::mapArguments(typeObject_, ownPages_);
        // Overrides are page, then argument name, then value, and reach only the basic pages.
        // Because pruning came first, an override for a dropped field finds no argument and is
        // skipped, as is one for an unknown page.
        for (auto p = overrides.constBegin(); p != overrides.constEnd(); ++p) {
            if (!basicPages_.contains(p.key())) {
                continue;
            }
            const ArgumentMap page = basicPages_.value(p.key());
            const QVariantMap values = p.value().toMap();
            for (auto v = values.constBegin(); v != values.constEnd(); ++v) {
                if (const auto argument = page.value(v.key())) {
                    // The default is replaced along with the current value, because loadDefaults
                    // below runs over this argument too.
                    argument->setDefault(v.value());
                    argument->setStringValue(::util::variantToString(v.value()), true);
                }
            }
        }
        // Runs only now because an argument is given both page maps to look in, and both must be
        // complete.
        for (auto page = ownPages_.begin(); page != ownPages_.end(); ++page) {
            const ArgumentMap arguments = page.value();
            for (auto a = arguments.begin(); a != arguments.end(); ++a) {
                if (a.value()) {
                    a.value()->fillWatchList(basicPages_, ownPages_);
                }
            }
        }
    }
    // Comes after the overrides, so the defaults loaded are the overridden ones.
    util::loadDefaults(basicPages_);
    util::loadDefaults(ownPages_);

    // Basic pages go first, then the plug-in's own. The maps share their Argument objects, so a
    // value set through the combined pages shows in the separate ones.
    combinedPages_.clear();
    for (const PagedArgumentMap* group : {&basicPages_, &ownPages_}) {
        for (auto it = group->begin(); it != group->end(); ++it) {
            combinedPages_.insert(it.key(), it.value());
        }
    }
    auto* view = new integration::SubmissionViewWrapper(combinedPages_, python_, true);
    // The parent owns the wrapper, so it lives as long as this plug-in. It is published as "view"
    // before postPreferences is called, so that the callback can use it.
    view->setParent(this);
    view->setSubmissionPlugin(this);
    python_.addObject(QStringLiteral("view"), view);
    if (PythonQtObjectPtr post = callbacks_.value(QStringLiteral("postPreferences"));
        !post.isNull()) {
        post.call();
    }
    processed_ = true;
}

void SubmissionPlugin::run__(const QVariant& /*selection*/) {
    // Remembered before processPlugin sets processed_, since the form does not exist yet and is
    // filled further down.
    const bool fresh = !processed_;
    if (!processed_) {
        processPlugin();
    }
    // A modification shows the basic pages only. The choice takes effect when the view is created;
    // a view that still exists keeps the pages it was built with.
    const PagedArgumentMap own = modify_ ? PagedArgumentMap() : ownPages_;
    if (!view_) {
        view_ =
            new ui::SubmissionView(this, name_, typeName_, basicPages_, own, python_, callbacks_);
        connect(view_.data(), &QObject::destroyed, this, &SubmissionPlugin::onViewDestroyed);
    }
    // On later runs this is skipped, so a form that still exists keeps the values entered in it.
    if (fresh) {
        // Processing has just put every default in place.
        view_->setValuesAtDefaults();
    }
    view_->setWindowTitle(typeName_);
    if (modify_) {
        view_->setModify();
        // A modification is modal and returns here when the dialog closes; a submission form is
        // shown beside the window and run__ returns at once.
        view_->exec();
    } else {
        view_->show();
        view_->raise();
        view_->activateWindow();
    }
}

// Makes an independent plug-in by reading the file again, with its own arguments and Python
// context, then carries over the basic pages' values as text. postPreferences is called again for
// the copy. It has no parent, as the shared_ptr owns it.
std::shared_ptr<SubmissionPlugin> SubmissionPlugin::copy() const {
    auto copied = std::make_shared<SubmissionPlugin>(path_, QString(), nullptr);
    copied->processPlugin();
    for (auto page = basicPages_.begin(); page != basicPages_.end(); ++page) {
        const ArgumentMap mine = page.value();
        const ArgumentMap theirs = copied->basicPages_.value(page.key());
        for (auto a = mine.begin(); a != mine.end(); ++a) {
            const auto other = theirs.value(a.key());
            // A page absent from the copy yields an empty map, so its first argument fails here
            // instead of being dereferenced as null.
            exception::zavAssert(a.value() && other, kSource, __LINE__,
                                 QStringLiteral("Attempting to copy an invalid argument"));
            other->setStringValue(a.value()->stringValue(), true);
            // A value the source's field could not take (a job's -1 in a
            // field that starts at 0) stays said beside the copy's field:
            // the copy is given only the bounded value, and a modification
            // keeps the job's own value where the field still says so.
            const ui::widget::Widget* shown = a.value()->widget();
            if (shown && other->widget() && !shown->problem().isEmpty()) {
                other->widget()->reportProblem(shown->problem(), false);
            }
        }
    }
    copied->fromLoadJob_ = fromLoadJob_;
    return copied;
}

void SubmissionPlugin::setCommandTemplate(const QString& commandTemplate) {
    commandTemplate_ = commandTemplate;
    emit commandLineChanged();
}

void SubmissionPlugin::close() {
    fromLoadJob_ = false;
}

void SubmissionPlugin::onViewDestroyed(QObject* /*object*/) {
    // Lets the next run__ build a new form instead of reaching for the deleted one.
    view_ = nullptr;
}

// Returns false in every case, so a check can show its message and fail in one return statement.
bool SubmissionPlugin::refuse(const QString& title, const QString& text) const {
    ui::showPlainMessage(view_, QMessageBox::Warning, title, text);
    return false;
}

namespace util {

// A missing name gives a null handle, which callers test with isNull before calling.
PythonQtObjectPtr getCallback(const QMap<QString, QVariant>& callbacks, const QString& name) {
    if (!callbacks.contains(name)) {
        return PythonQtObjectPtr();
    }
    return PythonQtObjectPtr(callbacks.value(name));
}

// Creates the arguments of a Python type object, page by page. The order comes from page_names()
// and field_names(), because the converted dictionaries are sorted by key: with page_names()
// giving "B", "A", page B is inserted first although pageObjects holds A first. A null object
// leaves pages untouched.
void mapArguments(PythonQtObjectPtr& typeObject, PagedArgumentMap& pages) {
    if (typeObject.isNull()) {
        return;
    }
    const QVariantMap pageObjects = attribute(typeObject, QStringLiteral("pages")).toMap();
    for (const QString& pageName : callList(typeObject, QStringLiteral("page_names"))) {
        PythonQtObjectPtr page = handleOf(pageObjects.value(pageName));
        const QVariantMap fields = attribute(page, QStringLiteral("fields")).toMap();
        ArgumentMap arguments;
        for (const QString& fieldName : callList(page, QStringLiteral("field_names"))) {
            // One field name may hold several definitions, such as two inputs in one row. Each
            // becomes an argument of its own, stored under the definition's name and not the
            // field's.
            for (const QVariant& d : fields.value(fieldName).toList()) {
                PythonQtObjectPtr definition = handleOf(d);
                const QString name = attribute(definition, QStringLiteral("name")).toString();
                const QString key = attribute(definition, QStringLiteral("key")).toString();
                auto argument = std::make_shared<Argument>(
                    name, key, attribute(definition, QStringLiteral("args")).toMap());
                argument->configure();
                arguments.insert(name, argument);
            }
        }
        pages.insert(pageName, arguments);
    }
}

void loadDefaults(PagedArgumentMap& pages) {
    for (auto page = pages.begin(); page != pages.end(); ++page) {
        // The map is a copy but its pointers are shared, so loading a default changes the
        // arguments in pages.
        const ArgumentMap arguments = page.value();
        for (auto a = arguments.begin(); a != arguments.end(); ++a) {
            if (a.value()) {
                a.value()->loadDefault();
            }
        }
    }
}

// An unknown page or argument fails an assertion, where an empty result could pass for an argument
// left blank. The page is checked first so that the message names what is really absent.
QString getStringFromPagedArgumentMap(const QString& page, const QString& name,
                                      const PagedArgumentMap& pages) {
    exception::zavAssert(pages.contains(page), kSource, __LINE__,
                         QStringLiteral("PagedArgumentMap has no page %1").arg(page));
    const ArgumentMap arguments = pages.value(page);
    exception::zavAssert(
        arguments.contains(name) && arguments.value(name), kSource, __LINE__,
        QStringLiteral("PagedArgumentMap page %1 has no argument %2").arg(page, name));
    return arguments.value(name)->value().toString();
}

}  // namespace util

}  // namespace pack
}  // namespace plugin
