// bench-links: vnPreference
//
// One user's preferences at every level (500 keys, each with a factory,
// studio, project and user value, some mandated) read from a real
// PostgreSQL and resolved into the effective map, against two baselines
// in the same run: the same rows fetched raw over one plain connection
// (no resolution), and the same 500 values asked key by key (one query per
// key, what a store without the one-query read would cost). The
// "statements" counter is the number of statements one read sends.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>

#include "BuildPaths.h"
#include "L2/database/ScopedSqlQuery.h"
#include "L4/preference/StoreSettings.h"
#include "L5/lib/PreferenceManager.h"
#include "PostgresServer.h"
#include "PrivateHome.h"
#include "config/ConfigManager.h"
#include "config/InternalConfigManager.h"

namespace {

constexpr int keyCount = 500;
const QString password = QStringLiteral("bench-pw-31");
const QString user = QStringLiteral("benchuser");

struct Store {
    Store() {
        static int argc = 1;
        static char name[] = "bench_preferences";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
        if (!server.start() || !server.sqlFile(vntest::qBuiltPath(VN_SQL_DIR "/prefs.sql")) ||
            !server.sql(QStringLiteral("alter role prefs password '%1'").arg(password)) ||
            !server.sql(
                QStringLiteral(
                    "insert into prefs.preferences (key, description, type) select 'KEY_' || i, "
                    "'', "
                    "0 from generate_series(1, %1) i;"
                    "insert into prefs.preference_values (preference, level, \"user\", value, "
                    "mandate) select p.id, l.id, case when l.id = 3 then '%2' else '!all' end, "
                    "'value ' || p.id || ' at ' || l.id, case when l.id = 1 and p.id % 10 = 0 then "
                    "1 "
                    "else 0 end from prefs.preferences p cross join prefs.levels l;"
                    "insert into prefs.preference_values (preference, level, \"user\", value) "
                    "select "
                    "p.id, 3, 'someone' || (p.id % 20), 'other' from prefs.preferences p;")
                    .arg(keyCount)
                    .arg(user))) {
            std::fprintf(stderr, "bench_preferences: no server: %s\n",
                         server.error().toLocal8Bit().constData());
            std::exit(1);
        }
        config::InternalConfigManager::setSupervisorAddress(server.host());
        config::ConfigManager::config(preference::settings::storePort)->setValue(server.port());
        preference::settings::setPassword(password);
        PreferenceManager::me();
        plain = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("plain"));
        plain.setHostName(server.host());
        plain.setPort(server.port());
        plain.setDatabaseName(QStringLiteral("zav"));
        plain.setUserName(QStringLiteral("prefs"));
        plain.setPassword(password);
        plain.open();
    }
    vntest::PostgresServer server;
    QCoreApplication* app = nullptr;
    QSqlDatabase plain;
};

Store& store() {
    static Store* s = new Store();  // the server outlives the benchmarks; stopped at exit
    // The manager and its connection go first, while Qt's SQL statics live.
    static const bool stopAtExit = (std::atexit([] {
                                        PreferenceManager::release();
                                        s->server.stop();
                                    }),
                                    true);
    (void)stopAtExit;
    return *s;
}

void BM_PlainFetchOfTheUsersRows(benchmark::State& state) {
    Store& s = store();
    for (auto _ : state) {
        QSqlQuery query(s.plain);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral(
            "select key, type, level, value, \"user\", version, mandate, comment, pipeline from "
            "prefs.v_all_preferences where \"user\" = '!all' or lower(\"user\") = lower(?) "
            "order by level_order, lower(\"user\")"));
        query.addBindValue(user);
        query.exec();
        int rows = 0;
        while (query.next()) {
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_PlainFetchOfTheUsersRows)->Unit(benchmark::kMillisecond);

void BM_ReadAndResolveAllLevelsInOneQuery(benchmark::State& state) {
    Store& s = store();
    (void)s;
    const auto manager = PreferenceManager::me();
    int statements = 0;
    int keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PreferenceManager::clearCache();
        database::ScopedSqlQuery::resetCounters();
        state.ResumeTiming();
        keys = manager->getPreferencesForUserFromDB(user).size();
        statements = database::ScopedSqlQuery::statementCount();
    }
    state.counters["keys"] = keys;
    state.counters["statements"] = statements;
}
BENCHMARK(BM_ReadAndResolveAllLevelsInOneQuery)->Unit(benchmark::kMillisecond);

// The same with the connection held open across reads (a holder alive), to
// show how much of a read is the opening of the connection.
void BM_ReadAndResolveOnAnOpenConnection(benchmark::State& state) {
    Store& s = store();
    (void)s;
    const auto manager = PreferenceManager::me();
    VN_SQL_HOLDER(holder);
    int keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PreferenceManager::clearCache();
        state.ResumeTiming();
        keys = manager->getPreferencesForUserFromDB(user).size();
    }
    state.counters["keys"] = keys;
}
BENCHMARK(BM_ReadAndResolveOnAnOpenConnection)->Unit(benchmark::kMillisecond);

void BM_KeyByKeyBaseline(benchmark::State& state) {
    Store& s = store();
    for (auto _ : state) {
        int found = 0;
        QSqlQuery query(s.plain);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral(
            "select value, mandate from prefs.v_all_preferences where key = ? and (\"user\" = "
            "'!all' or lower(\"user\") = lower(?)) order by level_order"));
        for (int i = 1; i <= keyCount; ++i) {
            query.addBindValue(QStringLiteral("KEY_%1").arg(i));
            query.addBindValue(user);
            query.exec();
            while (query.next()) {
                ++found;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["statements"] = keyCount;
}
BENCHMARK(BM_KeyByKeyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
