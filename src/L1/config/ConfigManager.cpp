/*
 * Builds and serves the catalogue of live settings, a map from area to key to setting object, held
 * by one process-wide instance. internalInit() makes the local and synched settings, initialize()
 * picks a central or local prototype, and addConfigs() makes the stored settings from it. A
 * rebuild raises generation_, and a build further up the call stack compares that counter with its
 * own copy and stops. Changes of two supervisor settings are passed on to the supervisor access by
 * signal.
 */
#include "config/ConfigManager.h"

#include <QTimer>
#include <cmath>
#include <limits>
#include <mutex>

#include "config/CentralizedConfig.h"
#include "config/Constants.h"
#include "config/FunctionConfig.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "config/LocalConfig.h"
#include "config/MemoryConfig.h"
#include "config/Setting.h"
#include "config/SettingsCatalogue.h"
#include "config/SynchedConfig.h"
#include "config/WidgetSizes.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "util/Memory.h"
#include "util/StringUtil.h"
#include "util/SystemUtil.h"

namespace config {

namespace {

namespace constants = ::config::constants;

// Asked once per process: whether central preferences may be used at all
// (-1 until the first init()).
int useCentralizedPreferences = -1;

// The farm's answer whether the current user is an administrator.
std::mutex adminMutex;
int isVornAdmin = -1;  // -1 until asked
// The supervisor access that answered (a new one is asked again).
unsigned long long adminAskedOf = 0;

// The lock is held during the query, so a second caller waits for the first answer instead of
// asking again. The mutex is not recursive: nothing called from isAdmin() may come back here.
bool adminAnswer() {
    std::lock_guard<std::mutex> lock(adminMutex);
    // Read before the query: if the access is replaced in between, the older number is stored and
    // the next call asks again.
    const unsigned long long access = supervisorAccessGeneration();
    if (isVornAdmin < 0 || adminAskedOf != access) {
        isVornAdmin = supervisorAccess()->isAdmin(::util::username()) ? 1 : 0;
        adminAskedOf = access;
    }
    return isVornAdmin == 1;
}

// The client time-out in ms for a value in seconds: truncated, and kept
// inside the range of the library's integer time-out.
int timeoutMilliseconds(const QVariant& seconds) {
    // 2.5 seconds give 2500, and 0.0015 seconds give 1.5, which the final cast cuts to 1.
    const double ms = seconds.toDouble() * 1000.0;
    // NaN would pass both range tests below, and casting it to int is undefined.
    if (std::isnan(ms)) {
        return 0;
    }
    // Casting a double outside the int range is undefined as well. 3000000 seconds are 3000000000
    // ms and become 2147483647.
    if (ms >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (ms <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(ms);
}

// The supervisor named by the override setting: the selected entry of a
// choice, or the first entry of a text or list.
QString overrideSupervisor(const QVariant& value) {
    if (value.userType() == qMetaTypeId<ChoiceValue>()) {
        return value.value<ChoiceValue>().second;
    }
    // A plain text converts to a list of one entry, so texts and lists share this path.
    const QStringList list = value.toStringList();
    return list.isEmpty() ? QString() : list.first();
}

// The supervisor access follows two settings: the override chooses the
// supervisor, the time-out sets the client's time-out.
void connectToSupervisorAccess(const Setting& setting, IConfig& made) {
    // Settings are told apart by address, so a copy of the declaration would not match here.
    if (&setting == &constants::configVornOverrideSupervisor) {
        // The setting is both sender and context, so the connection ends with it. Being direct,
        // the slot has finished before the emit returns.
        QObject::connect(
            &made, &IConfig::valueChanged, &made,
            [](const QVariant& value) {
                const QString address = overrideSupervisor(value);
                // An empty address leaves the current supervisor in place.
                if (!address.isEmpty()) {
                    supervisorAccess()->setSupervisor(address);
                }
            },
            Qt::DirectConnection);
    } else if (&setting == &constants::configVornSupervisorTimeout) {
        QObject::connect(
            &made, &IConfig::valueChanged, &made,
            [](const QVariant& value) {
                supervisorAccess()->setTimeout(timeoutMilliseconds(value));
            },
            Qt::DirectConnection);
    }
}

}  // namespace

namespace {
// A changed answer on central preferences rebuilds the catalogue. Installed
// with this file: whatever changes the answer has the catalogue linked in.
[[maybe_unused]] const bool rebuildOnOverride = [] {
    // Only the callback is handed over during static initialisation; the lambda reaches the
    // manager when it is called.
    InternalConfigManager::setRebuildSettings([] { ConfigManager::reset(); });
    return true;
}();
}  // namespace

ConfigManager::ConfigManager() : QObject(nullptr) {
    // This runs inside the first me() call, so it must work on the members directly. Calling me()
    // from here would re-enter the initialisation of its static, which is undefined.
    internalInit();
    // Viewer paths are remapped by the rows the user keeps in this setting.
    ::util::setPathRemappingSource(
        [] { return ConfigManager::config(constants::configUIViewerPathRemapping)->value(); });
}

ConfigManager::~ConfigManager() = default;

std::shared_ptr<ConfigManager> ConfigManager::me() {
    // The private constructor rules out std::make_shared here.
    static const std::shared_ptr<ConfigManager> instance(new ConfigManager());
    return instance;
}

const ConfigManager::Catalog& ConfigManager::catalog() {
    return me()->catalog_;
}

bool ConfigManager::contains(const type::ConfigDetail& detail) {
    const Catalog& entries = me()->catalog_;
    // constFind() leaves the map alone when the area is unknown, where operator[] would insert an
    // empty one.
    const auto area = entries.constFind(detail.area);
    return area != entries.constEnd() && area->contains(detail.key);
}

std::shared_ptr<IConfig> ConfigManager::config(const type::ConfigDetail& detail) {
    const auto manager = me();
    if (!detail.defaultValue.isNull() && !contains(detail)) {
        auto made = ::util::newPtr<pack::LocalConfig>(detail);
        made->setValue(detail.defaultValue);
        manager->registerConfig(made);
    }
    manager->checkConfig(detail, QStringLiteral(__FILE__), __LINE__);
    return manager->catalog_.value(detail.area).value(detail.key);
}

void ConfigManager::addConfig(const std::shared_ptr<IConfig>& config) {
    me()->registerConfig(config);
}

// Files the object under the declaration's area and key, whatever its own details say, and expects
// an entry to be there already. registerConfig() instead takes both from the object.
void ConfigManager::addConfig(const type::ConfigDetail& detail,
                              const std::shared_ptr<IConfig>& config) {
    const auto manager = me();
    manager->checkConfig(detail, QStringLiteral(__FILE__), __LINE__);
    manager->catalog_[detail.area][detail.key] = config;
}

void ConfigManager::registerConfig(const std::shared_ptr<IConfig>& config) {
    VN_ASSERT(config != nullptr, QStringLiteral("Trying to add an invalid config"));
    const type::ConfigDetail& detail = config->details();
    VN_ASSERT(!detail.key.isEmpty(), QStringLiteral("Trying to add a config with an empty key"));
    VN_ASSERT(!detail.area.isEmpty(), QStringLiteral("Trying to add a config to an empty area"));
    VN_ASSERT(config->value().isValid(),
              QStringLiteral("Trying to add a config with an invalid value (%1::%2)")
                  .arg(detail.area, detail.key));
    catalog_[detail.area][detail.key] = config;
}

// Checks area, key and object in that order, so the message names the first level that fails. File
// and line come from the caller and mark the lookup.
void ConfigManager::checkConfig(const type::ConfigDetail& detail, const QString& file,
                                int line) const {
    const auto area = catalog_.constFind(detail.area);
    exception::zavAssert(
        area != catalog_.constEnd(), file, line,
        QStringLiteral("ConfigManager does not contain config area '%1'").arg(detail.area));
    const auto entry = area->constFind(detail.key);
    exception::zavAssert(
        entry != area->constEnd(), file, line,
        QStringLiteral("ConfigManager config area '%1' does not contain config '%2'")
            .arg(detail.area, detail.key));
    exception::zavAssert(
        entry.value() != nullptr, file, line,
        QStringLiteral("ConfigManager config area '%1' contains config '%2' but it is invalid")
            .arg(detail.area, detail.key));
}

void ConfigManager::internalInit() {
    // The area exists even if no declared setting falls into it, so a failed lookup there is
    // reported for the key.
    catalog_[constants::configVornArea] = Area();

    for (const Setting* setting : Setting::all()) {
        std::shared_ptr<IConfig> made;
        if (setting->kind() == Setting::Local) {
            made = ::util::newPtr<pack::LocalConfig>(*setting);
        } else if (setting->kind() == Setting::Synched) {
            made = ::util::newPtr<pack::SynchedConfig>(*setting);
        } else {
            // The other kinds wait for init() and vornSpecificInit(); the storage kind is not
            // chosen yet.
            continue;
        }
        setting->applyTo(*made);
        connectToSupervisorAccess(*setting, *made);
        catalog_[setting->area][setting->key] = made;
        checkConfig(*setting, QStringLiteral(__FILE__), __LINE__);
    }
}

void ConfigManager::init() {
    me()->initialize();
}

void ConfigManager::initialize() {
    // The no-state answer is kept across reset(), while supportsCentralizedPreferences() is asked
    // at each build. That is how a rebuild can change from central to local storage.
    if (useCentralizedPreferences < 0) {
        useCentralizedPreferences = InternalConfigManager::runInNoStateMode() ? 0 : 1;
    }
    if (useCentralizedPreferences == 1 && InternalConfigManager::supportsCentralizedPreferences()) {
        prototype_ = ::util::newPtr<pack::CentralizedConfig>();
    } else {
        prototype_ = ::util::newPtr<pack::LocalConfig>();
    }
    addConfigs();
    // The timer fires from the event loop, and the lambda looks the manager up again instead of
    // keeping a pointer.
    QTimer::singleShot(100, [] { me()->linkLogFileSettings(); });
}

std::shared_ptr<IConfig> ConfigManager::makeWithPrototype(const std::shared_ptr<IConfig>& prototype,
                                                          const type::ConfigDetail& detail) {
    std::shared_ptr<IConfig> made = prototype->makeConfig(detail);
    if (made && !made->valid()) {
        // The central store could neither find nor make the preference: the
        // setting is kept locally rather than failing the whole start-up.
        VN_LOG_WARNING(QStringLiteral("The preference '%1' is not in the central store; it is "
                                      "kept in the local settings")
                           .arg(detail.key));
        made = ::util::newPtr<pack::LocalConfig>(detail);
        made->setAvailableInPreferences(detail.availableInPreferences);
    }
    return made;
}

void ConfigManager::addConfigs() {
    // Taken before any setting is made, since making one can end in reset() and a whole nested
    // build. If this build started at 0, reset() raises the counter to 1, the nested build copies
    // 1 and completes, and this one then finds 0 against 1 and returns.
    const quint64 generation = generation_;
    // A copy: a rebuild during this build replaces the member.
    const std::shared_ptr<IConfig> prototype = prototype_;
    if (!prototype) {
        return;
    }

    for (const Setting* setting : Setting::all()) {
        // Entries already present are kept, so a repeated init() does not replace a memory setting
        // and lose its value.
        if (setting->kind() == Setting::Memory && !contains(*setting)) {
            auto made = ::util::newPtr<pack::MemoryConfig>(*setting);
            setting->applyTo(*made);
            registerConfig(made);
        }
    }

    // The first stored setting tells whether the store works at all: without
    // it nothing else is made, not even locally.
    const Setting& first = constants::configUIFontSize;
    // Made without makeWithPrototype(), whose local fallback would hide that the store does not
    // work.
    const std::shared_ptr<IConfig> firstMade = prototype->makeConfig(first);
    // The generation counts even if the setting is valid: the rebuild has registered its own,
    // which this one must not replace.
    if (generation != generation_ || !firstMade || !firstMade->valid()) {
        return;
    }
    first.applyTo(*firstMade);
    registerConfig(firstMade);

    for (const Setting* setting : Setting::all()) {
        if (setting->kind() != Setting::Stored || setting == &first) {
            continue;
        }
        const std::shared_ptr<IConfig> made = makeWithPrototype(prototype, *setting);
        // Tested before registering, because the object just made may belong to the storage kind
        // that was given up.
        if (generation != generation_) {
            return;  // rebuilt meanwhile; the rebuild registered everything
        }
        setting->applyTo(*made);
        connectToSupervisorAccess(*setting, *made);
        registerConfig(made);
    }
}

void ConfigManager::vornSpecificInit() {
    me()->addVornConfigs();
}

void ConfigManager::addVornConfigs() {
    for (const Setting* setting : Setting::all()) {
        if (setting->kind() != Setting::AdministratorAnswer) {
            continue;
        }
        // The first function does nothing; the second fetches the answer through adminAnswer(),
        // which asks the supervisor access only when its cached answer no longer holds.
        auto made = ::util::newPtr<pack::FunctionConfig>(
            *setting, [](IConfig*) {},
            [](IConfig* self) {
                // Only a different answer is set (and signalled): a reader in
                // a slot of valueChanged must not set off another signal.
                const QVariant answer(adminAnswer());
                if (!sameValue(self->currentValue(), answer)) {
                    self->setValue(answer);
                }
            });
        setting->applyTo(*made);
        registerConfig(made);
    }
}

void ConfigManager::linkLogFileSettings() {
    // Central preferences may have been switched off between init() and the timer.
    if (!InternalConfigManager::supportsCentralizedPreferences()) {
        return;
    }
    for (const Setting* detail : Setting::all()) {
        if (detail->kind() != Setting::Synched || !contains(*detail)) {
            continue;
        }
        // addConfig() can have put another class under this key; the cast then gives null and the
        // entry is skipped.
        const auto synched = std::dynamic_pointer_cast<pack::SynchedConfig>(
            catalog_.value(detail->area).value(detail->key));
        if (!synched) {
            continue;
        }
        type::ConfigDetail central = *detail;
        // A key LOG would become LOG_SYNC, which keeps the central copy under a name of its own.
        // The source is not entered in the catalogue.
        central.key = QStringLiteral("%1_SYNC").arg(detail->key);
        const auto source = ::util::newPtr<pack::CentralizedConfig>(central);
        if (!source->valid()) {
            // Linking to a copy without a value would overwrite the local one.
            VN_LOG_WARNING(QStringLiteral("The preference '%1' is not in the central store; '%2' "
                                          "stays local")
                               .arg(central.key, detail->key));
            continue;
        }
        synched->setSourceConfig(source);
    }
}

void ConfigManager::initFixedFont() {
    const int points = fontPointSize(config(constants::configUIFontSize)->value());
    // Qt requires a point size above zero, so any other result leaves the font as it is.
    if (points > 0) {
        InternalConfigManager::fixedFont().setPointSize(points);
    }
}

void ConfigManager::reset() {
    const auto manager = me();
    // Raised before anything is rebuilt, so an interrupted build sees the change as soon as
    // control returns to it.
    ++manager->generation_;
    manager->prototype_.reset();
    // Callers that still hold a setting keep the old object alive, but it is no longer the one
    // config() returns.
    manager->catalog_.clear();
    // Needed before initialize(), which makes neither the local nor the synched settings.
    manager->internalInit();
    manager->initialize();
}

void ConfigManager::resetForTesting() {
    {
        // The block releases the lock before the rebuild, where a request for the administrator
        // answer would otherwise deadlock.
        std::lock_guard<std::mutex> lock(adminMutex);
        isVornAdmin = -1;
    }
    useCentralizedPreferences = -1;
    const auto manager = me();
    ++manager->generation_;
    manager->prototype_.reset();
    manager->catalog_.clear();
    // Stops short of initialize(), unlike reset(): only local and synched settings exist until a
    // test calls init().
    manager->internalInit();
}

}  // namespace config
