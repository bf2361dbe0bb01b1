#include "ui/widget/panels/AdministrationWidget.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExp>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>

#include "api/VnApi.h"
#include "api/VnApiConfig.h"
#include "api/VnApiJobs.h"
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnQuery.h"
#include "bridge/ISelectionSource.h"
#include "bridge/WindowRegistry.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "config/VnConfig.h"
#include "core/VnStringList.h"
#include "farm/VnQt.h"
#include "logging/LogManager.h"
#include "logging/LongTaskRunner.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/PlainText.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/VornUIMainWindow.h"
#include "ui/util/Administrator.h"
#include "ui/widget/panels/TableItemSetter.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui_AdministrationWidget.h"
#include "util/ThreadHandOver.h"

namespace ui {
namespace widget {

namespace util {

QMap<QString, QVariant> buildConfigMap(const VnConfig& config) {
    QMap<QString, QVariant> map;
    std::unique_ptr<VnStringList> names(config.optionlist());
    for (int i = 0; i < names->length(); ++i) {
        const VnString* name = names->get(i);
        map.insert(farm::toQString(*name), QVariant(farm::toQString(config.option(*name))));
    }
    return map;
}

}  // namespace util

namespace {
// The widest a name the farm gives shows in a label (pixels); a longer one,
// or one wider than the panel leaves its label, is cut, and whole in its
// tool tip.
constexpr int kAdminNameWidth = 500;
}  // namespace

namespace {

// A configuration is asked for again once the table is this old.
constexpr int kRefetchSeconds = 120;

bool isDue(const QDateTime& stamp) {
    return !stamp.isValid() || stamp.secsTo(QDateTime::currentDateTime()) >= kRefetchSeconds;
}

// Runs the fetch on the pool and hands its result to `done` on the panel's
// thread, only while the panel lives. A fetch that throws hands over no
// result instead of none at all: without its completion the panel would
// count the request as on its way for good.
template <typename Result, typename Fetch, typename Done>
void fetchInBackground(QObject* panel, Fetch fetch, Done done) {
    auto result = std::make_shared<std::optional<Result>>();
    const QPointer<QObject> alive(panel);
    logging::runBackgroundTask(
        [result, fetch = std::move(fetch)] {
            try {
                *result = fetch();
            } catch (const std::exception& error) {
                VN_LOG_WARNING(QStringLiteral("A configuration fetch failed: %1")
                                   .arg(QString::fromLocal8Bit(error.what())));
            } catch (...) {
                VN_LOG_WARNING(QStringLiteral("A configuration fetch failed"));
            }
            ::util::handOver(result.get());
        },
        [alive, result, done = std::move(done)] {
            if (alive.isNull()) {
                return;  // the panel went while its fetch ran
            }
            ::util::takeOver(result.get());
            done(std::move(*result));
        });
}

// What the worker request hands to the GUI thread: the configuration, and
// why there is none (or none with options) to show.
struct WorkerResult {
    std::optional<QMap<QString, QVariant>> map;
    QString reason;
};

// The most of a service log the panel reads: its newest part. A
// supervisor's log grows for as long as the farm runs; read whole on the
// window's thread, one of 300 MB held the window for seconds and took a
// gigabyte of memory each time the panel was refreshed.
constexpr qint64 kLogTailBytes = 4 * 1024 * 1024;

// What a read of a service log hands to the GUI thread.
struct LogTail {
    enum class Outcome { Missing, Unreadable, Read };
    Outcome outcome = Outcome::Missing;
    QString error;         // why it could not be read
    QStringList lines;     // what it shows
    qint64 size = 0;       // the file's size
    qint64 shownFrom = 0;  // where the lines shown begin in the file
};

std::function<void(const QString&)>& logReadHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// On the pool: the stat and the read of a file on a share that does not
// answer may wait for long.
LogTail readLogTail(const QString& path) {
    if (const auto& hook = logReadHook()) {
        hook(path);
    }
    LogTail read;
    // Only a regular file is read: a pipe or a device named by the local
    // configuration would be read forever.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        read.outcome = LogTail::Outcome::Unreadable;
        read.error = file.errorString();
        return read;
    }
    read.outcome = LogTail::Outcome::Read;
    read.size = file.size();
    QByteArray bytes;
    if (read.size > kLogTailBytes && file.seek(read.size - kLogTailBytes - 1)) {
        // From the byte before: the lines shown begin with a whole one,
        // the first too when it begins right at the limit.
        bytes = file.read(kLogTailBytes + 1);
        const int newline = bytes.indexOf('\n');
        bytes.remove(0, newline + 1);
        read.shownFrom = read.size - bytes.size();
    } else {
        bytes = file.read(kLogTailBytes);
    }
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    read.lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    return read;
}

// "4.0 MB": a log's size as the label tells it.
QString megabytes(qint64 bytes) {
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// What the supervisor request hands to the GUI thread.
struct SupervisorResult {
    std::shared_ptr<VnConfig> localConfig;
    QString localHostName;
    QMap<QString, QVariant> map;
};

}  // namespace

AdministrationWidget::AdministrationWidget(QWidget* parent)
    : QWidget(parent),
      form_(new Ui_AdministrationWidget),
      localConfig_(std::make_shared<VnConfig>()),
      supervisorService_(QStringLiteral("supervisor")),
      workerService_(QStringLiteral("worker")) {
    if (PythonQt::self() != nullptr) {
        context_ = ::util::createNewVornPythonContext();
    } else {
        VN_LOG_WARNING(QStringLiteral(
            "The administration panel has no Python: the service switches do nothing"));
    }
    form_->setupUi(this);
    form_->localSupervisorServiceGroup->hide();
    form_->supervisorLine->hide();
    form_->localWorkerServiceGroup->hide();
    form_->workerLine->hide();
    // The group's children were made after it: a check and an uncheck give
    // them all the disabled state of an unchecked group.
    form_->administationGroup->setChecked(true);
    form_->administationGroup->setChecked(false);
    // A stretched last column is only as wide as the table leaves it: a
    // farm path or a list of hosts was cut off for good, with no scroll bar
    // to reach the rest. The values take the width they need and the table
    // scrolls.
    for (QTableWidget* table : {form_->supervisorDetailsTable, form_->workerDetailsTable}) {
        table->horizontalHeader()->setStretchLastSection(false);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }
    for (QSplitter* splitter : {form_->splitter, form_->splitter_2}) {
        connect(splitter, &QSplitter::splitterMoved, this,
                [this, splitter] { splittersMovedByUser_.insert(splitter); });
    }
    form_->localSupervisorServiceGroup->setEnabled(supervisorService_.isInstalled());
    form_->localWorkerServiceGroup->setEnabled(workerService_.isInstalled());

    connect(form_->restartSupervisorServiceButton, &QPushButton::released, this,
            &AdministrationWidget::restartSupervisorService);
    connect(form_->restartWorkerServiceButton, &QPushButton::released, this,
            &AdministrationWidget::restartWorkerService);
    connect(form_->startStopSupervisorServiceButton, &QPushButton::released, this,
            &AdministrationWidget::startStopSupervisorService);
    connect(form_->startStopWorkerServiceButton, &QPushButton::released, this,
            &AdministrationWidget::startStopWorkerService);
    connect(form_->startSupervisorOnBootCheck, &QCheckBox::stateChanged, this,
            &AdministrationWidget::toggleSupervisorAutoStart);
    connect(form_->startWorkerOnBootCheck, &QCheckBox::stateChanged, this,
            &AdministrationWidget::toggleWorkerServiceAutoStart);
    connect(form_->supervisorLogBookmarkText, &BookmarkText::refreshLogs, this,
            &AdministrationWidget::updateSupervisorLog);
    connect(form_->workerLogBookmarkText, &BookmarkText::refreshLogs, this,
            &AdministrationWidget::updateWorkerLog);
    connect(form_->administationGroup, &QGroupBox::toggled, this,
            [this](bool checked) { activate(checked); });
    connect(form_->runWorkerAsServiceRadio, &QRadioButton::toggled, this,
            [this](bool checked) { serviceRadioToggled(checked); });
    connect(form_->runWorkerAsDesktopUserRadio, &QRadioButton::toggled, this,
            [this](bool checked) { serviceRadioToggled(!checked); });

    const QRegExp errors(QStringLiteral("ERROR"), Qt::CaseSensitive, QRegExp::RegExp);
    for (BookmarkText* log : {form_->supervisorLogBookmarkText, form_->workerLogBookmarkText}) {
        log->seekToTop();
        log->addRegex(errors);
    }
}

void AdministrationWidget::setLogReadHookForTesting(std::function<void(const QString&)> hook) {
    logReadHook() = std::move(hook);
}

AdministrationWidget::~AdministrationWidget() {
    delete form_;
}

void AdministrationWidget::activate(bool checked) {
    if (!selectionConnected_) {
        selectionConnected_ = true;
        auto* window = qobject_cast<VornUIMainWindow*>(bridge::mainWindow());
        if (window != nullptr) {
            connect(window, &VornUIMainWindow::workerSelectionChanged, this, [this] {
                ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
                updateWorkerConfig();
            });
        }
    }
    if (!checked) {
        return;
    }
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    updateSupervisorConfig();
    updateWorkerConfig();
    updateSupervisorState();
    updateWorkerState();
    updateLogs();
}

void AdministrationWidget::ageStampsForTesting(int seconds) {
    if (supervisorStamp_.isValid()) {
        supervisorStamp_ = supervisorStamp_.addSecs(-seconds);
    }
    if (workerStamp_.isValid()) {
        workerStamp_ = workerStamp_.addSecs(-seconds);
    }
}

// ---- configurations ------------------------------------------------------

void AdministrationWidget::showMap(QTableWidget* table, const QMap<QString, QVariant>& map) {
    table->clear();
    table->setRowCount(map.size());
    table->setColumnCount(2);
    int row = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it, ++row) {
        table->setItem(row, 0, new QTableWidgetItem(it.key()));
        table->setItem(row, 1, new QTableWidgetItem(it.value().toString()));
    }
    fitKeyColumn(table);
    table->resizeRowsToContents();
    fitSplitter(table);
}

void AdministrationWidget::fitSplitter(QTableWidget* table) {
    QSplitter* splitter =
        table == form_->supervisorDetailsTable ? form_->splitter : form_->splitter_2;
    if (splittersMovedByUser_.contains(splitter) || splitter->count() != 2) {
        return;
    }
    // Half the panel was too narrow for a key and its value: the table
    // takes what its widest row needs, and the log keeps at least its
    // minimum width.
    table->resizeColumnToContents(1);
    const int needed = 2 * table->frameWidth() + table->columnWidth(0) + table->columnWidth(1) +
                       table->verticalScrollBar()->sizeHint().width();
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int logMinimum = splitter->widget(1)->minimumSizeHint().width();
    const int left = std::min(needed, total - logMinimum);
    if (total <= 0 || left <= sizes.value(0)) {
        return;
    }
    splitter->setSizes({left, total - left});
}

void AdministrationWidget::updateSupervisorConfig() {
    const QVariantMap information =
        config::ConfigManager::config(config::constants::configVornSupervisorInformation)
            ->value()
            .toMap();
    if (information.contains(QStringLiteral("hostname"))) {
        supervisorHostName_ = information.value(QStringLiteral("hostname")).toString();
        ui::setFittedPlainLabelText(
            *form_->supervisorDetailsLabel,
            QStringLiteral("Supervisor configuration: %1").arg(supervisorHostName_),
            kAdminNameWidth);
    }
    const bool due = isDue(supervisorStamp_);
    auto copy = std::make_shared<VnConfig>();
    copy->copy(*localConfig_);
    if (due) {
        ++supervisorFetches_;
    }
    ++inFlight_;
    fetchInBackground<SupervisorResult>(
        this,
        [due, copy]() -> std::optional<SupervisorResult> {
            if (!due) {
                return std::nullopt;
            }
            if (!vnlocalconfig(*copy) || !copy->valid()) {
                VN_LOG_WARNING(QStringLiteral("Could not get local config"));
                return std::nullopt;
            }
            SupervisorResult result;
            result.localConfig = copy;
            result.localHostName = farm::toQString(copy->host());
            VnConfig supervisor;
            vnsupervisorconfig(supervisor);  // a failure leaves it empty
            result.map = util::buildConfigMap(supervisor);
            return result;
        },
        [this](std::optional<SupervisorResult> result) {
            --inFlight_;
            const QString hostBefore = localHostName_;
            if (result) {
                localConfig_ = result->localConfig;
                localHostName_ = result->localHostName;
                supervisorMap_ = result->map;
            }
            showMap(form_->supervisorDetailsTable, supervisorMap_);
            supervisorStamp_ = QDateTime::currentDateTime();
            if (result && form_->administationGroup->isChecked()) {
                // The local configuration came after the activation read
                // the logs and chose the worker: the logs it names are read
                // now, and this machine's worker once its name is known.
                updateSupervisorLog();
                readWorkerLog();
                if (localHostName_ != hostBefore && !workerSelected()) {
                    updateWorkerConfig();
                }
            }
        });
}

bool AdministrationWidget::workerSelected() const {
    plugin::ISelectionSource* selection = bridge::selection();
    return selection != nullptr && !selection->selectedWorkerNames().isEmpty();
}

void AdministrationWidget::showWorkerLabel() {
    QString text = QStringLiteral("Worker configuration: %1").arg(lastWorkerName_);
    if (workerMap_.isEmpty() && !workerReason_.isEmpty()) {
        text +=
            lastWorkerName_.isEmpty() ? workerReason_ : QStringLiteral(" (%1)").arg(workerReason_);
    }
    ui::setFittedPlainLabelText(*form_->workerDetailsLabel, text, kAdminNameWidth);
}

void AdministrationWidget::updateWorkerConfig() {
    QString name;
    if (plugin::ISelectionSource* selection = bridge::selection()) {
        const QStringList names = selection->selectedWorkerNames();
        if (!names.isEmpty()) {
            name = names.first();
        }
    }
    if (name.isEmpty()) {
        name = localHostName_;
    }
    const bool due = name != lastWorkerName_ || isDue(workerStamp_);
    if (due) {
        if (name != lastWorkerName_) {
            // Another worker: nothing of the last one stays under its name.
            workerMap_.clear();
            workerReason_.clear();
            showMap(form_->workerDetailsTable, workerMap_);
        }
        lastWorkerName_ = name;
        showWorkerLabel();
        ++workerFetches_;
    }
    ++inFlight_;
    fetchInBackground<WorkerResult>(
        this,
        [due, name]() -> WorkerResult {
            WorkerResult result;
            if (!due) {
                return result;
            }
            if (name.isEmpty()) {
                result.reason =
                    QStringLiteral("no worker is selected, and this machine's name is not known");
                return result;
            }
            const VnString farmName = farm::toVnString(name);
            VnQuery query;
            query.filters().push(new VnFilter(VnString("name"), farmName));
            query.fields().push(new VnField(VnString("state")));
            VnHostList hosts;
            if (!vnhostinfo(query, hosts)) {
                // No answer is no word on the worker: a supervisor that was
                // starting again had every worker called a stranger.
                const VnError& error = vnerror();
                result.reason = error.integervalue() == VnError::kNone
                                    ? QStringLiteral("the supervisor did not answer")
                                    : QStringLiteral("the supervisor did not answer: %1")
                                          .arg(farm::toQString(error.reason()));
                return result;
            }
            const VnHost* host = hosts.get(0);
            if (host == nullptr || !host->state().active()) {
                result.reason = host == nullptr ? QStringLiteral("not a worker of this farm")
                                                : QStringLiteral("the worker is not active");
                return result;
            }
            VnConfig worker;
            const bool answered = vnworkerconfig(farmName, worker);
            result.map = util::buildConfigMap(worker);
            if (!answered) {
                const VnError& error = vnerror();
                result.reason = error.integervalue() == VnError::kNone
                                    ? QStringLiteral("the worker did not answer")
                                    : QStringLiteral("the worker did not answer: %1")
                                          .arg(farm::toQString(error.reason()));
            } else if (result.map->isEmpty()) {
                result.reason = QStringLiteral("the worker sent no options");
            }
            return result;
        },
        [this, name, due](std::optional<WorkerResult> fetched) {
            --inFlight_;
            if (name != lastWorkerName_) {
                return;  // asked for a worker no longer shown
            }
            WorkerResult result = fetched ? std::move(*fetched) : WorkerResult();
            if (due && !fetched) {
                result.reason = QStringLiteral("the request failed");
            }
            if (result.map) {
                workerMap_ = std::move(*result.map);
            }
            if (due) {
                workerReason_ = result.reason;
            }
            showMap(form_->workerDetailsTable, workerMap_);
            showWorkerLabel();
            workerStamp_ = QDateTime::currentDateTime();
        });
}

// ---- log files -------------------------------------------------------------

void AdministrationWidget::showLogFile(const QString& path, bool supervisor) {
    const int serial = ++logReads_[supervisor ? 0 : 1];
    ++inFlight_;
    fetchInBackground<LogTail>(
        this, [path] { return readLogTail(path); },
        [this, path, supervisor, serial](std::optional<LogTail> read) {
            --inFlight_;
            if (serial != logReads_[supervisor ? 0 : 1]) {
                return;  // a later read of this log is on its way
            }
            BookmarkText* viewer =
                supervisor ? form_->supervisorLogBookmarkText : form_->workerLogBookmarkText;
            QLabel* label = supervisor ? form_->supervisorLogLabel : form_->workerLogLabel;
            const QString lead =
                supervisor ? QStringLiteral("Supervisor log: ") : QStringLiteral("Worker log: ");
            if (!read || read->outcome == LogTail::Outcome::Missing) {
                viewer->disableText(true);
                return;
            }
            if (read->outcome == LogTail::Outcome::Unreadable) {
                // Told, not shown as an empty log: a file the program may not
                // read would otherwise look like a service that wrote nothing.
                VN_LOG_WARNING(
                    QStringLiteral("The log %1 could not be read: %2").arg(path, read->error));
                viewer->disableText(true);
                ui::setFittedPlainLabelText(
                    *label,
                    lead + QStringLiteral("%1 could not be read: %2")
                               .arg(QDir::toNativeSeparators(path), read->error),
                    kAdminNameWidth);
                return;
            }
            QString text = lead + localHostName_;
            if (read->shownFrom > 0) {
                // On a line of its own: a longer first line widened the
                // label's side of the panel over the configuration's values.
                text += QStringLiteral("\nshowing its last %1 of %2")
                            .arg(megabytes(read->size - read->shownFrom), megabytes(read->size));
            }
            ui::setFittedPlainLabelText(*label, text, kAdminNameWidth);
            viewer->disableText(false);
            viewer->setText(read->lines);
            viewer->seekToBottom();
        });
}

void AdministrationWidget::updateSupervisorLog() {
    // The busy cursor turns the event loop: a local configuration that
    // comes in then shows the log it names. What is read here is decided
    // after it, from the configuration held then; decided before, the
    // default log was read over the one the configuration had just named.
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    const VnString option = farm::toVnString(supervisorLogOption_);
    const bool named = localConfig_->exists(option);
    // The log the local configuration names is read whether or not a
    // service shows as installed: the platform layer reports none on this
    // system, and the farm's own supervisor log could never be reached.
    if (!named && !supervisorService_.isInstalled()) {
        form_->supervisorLogBookmarkText->setEnabled(false);
        return;
    }
    if (supervisorLogPath_.isEmpty()) {
        supervisorLogPath_ =
            config::InternalConfigManager::config(QStringLiteral("ZAV_VORN_DEFAULT_LOG_PATH")) +
            QStringLiteral("/supelog");
    }
    const QString path = named ? farm::toQString(localConfig_->option(option)) : supervisorLogPath_;
    form_->supervisorLogBookmarkText->setEnabled(true);
    showLogFile(path, true);
}

void AdministrationWidget::updateWorkerLog() {
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    updateWorkerConfig();
    readWorkerLog();
}

void AdministrationWidget::readWorkerLog() {
    QString path =
        config::InternalConfigManager::config(QStringLiteral("ZAV_VORN_DEFAULT_LOG_PATH")) +
        QStringLiteral("/workerlog");
    const VnString option = farm::toVnString(workerLogOption_);
    if (localConfig_->exists(option)) {
        path = farm::toQString(localConfig_->option(option));
    }
    showLogFile(path, false);
}

void AdministrationWidget::updateLogs() {
    updateSupervisorLog();
    updateWorkerLog();
}

// ---- local services -------------------------------------------------------

void AdministrationWidget::evaluate(const QString& statement) {
    if (context_.isNull()) {
        return;
    }
    // The outcome is not the panel's business; a Python error changes nothing.
    context_.evalScript(statement, Py_file_input);
}

void AdministrationWidget::updateSupervisorState() {
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    form_->startStopSupervisorServiceButton->setText(supervisorService_.isRunning() ? stop_
                                                                                    : start_);
    const QSignalBlocker block(form_->startSupervisorOnBootCheck);
    form_->startSupervisorOnBootCheck->setChecked(supervisorService_.isAutoStart());
}

void AdministrationWidget::updateWorkerState() {
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    form_->startStopWorkerServiceButton->setText(workerService_.isRunning() ? stop_ : start_);
    const QSignalBlocker blockCheck(form_->startWorkerOnBootCheck);
    const QSignalBlocker blockDesktop(form_->runWorkerAsDesktopUserRadio);
    const QSignalBlocker blockService(form_->runWorkerAsServiceRadio);
    const bool automatic = workerService_.isAutoStart();
    form_->startWorkerOnBootCheck->setChecked(automatic);
    form_->runWorkerAsServiceRadio->setChecked(automatic);
    form_->runWorkerAsDesktopUserRadio->setChecked(!automatic);
}

void AdministrationWidget::startStopSupervisorService() {
    if (!ui::util::administratorMay(QStringLiteral("starting or stopping the supervisor"))) {
        return;
    }
    // What the button said when it was clicked is what is done: the busy
    // cursor turns the event loop, and a second click waiting there (the
    // rest of a double click) started the service and turned the caption
    // to "Stop" before it was read, so a click on "Start" stopped it again.
    const bool start = form_->startStopSupervisorServiceButton->text() == start_;
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    if (start) {
        supervisorService_.start();
    } else {
        supervisorService_.stop();
    }
    updateSupervisorState();
}

void AdministrationWidget::startStopWorkerService() {
    if (!ui::util::administratorMay(QStringLiteral("starting or stopping the worker"))) {
        return;
    }
    // The caption is read at the click, as for the supervisor's button.
    const bool start = form_->startStopWorkerServiceButton->text() == start_;
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    if (start) {
        workerService_.start();
    } else {
        workerService_.stop();
    }
    updateWorkerState();
}

void AdministrationWidget::restartSupervisorService() {
    if (!ui::util::administratorMay(QStringLiteral("restarting the supervisor"))) {
        return;
    }
    supervisorService_.restart();
    updateSupervisorState();
}

void AdministrationWidget::restartWorkerService() {
    if (!ui::util::administratorMay(QStringLiteral("restarting the worker"))) {
        return;
    }
    workerService_.restart();
    updateWorkerState();
}

void AdministrationWidget::toggleSupervisorAutoStart(int) {
    if (!ui::util::administratorMay(QStringLiteral("the supervisor's start on machine boot"))) {
        return;
    }
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    QTimer::singleShot(100, this, [this] {
        evaluate(supervisorService_.isAutoStart() ? supervisorAutostartOff_
                                                  : supervisorAutostartOn_);
        updateSupervisorState();
    });
}

void AdministrationWidget::toggleWorkerServiceAutoStart(int) {
    if (!ui::util::administratorMay(QStringLiteral("the worker's start on machine boot"))) {
        return;
    }
    ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    QTimer::singleShot(100, this, [this] {
        evaluate(workerService_.isAutoStart() ? workerAutostartOff_ : workerAutostartOn_);
        updateWorkerState();
    });
}

void AdministrationWidget::serviceRadioToggled(bool serviceChecked) {
    if (!ui::util::administratorMay(QStringLiteral("how the worker runs"))) {
        return;
    }
    if (serviceChecked) {
        evaluate(startupItemOff_);
        evaluate(workerAutostartOn_);
    } else {
        evaluate(workerAutostartOff_);
        evaluate(startupItemOn_);
    }
}

void AdministrationWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QTimer::singleShot(100, this, [this] {
        form_->restartSupervisorServiceButton->adjustSize();
        form_->startStopSupervisorServiceButton->setFixedSize(
            form_->restartSupervisorServiceButton->size());
        form_->restartWorkerServiceButton->adjustSize();
        form_->startStopWorkerServiceButton->setFixedSize(
            form_->restartWorkerServiceButton->size());
    });
}

}  // namespace widget
}  // namespace ui
