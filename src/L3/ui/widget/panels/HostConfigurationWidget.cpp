/*
 * Asks one worker for its options away from the GUI thread and lists them as rows of name and
 * value. setWorker empties options_, takes a new request number and shows a placeholder row;
 * fetchOptions then runs on a pool thread and hands its map back to the completion. The completion
 * stores the map only while its number is still the current one, and its signal leads to
 * updateTable. The number is thus the one link between an answer and the call that asked for it.
 */
#include "ui/widget/panels/HostConfigurationWidget.h"

#include <QTableWidget>
#include <memory>

#include "api/VnApiConfig.h"
#include "config/Constants.h"
#include "config/VnConfig.h"
#include "core/VnStringList.h"
#include "farm/VnQt.h"
#include "farm/WorkerCallFailure.h"
#include "logging/GuardedTask.h"
#include "ui_HostConfigurationWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kNoConnection = QStringLiteral("Could not connect to worker.");
const QString kConnecting = QStringLiteral("Connecting to worker...");
}  // namespace

int vnCompareStrings(const VnString* a, const VnString* b) {
    if (*a > *b) {
        return 1;
    }
    if (*a < *b) {
        return -1;
    }
    return 0;
}

HostConfigurationWidget::HostConfigurationWidget(QWidget* parent)
    : QWidget(parent), form_(new Ui_HostConfigurationWidget) {
    form_->setupUi(this);
    form_->hostConfigurationTable->setColumnCount(2);
    setter_.setTableWidget(form_->hostConfigurationTable);
    // Queued, so updateTable runs from the event loop and reads options_ as it is then. If
    // setWorker has emptied the map in between, no row is written and the placeholder stays.
    connect(this, &HostConfigurationWidget::updateRequired, this,
            &HostConfigurationWidget::updateTable, Qt::QueuedConnection);
}

HostConfigurationWidget::~HostConfigurationWidget() {
    delete form_;
}

QMap<QString, QString> HostConfigurationWidget::fetchOptions(const QString& workerName) {
    QMap<QString, QString> options;
    VnConfig config;
    // The short wait belongs to this request alone: the stored time-out of
    // every other caller stays as it is.
    if (!vnworkerconfig(farm::toVnString(workerName), config,
                        config::constants::supervisorTimeoutShort)) {
        // The reason stands beside the line, in the table: an empty tab
        // would not say that the worker could not be asked, nor why.
        options.insert(kNoConnection, ::util::workerCallFailure(workerName));
        return options;
    }
    std::unique_ptr<VnStringList> names(config.optionlist());
    names->sort(vnCompareStrings);
    for (int i = 0; i < names->length(); ++i) {
        const VnString* name = names->get(i);
        options.insert(farm::toQString(*name), farm::toQString(config.option(*name)));
    }
    return options;
}

void HostConfigurationWidget::setWorker(const std::shared_ptr<type::VornWorker>& worker) {
    options_.clear();
    // Counted up before the early return below, so choosing an inactive worker also makes a
    // running request's answer stale.
    const quint64 request = ++request_;
    QTableWidget* table = form_->hostConfigurationTable;
    if (!worker || worker->state != QLatin1String("active")) {
        table->clearContents();
        table->setRowCount(1);
        setter_.setItem(0, kNoConnection, QString(), false);
        fitKeyColumn(table);
        table->resizeRowsToContents();
        return;
    }
    table->clearContents();
    setter_.setItem(0, kConnecting, QString(), false);
    fitKeyColumn(table);
    // The copied pointer keeps the record alive on the pool thread. That lambda holds no widget,
    // since fetchOptions is static.
    std::shared_ptr<type::VornWorker> record = worker;
    logging::runGuardedTask(
        this, QString(), [record] { return fetchOptions(record->name); },
        [this, request](QMap<QString, QString> options) {
            if (request != request_) {
                return;  // a later worker was chosen meanwhile
            }
            options_ = std::move(options);
            emit updateRequired();
        });
}

void HostConfigurationWidget::updateTable() {
    QTableWidget* table = form_->hostConfigurationTable;
    int row = 0;
    for (auto it = options_.cbegin(); it != options_.cend(); ++it, ++row) {
        setter_.setItem(row, it.key(), it.value(), false);
    }
    table->resizeRowsToContents();
    for (int i = 0; i < options_.size(); ++i) {
        // Heights are measured afresh just above, so the cut does not add up over calls: a row
        // measured at 30 becomes 20 each time.
        table->setRowHeight(i, table->rowHeight(i) - 10);
    }
    fitKeyColumn(table);
}

}  // namespace widget
}  // namespace ui
