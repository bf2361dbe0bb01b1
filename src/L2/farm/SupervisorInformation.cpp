/*
 * Switches the program to a supervisor, pings it and keeps what the reply tells, and puts the
 * user's global job limits on a query. Each update has a farm half, pingSupervisor, which fills a
 * SupervisorPing, and a storing half, which parses that with pingStringToMap and writes the
 * settings; the blocking and the background route share both. The switch has to come before the
 * ping, which asks whichever supervisor is current.
 */
#include "farm/SupervisorInformation.h"

#include <QRegularExpression>
#include <utility>

#include "api/VnApi.h"
#include "api/VnApiPing.h"
#include "api/VnFilter.h"
#include "api/VnQuery.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IConfig.h"
#include "config/InternalConfigManager.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "farm/VnQt.h"
#include "logging/GuardedTask.h"
#include "util/Memory.h"
#include "util/StringUtil.h"

namespace util {

namespace {

std::shared_ptr<config::IConfig> supervisorInformationSetting() {
    const type::ConfigDetail& detail = config::constants::configVornSupervisorInformation;
    // The setting is registered on first use; later calls find it under the same detail and skip
    // this branch.
    if (!config::ConfigManager::contains(detail)) {
        auto made = ::util::newPtr<config::pack::MemoryConfig>(detail);
        made->dissallowSetByEnvironment();
        config::ConfigManager::addConfig(made);
    }
    std::shared_ptr<config::IConfig> setting = config::ConfigManager::config(detail);
    // Repeated here because a setting that was registered before this call has not passed through
    // the branch above.
    setting->dissallowSetByEnvironment();
    return setting;
}

int settingAsInt(const type::ConfigDetail& detail) {
    return config::ConfigManager::config(detail)->value().toInt();
}

}  // namespace

bool pingSupervisor(SupervisorPing& ping) {
    // The short wait applies to this ping alone: the process-wide time-out
    // that other threads' requests use is left as it is.
    VnString reply;
    if (!vnpingwithin(reply, config::constants::supervisorTimeoutVeryShort)) {
        return false;
    }
    // The name goes along with the reply because an empty reply leaves it as the only source of
    // the address.
    ping.supervisorName = farm::toQString(vngetsupervisor());
    ping.reply = farm::toQString(reply);
    return true;
}

void storeSupervisorInformation(const SupervisorPing& ping) {
    const QMap<QString, QVariant> information = pingStringToMap(ping.supervisorName, ping.reply);
    // A reply of one to ten fields parses to an empty map, so no address is found and the earlier
    // address and information both stay.
    const auto address = information.constFind(config::constants::supervisorAddress);
    if (address != information.constEnd()) {
        config::InternalConfigManager::setSupervisorAddress(address.value().toString());
        supervisorInformationSetting()->setValue(QVariant(information), false);
    }
}

bool updateSupervisorInformation() {
    SupervisorPing ping;
    if (!pingSupervisor(ping)) {
        return false;
    }
    storeSupervisorInformation(ping);
    return true;
}

void switchSupervisor(const QString& address) {
    config::InternalConfigManager::setSupervisorAddress(address);
    vnsetsupervisor(farm::toVnString(address));
}

bool setSupervisor(const QString& address) {
    switchSupervisor(address);
    return updateSupervisorInformation();
}

void setSupervisorInBackground(const QString& address, QObject* context,
                               std::function<void(bool answered)> done) {
    switchSupervisor(address);
    logging::runGuardedTask(
        context, QStringLiteral("supervisor information"),
        [] {
            // The task captures nothing and hands its ping back by value, so the two threads share
            // no variable here.
            SupervisorPing ping;
            const bool answered = pingSupervisor(ping);
            return std::make_pair(answered, ping);
        },
        [done = std::move(done)](const std::pair<bool, SupervisorPing>& result) {
            // Without an answer the stored information stays as it was, but the switch made above
            // remains in force.
            if (result.first) {
                storeSupervisorInformation(result.second);
            }
            if (done) {
                done(result.first);
            }
        });
}

QMap<QString, QVariant> pingStringToMap(const QString& supervisorName, const QString& reply) {
    namespace k = config::constants;
    QMap<QString, QVariant> information;
    if (reply.isEmpty()) {
        // With the address key present, storeSupervisorInformation still stores this map, and the
        // empty texts replace the details of the supervisor before.
        information.insert(k::supervisorAddress, supervisorName);
        information.insert(k::supervisorMacAddress, QString(""));
        information.insert(k::supervisorVersion, QString(""));
        information.insert(k::supervisorBuild, QString(""));
        information.insert(k::supervisorOS, QString(""));
        return information;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList fields = reply.split(blanks);
    // Eleven fields are enough, ten give an empty map; the fields after the fifth only count
    // towards this test.
    if (fields.size() > 10) {
        information.insert(k::supervisorAddress, fields.at(0));
        information.insert(k::supervisorMacAddress, fields.at(1));
        information.insert(k::supervisorVersion, fields.at(2));
        information.insert(k::supervisorBuild, fields.at(3));
        information.insert(k::supervisorOS, fields.at(4));
    }
    return information;
}

void applyGlobalJobFilters(VnQuery& query) {
    VnTime now;
    now.setToNow();
    applyGlobalJobFilters(query, now.value());
}

void applyGlobalJobFilters(VnQuery& query, int farmNow) {
    namespace k = config::constants;
    const int jobs = settingAsInt(k::configUIJobLimitNJobs);
    // Widened before the multiplication: from 24856 days on, the product no longer fits a 32-bit
    // int.
    const qint64 seconds = qint64(settingAsInt(k::configUIJobLimitNDays)) * 86400;
    const bool byLastUpdate =
        config::ConfigManager::config(k::configUIJobLimitLastUpdate)->value().toBool();
    const VnString now(farmNow);
    // Seven days are 604800 seconds, so at farm time 1700000000 this is 1699395200.
    const VnString since(static_cast<int>(farmNow - seconds));
    if (byLastUpdate) {
        // Sorting newest first makes the count limit keep the latest jobs; a count of zero or less
        // sets neither limit nor order.
        if (jobs > 0) {
            query.limit(jobs);
            query.order_by(VnString("lastupdate DESC"));
        }
        if (seconds > 0) {
            query.filters().push(new VnFilter(VnString("lastupdate"), VnString(">"), since));
        }
        return;
    }
    if (jobs > 0) {
        query.limit(jobs);
        query.order_by(VnString("id DESC"));
    }
    // Here the window is closed at both ends, unlike the last-update branch, which has a lower
    // bound only.
    if (seconds > 0) {
        query.filters().push(new VnFilter(VnString("timesubmit"), VnString(">="), since));
        query.filters().push(new VnFilter(VnString("timesubmit"), VnString("<="), now));
    }
}

}  // namespace util
