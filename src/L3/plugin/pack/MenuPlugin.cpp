/*
 * Loads a Python menu plug-in, decides whether it is enabled for a selection, and runs it. Loading
 * executes the file in the main interpreter context, copies the instance's attributes into fields
 * and stores the instance under its registered name. A run finds the context object by name, lets
 * it generate the Python for the selection, asks the optional question, calls run() and passes the
 * answer to the context's refresh. These steps hand data on through global Python names such as
 * plugin, askDetails and job_ids, so two runs must not overlap.
 */
#include "plugin/pack/MenuPlugin.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "bridge/PluginPython.h"
#include "cache/LoneCache.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "plugin/PluginErrors.h"
#include "plugin/PluginManager.h"
#include "plugin/PluginWatchdog.h"
#include "plugin/pack/MenuPluginBackground.h"
#include "python/VornPython.h"
#include "ui/PlainText.h"
#include "util/StringUtil.h"
#include "util/SystemUtil.h"

namespace plugin {
namespace pack {
namespace {

// The table is created on first use, so addContext() may be called at any point of start-up
// without depending on the order in which static objects are built.
MenuPlugin::ContextTable& contextTable() {
    static MenuPlugin::ContextTable table;
    return table;
}

// What a list holding "all" is widened to. The names of adminPermsSet() are not among them, so
// "all" alone does not grant "lock_host".
const QStringList& allPermsSet() {
    static const QStringList set{"submit_job",
                                 "submit_callback",
                                 "submit_global_callback",
                                 "bump",
                                 "kill",
                                 "remove",
                                 "modify",
                                 "preempt",
                                 "block",
                                 "interrupt",
                                 "complete",
                                 "unblock",
                                 "suspend",
                                 "resume",
                                 "retry",
                                 "requeue",
                                 "migrate",
                                 "shove",
                                 "fail",
                                 "retire",
                                 "reset"};
    return set;
}

const QStringList& adminPermsSet() {
    static const QStringList set{"lock_host", "sudo_admin", "impersonate", "admin"};
    return set;
}

// The result travels through the global name users. A value that does not convert to a map comes
// back as an empty one, and then no user is granted a permission through the table.
QVariantMap fetchUsers() {
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    evalLogged(main, QStringLiteral("users = vn.getusers()"),
               QStringLiteral("Reading the farm's users"));
    return main.getVariable(QStringLiteral("users")).toMap();
}

// Held by pointer so that freeUsersCache() can drop the whole cache; usersTable() builds a new one
// at the next check.
std::unique_ptr<cache::LoneCache<QVariantMap>>& usersCache() {
    static std::unique_ptr<cache::LoneCache<QVariantMap>> cache;
    return cache;
}

// Use the returned reference at once and do not store it, since freeUsersCache() destroys the
// cache behind it.
const QVariantMap& usersTable() {
    auto& cache = usersCache();
    if (!cache) {
        cache.reset(
            new cache::LoneCache<QVariantMap>(&fetchUsers, QStringLiteral("Users"), 10000, true));
    }
    return cache->value();
}

/// The question's buttons by their names in the plug-in's dictionary.
QMessageBox::StandardButtons buttonsNamed(const QStringList& names) {
    static const QMap<QString, QMessageBox::StandardButton> known{
        {"ok", QMessageBox::Ok},       {"cancel", QMessageBox::Cancel},
        {"save", QMessageBox::Save},   {"discard", QMessageBox::Discard},
        {"yes", QMessageBox::Yes},     {"no", QMessageBox::No},
        {"abort", QMessageBox::Abort}, {"close", QMessageBox::Close}};
    QMessageBox::StandardButtons buttons;
    // Case does not matter and unknown names are skipped: "Yes", "NO" and "maybe" give the Yes and
    // No buttons.
    for (const QString& name : names) {
        const auto it = known.constFind(name.toLower());
        if (it != known.constEnd()) {
            buttons |= *it;
        }
    }
    return buttons;
}

}  // namespace

// An empty path skips the load; MenuFunctionPlugin relies on this and sets the fields itself.
MenuPlugin::MenuPlugin(const QString& path, const QString& nameFilter, QObject* parent)
    : IPlugin(path, parent) {
    type_ = QStringLiteral("menu");
    if (!path.isEmpty()) {
        load(nameFilter);
    }
}

// The Python file is not executed again. The copied registered name is what leads the copy to the
// original's instance.
MenuPlugin::MenuPlugin(const MenuPlugin& other) : IPlugin(QString(), other.parent()) {
    copyBaseFrom(other);
    copyMenuFrom(other);
}

MenuPlugin::~MenuPlugin() = default;

// A setting added to the class must be added here too, or copies fall back to its default: without
// runsInBackground_, the copy of a background plug-in would run on the GUI thread.
void MenuPlugin::copyMenuFrom(const MenuPlugin& other) {
    registeredName_ = other.registeredName_;
    permission_ = other.permission_;
    statuses_ = other.statuses_;
    special_ = other.special_;
    sortOrder_ = other.sortOrder_;
    hidden_ = other.hidden_;
    runsInBackground_ = other.runsInBackground_;
}

void MenuPlugin::addContext(const QString& name,
                            const std::shared_ptr<IMenuPluginContext>& context) {
    contextTable().insert(name, context);
}

const MenuPlugin::ContextTable& MenuPlugin::contexts() {
    return contextTable();
}

// Afterwards run__() fails its assertion for each Python plug-in until its context is added again.
void MenuPlugin::clearContexts() {
    contextTable().clear();
}

void MenuPlugin::freeUsersCache() {
    usersCache().reset();
}

// The text starts with a newline so that it can be appended directly to the assignment it checks.
// For job_ids and run(), a returned [1, 2] raises "run() returned list where a dictionary is
// expected: [1, 2]", while None and {} pass. The Python %s markers survive because arg() replaces
// only numbered ones.
QString MenuPlugin::dictionaryCheck(const QString& variable, const QString& method) {
    // Read as a map, anything else was an empty dictionary: a question
    // returned as a list or a text was no question at all, and a destructive
    // run went ahead unconfirmed; a run's answer was dropped without a word.
    return QStringLiteral(
               "\nif %1 is not None and not isinstance(%1, dict):\n"
               "    raise TypeError('%2 returned %s where a dictionary is expected: %s' %\n"
               "                    (type(%1).__name__, __import__('reprlib').repr(%1)))")
        .arg(variable, method);
}

QString MenuPlugin::questionKey() const {
    return QStringLiteral("showDialog/%1").arg(registeredName_);
}

// Sets valid_ only after the attributes are read, so each early return leaves without marking the
// plug-in valid. Failures in the Python code fill loadError_; a file without the class, or with a
// name that is empty or filtered out, returns without an error text.
void MenuPlugin::load(const QString& nameFilter) {
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    VN_ASSERT(QFileInfo(path_).isFile(),
              QStringLiteral("Plugin at path %1 does not exist").arg(path_));
    QString code;
    VN_ASSERT(readUtf8File(path_, code),
              QStringLiteral("Plugin at path %1 does not exist").arg(path_));
    // What an earlier file left must not stand in for this file's plug-in.
    main.removeVariable(QStringLiteral("UserUIPlugin"));
    main.removeVariable(QStringLiteral("plugin"));
    PythonQtError error;
    bool loaded = false;
    {
        // A file that loops at import gets the notice and its Stop too.
        PluginWatchdog::Watch watch(QFileInfo(path_).fileName());
        loaded =
            evalLogged(main, code, QStringLiteral("Loading the plugin file %1").arg(path_), &error);
        if (watch.abandoned()) {
            loadError_ = QStringLiteral("did not stop when it was stopped: not loaded");
            return;
        }
    }
    if (!loaded) {
        loadError_ = errorLine(error);
        return;
    }
    // Defining no UserUIPlugin is not treated as an error, so loadError_ stays untouched.
    if (!main.getVariable(QStringLiteral("UserUIPlugin")).isValid()) {
        return;
    }
    if (!evalLogged(main, QStringLiteral("plugin = UserUIPlugin()"),
                    QStringLiteral("Creating the plugin of %1").arg(path_), &error)) {
        loadError_ = errorLine(error);
        return;
    }
    PythonQtObjectPtr instance = main.getObject(QStringLiteral("plugin"));
    name_ = attribute(instance, QStringLiteral("name")).toString();
    // This comes before the registration below, so a plug-in rejected by the filter never becomes
    // an attribute of vornui.plugins.
    if (name_.isEmpty() || (!nameFilter.isEmpty() && nameFilter != name_)) {
        return;
    }
    setText(name_);
    type_ = attribute(instance, QStringLiteral("type")).toString();
    // Needs type_ and name_ to be set already. If sanitise() leaves both as they are, type "menu"
    // and name "Kill" give "_menu_Kill". The result should be unique among plug-ins, as it names
    // both the Python attribute and the settings key of the question.
    registeredName_ = QStringLiteral("_%1_%2").arg(util::sanitise(type_), util::sanitise(name_));
    // Set as an attribute by name: the name is never part of Python text.
    main.getObject(QStringLiteral("vornui.plugins"))
        .addVariable(registeredName_, QVariant::fromValue(instance));
    context_ = attribute(instance, QStringLiteral("context")).toString();
    permission_ = attribute(instance, QStringLiteral("permission")).toString();
    statuses_ = attribute(instance, QStringLiteral("statuses")).toStringList();
    special_ = attribute(instance, QStringLiteral("special")).toString();
    hidden_ = attribute(instance, QStringLiteral("hidden")).toBool();
    sortOrder_ = attribute(instance, QStringLiteral("sort_order")).toInt();
    runsInBackground_ = attribute(instance, QStringLiteral("run_in_background")).toBool();
    const QString group = attribute(instance, QStringLiteral("group")).toString();
    // An empty group keeps the default that the base class set.
    if (!group.isEmpty()) {
        group_ = group;
    }
    valid_ = true;
    // Must come after the attributes are read: the check uses context_, name_, statuses_ and
    // permission_.
    updateEnabled();
}

// Picks the statuses that belong to this context and leaves the decision to the overload below.
// The last branch serves worker menus and every context not named above it. The owners are those
// of the selected jobs, whatever the context.
void MenuPlugin::updateEnabled_() {
    const std::shared_ptr<PluginManager> manager = PluginManager::me();
    QStringList statuses;
    if (context_ == config::constants::pluginTypeJobContextMenu) {
        statuses = manager->selectedJobStatuses();
    } else if (context_ == config::constants::pluginTypeInstanceContextMenu) {
        statuses = manager->selectedInstanceStatuses();
    } else if (context_ == QLatin1String("runningInstance")) {
        // The status is fixed here, so a plug-in whose non-empty statuses list lacks "running" is
        // disabled in this context.
        statuses = QStringList{QStringLiteral("running")};
    } else if (context_ == config::constants::pluginTypeFrameContextMenu) {
        statuses = manager->selectedFrameStatuses();
    } else {
        statuses = manager->selectedWorkerStatuses();
    }
    updateEnabled_(statuses, manager->selectedJobOwners());
}

// Applies the central enable list, then the statuses, then the permission; a later check cannot
// turn an earlier refusal back into a yes.
void MenuPlugin::updateEnabled_(const QStringList& statuses, const QStringList& owners) {
    bool e = true;
    if (config::InternalConfigManager::supportsCentralizedPreferences()) {
        e = PluginManager::me()->enabled(QStringLiteral("menu"), context_, name_);
        // Returning here makes the central list final: owning the selected jobs does not help.
        if (!e) {
            enabled_ = false;
            return;
        }
    }
    if (!statuses_.isEmpty()) {
        // One selected status outside the list is enough to disable: statuses_ of "running" with a
        // selection of "running" and "killed" gives false. An empty selection passes this check.
        for (const QString& s : statuses) {
            if (!statuses_.contains(s)) {
                e = false;
                break;
            }
        }
    }
    const QString user = util::username();
    // Starts false for an empty owner list, so a selection without known owners does not count as
    // the user's own.
    bool ownSelection = !owners.isEmpty();
    for (const QString& owner : owners) {
        if (owner != user) {
            ownSelection = false;
            break;
        }
    }
    const bool jobContext = context_ == config::constants::pluginTypeJobContextMenu;
    // Testing e first avoids the users lookup, which may have to ask the farm, when the entry is
    // already disabled. A user missing from the table gets an empty entry, so the loop does not
    // run and granted stays false.
    if (e && !permission_.isEmpty()) {
        const QVariantMap entry = usersTable().value(user).toMap();
        bool granted = false;
        // The keys are weighed in order and each one's list answers anew:
        // the list of the last key decides.
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it) {
            QStringList perms = it.value().toStringList();
            if (perms.contains(QLatin1String("all"))) {
                perms += allPermsSet();
            } else if (perms.contains(QLatin1String("admin"))) {
                perms += allPermsSet();
                perms += adminPermsSet();
            }
            granted = perms.contains(permission_);
        }
        if (!granted) {
            // Without the grant, users may still act on their own jobs from the job menu. One
            // selected job of another owner, or any other context, disables the entry.
            e = jobContext && ownSelection;
        }
    }
    enabled_ = e;
}

// The return value says whether the run may go on, and response carries the user's answer; a No
// therefore still returns true, and run() receives it as user_response = False.
bool MenuPlugin::ask(const IMenuPluginContext& context, bool& response) {
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    PythonQtError error;
    bool asked = false;
    bool stopped = false;
    {
        PluginWatchdog::Watch watch(name_);
        asked = evalLogged(
            main,
            QStringLiteral("askDetails = plugin.askUser(%1 = %2)")
                    .arg(context.name(), context.contextUIString()) +
                dictionaryCheck(QStringLiteral("askDetails"), QStringLiteral("askUser()")),
            QStringLiteral("The question of plugin %1").arg(name_), &error);
        stopped = watch.stopped();
        if (watch.abandoned()) {
            return false;
        }
    }
    // A question that raised has no answer: read as "no question", it let
    // a destructive action go ahead unconfirmed.
    if (stopped) {
        // Tested before asked, so that a stopped question is reported as stopped and not as a
        // Python error.
        showPluginStopped(name_);
        return false;
    }
    if (!asked) {
        showPluginError(name_, error);
        return false;
    }
    // An askUser() that returned None gives an empty map here, which askWith() treats as no
    // question.
    askWith(main.getVariable(QStringLiteral("askDetails")).toMap(), response);
    return true;
}

// Leaves response untouched when there is no text, so callers must set it to true beforehand.
void MenuPlugin::askWith(const QVariantMap& details, bool& response) const {
    const QString text = details.value(QStringLiteral("text")).toString();
    if (text.isEmpty()) {
        return;
    }
    QMessageBox box;
    box.setWindowTitle(details.value(QStringLiteral("title")).toString());
    // The texts carry the selection's data (a shipped question lists the
    // workers' names): shown as written.
    ui::setPlainTexts(box, text, details.value(QStringLiteral("info_text")).toString(),
                      details.value(QStringLiteral("detailed_text")).toString());
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(buttonsNamed(details.value(QStringLiteral("buttons")).toStringList()));
    auto* dontShow = new QCheckBox(QStringLiteral("Don't show this message again"), &box);
    box.setCheckBox(dontShow);
    const QString key = questionKey();
    // The key is captured by value because the lambda outlives no local reference it could rely on
    // otherwise. The setting is written as soon as the box is toggled, whichever button closes the
    // dialog.
    QObject::connect(dontShow, &QCheckBox::toggled, &box, [key](bool checked) {
        // Stored inverted: ticking the box saves false, and later runs then skip askUser().
        // Unticking it saves true.
        config::InternalConfigManager::settings()->setValue(key, !checked);
    });
    // Only No answers False; the plug-in's run decides what any other
    // answer (Cancel, Close, Escape included) means.
    response = box.exec() != QMessageBox::No;
}

// Order matters here: find the context, wait for a background run, clear old names, generate the
// selection's Python, ask, run, refresh. Nothing touches the shared Python names before the check
// for a background run.
void MenuPlugin::run__(const QVariant& userData) {
    const ContextTable& table = contextTable();
    const auto found = table.constFind(context_);
    VN_ASSERT(found != table.constEnd() && *found,
              QStringLiteral("Context '%1' does not exist (%2)")
                  .arg(context_, QStringList(table.keys()).join(QStringLiteral(", "))));
    // This copy of the shared pointer keeps the context alive to the end of the run, even if
    // addContext() replaces it or clearContexts() empties the table meanwhile.
    const std::shared_ptr<IMenuPluginContext> context = *found;
    // The selection's names live in the shared main context: one run at a
    // time, and no window frozen behind one that waits on the farm.
    if (backgroundRunActive()) {
        queueAfterBackgroundRun(this, userData);
        return;
    }
    // Checked after the queueing above, so a background plug-in also waits its turn behind another
    // one.
    if (runsInBackground_) {
        runInBackground(context, userData);
        return;
    }
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    // Names of an earlier run must not pass for this run's answers, nor an
    // earlier plug-in's instance for this one.
    for (const char* name : {"canAskDetails", "askDetails", "job_ids", "plugin"}) {
        main.removeVariable(QLatin1String(name));
    }
    PythonQtError prologueError;
    if (!context->generatePythonForContext(userData, registeredName_, &prologueError)) {
        // The plug-in still runs, with the selection as far as it was read
        // (the farm may have refused a record): the user is told why it
        // may be short.
        showPluginError(name_, prologueError);
    }
    // Sets the flag to False first, so that a plug-in with no askUser, or with one that is not
    // callable, is run without a question.
    evalLogged(main,
               QStringLiteral("canAskDetails = False\n"
                              "if hasattr(plugin, 'askUser') and callable(plugin.askUser):\n"
                              "    canAskDetails = True"),
               QStringLiteral("Plugin %1").arg(name_));
    bool canAsk = main.getVariable(QStringLiteral("canAskDetails")).toBool();
    const QString key = questionKey();
    const std::shared_ptr<QSettings> settings = config::InternalConfigManager::settings();
    // A saved setting can only switch the question off: true does not produce one for a plug-in
    // that has no askUser(). With no saved key the question is asked.
    if (settings && settings->contains(key)) {
        canAsk = canAsk && settings->value(key).toBool();
    }
    // Without a question the plug-in receives user_response = True, the same as for any answer but
    // No.
    bool response = true;
    if (canAsk && !ask(*context, response)) {
        return;
    }
    // Set before run() is called so that the plug-in can use it there; it is None when
    // PythonQt.zav has no VornUI.
    evalLogged(main,
               QStringLiteral("plugin.vornui2 = PythonQt.zav.VornUI() "
                              "if hasattr(PythonQt.zav, 'VornUI') else None"),
               QStringLiteral("Plugin %1").arg(name_));
    PythonQtError error;
    bool ran = false;
    bool stopped = false;
    bool abandoned = false;
    {
        PluginWatchdog::Watch watch(name_);
        // The dictionary check is evaluated together with the call, so a run() that returns a list
        // leaves ran false and is reported through showPluginError() like an exception raised by
        // the plug-in.
        ran = evalLogged(main,
                         QStringLiteral("job_ids = plugin.run(%1 = %2, user_response = %3)")
                                 .arg(context->name(), context->contextUIString(),
                                      response ? QStringLiteral("True") : QStringLiteral("False")) +
                             dictionaryCheck(QStringLiteral("job_ids"), QStringLiteral("run()")),
                         QStringLiteral("Running plugin %1").arg(name_), &error);
        // Both flags are copied out because the watch ends with this block, while the messages are
        // shown after it.
        stopped = watch.stopped();
        abandoned = watch.abandoned();
    }
    if (abandoned) {
        // The window said so when it gave the run up; what the run left
        // may be anything by now.
        return;
    }
    if (stopped) {
        showPluginStopped(name_);
    } else if (!ran) {
        showPluginError(name_, error);
    }
    QMap<QString, QVariant> result;
    if (ran) {
        // Read only after a successful run; None becomes an empty map.
        result = main.getVariable(QStringLiteral("job_ids")).toMap();
    }
    // Inserted last, so it replaces an entry of the same name returned by the plug-in. After a
    // stopped or failed run it is the only entry, and the context is still refreshed.
    result.insert(QStringLiteral("input.userData"), userData);
    context->refreshContextObjects(result);
}

}  // namespace pack
}  // namespace plugin
