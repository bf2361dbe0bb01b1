#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

#include "config/IConfig.h"
#include "type/ConfigDetail.h"

namespace config {

/// The catalogue of live settings: one setting object per declaration,
/// found by area and key. The catalogue is made from the declared settings
/// (config::Setting::all()), each by its kind: the local ones when the
/// catalogue is made, the stored and memory ones by init() with the storage
/// kind that the command line and the supervisor allow, the administrator
/// answer by vornSpecificInit(). reset() rebuilds it (central preferences
/// switched off meanwhile). Every reader goes through
/// config(declaration) and then value() or setValue().
///
/// Used from the GUI thread; the catalogue is not locked.
class ConfigManager : public QObject {
    Q_OBJECT
public:
    using Area = QMap<QString, std::shared_ptr<IConfig>>;
    using Catalog = QMap<QString, Area>;

    ~ConfigManager() override;

    static std::shared_ptr<ConfigManager> me();

    static const Catalog& catalog();
    static bool contains(const type::ConfigDetail& detail);
    /// The setting of the declaration. A declaration with a non-null default
    /// that is not registered becomes a local setting on first use; else a
    /// missing one is a failed check. The pointer is a copy: a rebuild of
    /// the catalogue cannot pull the setting from under the caller.
    static std::shared_ptr<IConfig> config(const type::ConfigDetail& detail);

    /// Registers the setting under its own area and key (replacing).
    static void addConfig(const std::shared_ptr<IConfig>& config);
    /// Replaces the registered setting of the declaration.
    static void addConfig(const type::ConfigDetail& detail, const std::shared_ptr<IConfig>& config);

    /// Chooses the storage kind, registers the catalogue and, 100 ms later,
    /// links the log-file settings to their central copies.
    static void init();
    /// Registers the administrator setting; start-up calls it after init().
    static void vornSpecificInit();
    /// Throws the catalogue away and builds it again.
    static void reset();
    /// Sets the fixed-width font's size from UI_FONT_SIZE; start-up calls
    /// it after init().
    static void initFixedFont();

    /// Forgets everything asked once per process (no-state decision, the
    /// administrator answer) and empties the catalogue, for tests.
    static void resetForTesting();

private:
    ConfigManager();

    void internalInit();
    void initialize();
    void addConfigs();
    void addVornConfigs();
    void linkLogFileSettings();
    void registerConfig(const std::shared_ptr<IConfig>& config);
    void checkConfig(const type::ConfigDetail& detail, const QString& file, int line) const;
    std::shared_ptr<IConfig> makeWithPrototype(const std::shared_ptr<IConfig>& prototype,
                                               const type::ConfigDetail& detail);

    Catalog catalog_;
    std::shared_ptr<IConfig> prototype_;
    // Counts rebuilds, so that a build interrupted by a rebuild (a database
    // error switching central preferences off) stops instead of mixing kinds.
    quint64 generation_ = 0;
};

}  // namespace config
