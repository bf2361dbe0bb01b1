/*
 * Builds the context-menu entries of the worker list and the farm orders behind them. The menu
 * entries receive the selected host names as user data, except the partial lock, which works on
 * workers and cores held since its menu opened. Reboot and shut-down share one path: build an
 * order from the names, ask, check that the order names a host, send it through runFarmOrder, then
 * compare the hosts reached with those asked for. Ban and partial lock also go through
 * runFarmOrder but build their own requests, while ping only opens a dialog. Work handed to
 * runFarmOrder captures its data by value, because it runs on a pool thread after the menu handler
 * has returned.
 */
#include "plugin/internal/WorkerListInternalPlugins.h"

#include <QMap>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <memory>

#include "api/VnApi.h"
#include "api/VnApiWorkerOrders.h"
#include "api/VnFilter.h"
#include "api/VnOrder.h"
#include "bridge/ISelectionSource.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "core/VnHostnameList.h"
#include "core/VnStringList.h"
#include "exception/Assert.h"
#include "farm/VnQt.h"
#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "plugin/internal/FarmOrder.h"
#include "plugin/internal/MenuEntries.h"
#include "plugin/pack/MenuFunctionPlugin.h"
#include "ui/dialog/AskPermission.h"
#include "ui/dialog/PartialLockWorkerDialog.h"
#include "ui/dialog/PingResultDialog.h"

namespace plugin {
namespace internal {

namespace {

const QString kHostContext = QStringLiteral("host");

// Binds an entry to the "host" context, so that its function gets the selected worker names as a
// string list.
std::shared_ptr<pack::MenuFunctionPlugin> hostEntry(const QString& label,
                                                    const pack::MenuFunctionPlugin::Function& run) {
    return entry(label, kHostContext, run);
}

/// The hosts asked for that are not among the reached ones.
QStringList unreached(const QStringList& asked, const VnHostnameList& reached) {
    QSet<QString> names;
    for (int i = 0; i < reached.length(); ++i) {
        names.insert(farm::toQString(reached.get(i)->host()));
    }
    QStringList missing;
    for (const QString& host : asked) {
        if (!names.contains(host)) {
            missing << host;
        }
    }
    return missing;
}

/// One worker order that ends the hosts' work.
struct EndOrder {
    QString title;
    // Filled in once for the question, once for the text given to runFarmOrder and once for the
    // "done" message.
    QString text;  // %1: the host names
    QString informative;
    QString key;      // the question's settings key
    QString refusal;  // the assertion text of an order naming nobody
    QString will;     // logged before sending
    QString done;     // logged with each reached host
    QString failure;  // the warning's title
    // Returns whether the order was sent and fills the list with the hosts it reached; the two are
    // judged separately in endWork().
    bool (*send)(VnOrder&, VnHostnameList&);
};

void endWork(const EndOrder& how, const QVariant& userData) {
    const QStringList hosts = userData.toStringList();
    // Built before the question, so an empty selection meets the assertion in
    // buildVnOrderFromHosts() before the user is asked anything. The shared pointer lets both
    // nested lambdas use this one order and keeps it alive until the pool thread is done with it.
    auto order = std::make_shared<VnOrder>(util::buildVnOrderFromHosts(hosts));
    const QString names = hosts.join(QStringLiteral(", "));
    ui::dialog::askPermissionAndRun(
        how.title, how.text.arg(names), how.informative, how.key, [how, hosts, order, names] {
            // Last check before sending: an order without a host name must not go out, since the
            // refusal texts treat it as one aimed at all workers.
            VN_ASSERT(util::orderIsSafe(*order), how.refusal);
            VN_LOG_VERBOSE(how.will);
            runFarmOrder(
                how.failure, how.text.arg(names),
                [how, hosts, order] {
                    VnHostnameList reached;
                    FarmOutcome outcome;
                    outcome.sent = how.send(*order, reached);
                    if (!outcome.sent) {
                        // Fetched directly after the failed send, on the same thread, before
                        // another farm call can intervene.
                        outcome.error = lastFarmError();
                    }
                    for (int i = 0; i < reached.length(); ++i) {
                        VN_LOG_VERBOSE(QStringLiteral("%1 %2").arg(
                            how.done, farm::toQString(reached.get(i)->host())));
                    }
                    // Missing hosts are listed only for an order that was sent. After a failed
                    // send the farm's error already covers the whole request, and a fault per host
                    // would repeat it.
                    if (outcome.sent) {
                        for (const QString& host : unreached(hosts, reached)) {
                            outcome.faults << QStringLiteral("Worker %1: not reached").arg(host);
                        }
                    }
                    return outcome;
                },
                QStringLiteral("%1: done").arg(how.text.arg(names)));
        });
}

void reboot(const QVariant& userData) {
    endWork(
        {QStringLiteral("Reboot host(s)?"), QStringLiteral("Rebooting host(s) %1"),
         QStringLiteral("Are you sure you want to reboot these host(s)?"),
         QStringLiteral("showDialog/VORNUI_HOST_REBOOT"),
         QStringLiteral("Cowardly refusing to reboot all workers"), QStringLiteral("Will reboot"),
         QStringLiteral("Rebooted"), QStringLiteral("Could not reboot host(s)"), vnworkerreboot},
        userData);
}

void shutDown(const QVariant& userData) {
    endWork({QStringLiteral("Shut down host(s)?"), QStringLiteral("Shuting host(s) %1 down"),
             QStringLiteral("Are you sure you want to shut these host(s) down?"),
             QStringLiteral("showDialog/VORNUI_HOST_SHUT_DOWN"),
             QStringLiteral("Cowardly refusing to shut down all workers"),
             QStringLiteral("Will shutdown"), QStringLiteral("Shut down"),
             QStringLiteral("Could not shut down host(s)"), vnworkershutdown},
            userData);
}

// Bypasses endWork() because vnworkerdelete() takes a plain list of names instead of an order and
// gives back no list of reached hosts. The outcome is therefore one success or one error for the
// whole selection, with no fault per worker.
void ban(const QVariant& userData) {
    const QStringList hosts = userData.toStringList();
    const QString text = QStringLiteral("Banning host(s) %1").arg(hosts.join(QStringLiteral(", ")));
    ui::dialog::askPermissionAndRun(QStringLiteral("Ban host(s)?"), text,
                                    QStringLiteral("Are you sure you want to ban these host(s)?"),
                                    QStringLiteral("showDialog/VORNUI_HOST_BAN"), [hosts, text] {
                                        runFarmOrder(
                                            QStringLiteral("Could not ban host(s)"), text,
                                            [hosts] {
                                                VnStringList list;
                                                for (const QString& host : hosts) {
                                                    list.push(new VnString(farm::toVnString(host)));
                                                }
                                                FarmOutcome outcome;
                                                outcome.sent = vnworkerdelete(list);
                                                if (!outcome.sent) {
                                                    outcome.error = lastFarmError();
                                                }
                                                return outcome;
                                            },
                                            QStringLiteral("%1: done").arg(text));
                                    });
}

void ping(const QVariant& userData) {
    ui::dialog::PingResultDialog dialog(userData.toStringList(), nullptr);
    // Modal: the call returns when the dialog is closed, so the dialog can live on the stack.
    dialog.exec();
}

// Declared ahead because the constructor of PartialLockEntry passes it to the dialog as the
// receiver of the lock orders.
void sendLockOrders(const QList<QPair<QString, QString>>& orders);

using WorkerCoresList = QList<ui::dialog::PartialLockWorkerDialog::WorkerCores>;

// Copies name and cores instead of keeping the worker objects, so a held list stays as it was when
// the worker list reloads. Without a selection source the result is empty, and null workers are
// skipped.
WorkerCoresList selectedWorkerCores() {
    WorkerCoresList workers;
    ISelectionSource* selection = PluginManager::me()->selection();
    if (selection == nullptr) {
        return workers;
    }
    for (const auto& worker : selection->selectedWorkers()) {
        if (worker) {
            workers.append({worker->name, worker->cores});
        }
    }
    return workers;
}

// "Partially lock" locks the workers selected when its menu opened (the
// menu refreshes each entry as it opens), as the other entries act on the
// names of that moment. Read at the click, the selection could have
// changed under the open menu (a reload after the supervisor came back):
// the lock went to other workers, or to none without a word. Run without
// an opening (a script), it takes the selection of the time.
class PartialLockEntry : public pack::MenuFunctionPlugin {
public:
    // The list is shared because the function given to the base class is made before the member
    // opened_ exists; both then point to the same list, which hold() fills and the function
    // empties.
    explicit PartialLockEntry(const std::shared_ptr<WorkerCoresList>& opened)
        : MenuFunctionPlugin(
              [opened](const QVariant&) {
                  WorkerCoresList workers;
                  // Swapping takes the held workers and leaves the shared list empty, so one
                  // opening serves one run. The next run without an opening finds nothing held and
                  // reads the current selection.
                  workers.swap(*opened);
                  if (workers.isEmpty()) {
                      workers = selectedWorkerCores();
                  }
                  ui::dialog::partiallyLockWorkers(workers, sendLockOrders);
              },
              QStringLiteral("Partially lock"), kHostContext, QString(), nullptr),
          opened_(opened) {}

protected:
    void updateEnabled_() override {
        MenuFunctionPlugin::updateEnabled_();
        hold();
    }
    // Both overloads end in hold(), so the workers are captured whichever form of refresh the menu
    // uses.
    void updateEnabled_(const QStringList& statuses, const QStringList& owners) override {
        MenuFunctionPlugin::updateEnabled_(statuses, owners);
        hold();
    }

private:
    // The workers held are let go once the menu closed without a click
    // (the turn after it hides: a click's run comes in the same turn),
    // so that a later run without an opening is not handed them.
    void hold() {
        *opened_ = selectedWorkerCores();
        QTimer::singleShot(0, this, [this] {
            // Drops the connection of an earlier opening, so repeated refreshes do not pile up
            // handlers for the menu's hiding.
            disconnect(hidden_);
            for (QWidget* widget : associatedWidgets()) {
                if (auto* menu = qobject_cast<QMenu*>(widget)) {
                    hidden_ = connect(menu, &QMenu::aboutToHide, this, [this] {
                        disconnect(hidden_);
                        // The lambda holds its own reference to the list. Clearing at once would
                        // empty it before the click's run could take the workers.
                        QTimer::singleShot(0, this, [held = opened_] { held->clear(); });
                    });
                    return;
                }
            }
        });
    }

    std::shared_ptr<WorkerCoresList> opened_;
    QMetaObject::Connection hidden_;
};

// The lock orders off the GUI thread, each checked to have reached its
// worker; the farm's reasons are shown.
void sendLockOrders(const QList<QPair<QString, QString>>& orders) {
    QStringList names;
    for (const auto& one : orders) {
        names << one.first;
    }
    runFarmOrder(
        QStringLiteral("Could not lock host(s)"),
        QStringLiteral("Partial lock of host(s) %1 failed").arg(names.join(QStringLiteral(", "))),
        [orders] {
            // One order per worker, one after the other; each is
            // checked to have reached its worker.
            FarmOutcome outcome;
            // Set up front because there is no single send here: a failure is recorded as a fault
            // of its worker and the loop goes on. With three workers and the second refused, the
            // third is still locked and one fault is reported.
            outcome.sent = true;
            for (const auto& one : orders) {
                VnOrder lock(0);
                lock.lock(farm::toVnString(one.second));
                // One filter with one name per order, since the lock text differs from worker to
                // worker and an order carries just one.
                lock.filters().push(new VnFilter(VnString("name"), farm::toVnString(one.first)));
                VnHostnameList reached;
                if (!vnworkerlock(lock, reached)) {
                    outcome.faults
                        << QStringLiteral("Worker %1: %2").arg(one.first, lastFarmError());
                } else if (!unreached({one.first}, reached).isEmpty()) {
                    outcome.faults << QStringLiteral("Worker %1: not reached").arg(one.first);
                }
            }
            return outcome;
        },
        QStringLiteral("Partial lock of host(s) %1: done").arg(names.join(QStringLiteral(", "))));
}

}  // namespace

namespace util {

// Puts all hosts as fields into a single "name" filter: for w1 and w2 the order has one filter
// with two values, not two filters.
VnOrder buildVnOrderFromHosts(const QStringList& hosts) {
    VN_ASSERT(!hosts.isEmpty(),
              QStringLiteral("Attempted to reboot/shutdown hosts but no host selected."));
    VnOrder order;
    auto* filter = new VnFilter(VnString("name"));
    for (const QString& host : hosts) {
        filter->fields().push(new VnField(farm::toVnString(host)));
    }
    order.filters().push(filter);
    return order;
}

// An empty filter anywhere fails the whole order, even after a host name was found. A "name"
// filter holding only an empty string gives false; one holding an empty string and w1 gives true.
bool orderIsSafe(const VnOrder& order) {
    if (order.filters().length() == 0) {
        return false;
    }
    bool named = false;
    for (int i = 0; i < order.filters().length(); ++i) {
        const VnFilter* filter = order.filters().get(i);
        if (filter == nullptr || filter->fields().length() == 0) {
            return false;
        }
        if (farm::toQString(filter->name()) != QLatin1String("name")) {
            // Filters on other properties must have values but do not count as naming a host.
            continue;
        }
        for (int k = 0; k < filter->fields().length(); ++k) {
            if (filter->fields().get(k)->value().length() > 0) {
                named = true;
            }
        }
    }
    return named;
}

}  // namespace util

void addWorkerListInternalPlugins() {
    const std::shared_ptr<PluginManager> manager = PluginManager::me();
    // Read once here, so a later change of the setting neither adds nor removes entries.
    const bool administrator =
        config::ConfigManager::config(config::constants::configVornIsAdmin)->value().toBool();
    if (administrator) {
        manager->addInternalPlugin(QStringLiteral("Admin"),
                                   hostEntry(QStringLiteral("Reboot host"), reboot));
        manager->addInternalPlugin(QStringLiteral("Admin"),
                                   hostEntry(QStringLiteral("Shut down host"), shutDown));
        manager->addInternalPlugin(QStringLiteral("Admin"),
                                   hostEntry(QStringLiteral("Ban host"), ban));
    }
    manager->addInternalPlugin(QStringLiteral("Host"), hostEntry(QStringLiteral("Ping"), ping));
    manager->addInternalPlugin(QStringLiteral("Host"), std::make_shared<PartialLockEntry>(
                                                           std::make_shared<WorkerCoresList>()));
}

}  // namespace internal
}  // namespace plugin
