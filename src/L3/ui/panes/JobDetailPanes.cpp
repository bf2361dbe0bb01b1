#include "ui/panes/JobDetailPanes.h"

#include <QPlainTextEdit>
#include <limits>

#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "context/FarmContext.h"
#include "logging/GuardedTask.h"
#include "python/VornPython.h"
#include "ui/PlainText.h"
#include "ui/util/JobPanes.h"
#include "ui/widget/panels/PropertiesWidget.h"
#include "ui/widget/viewers/FixedWidthText.h"

namespace ui {
namespace panes {

namespace {

// The full job record of the farm's Python module, its last update as a
// date text. The conversation is given the short time-out and the
// module's own is put back whatever happens; a failure leaves an empty
// record, never the one of a job shown earlier.
const char* const kJobDetailsScript =
    "import datetime\n"
    "jobinfo = {}\n"
    "_vornui_timeout = vn.gettimeout()\n"
    "vn.settimeout(%2)\n"
    "try:\n"
    "    jobinfo = vn.jobinfo(id=%1)[0];jobinfo['lastupdate'] = "
    "str(datetime.datetime.fromtimestamp(jobinfo['lastupdate']))\n"
    "finally:\n"
    "    vn.settimeout(_vornui_timeout)\n";

// Python integers arrive as 64-bit values; those that fit print as the
// integers they are.
QVariant normalisedValue(const QVariant& value) {
    if (value.type() == QVariant::LongLong || value.type() == QVariant::ULongLong) {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (ok && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            return QVariant(static_cast<int>(number));
        }
    }
    if (value.type() == QVariant::Map) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            it.value() = normalisedValue(it.value());
        }
        return map;
    }
    return value;
}

}  // namespace

JobDetailPanes::JobDetailPanes(context::FarmContext* context, const Widgets& widgets,
                               QObject* parent)
    : QObject(parent),
      context_(context),
      properties_(widgets.properties),
      package_(widgets.package),
      details_(widgets.details),
      callbacks_(widgets.callbacks) {
    followTimer_.setSingleShot(true);
    connect(&followTimer_, &QTimer::timeout, this, &JobDetailPanes::followDetails);
}

JobDetailPanes::~JobDetailPanes() = default;

void JobDetailPanes::show(const std::shared_ptr<type::VornJob>& job) {
    fillProperties(job);
    fillPackage(job);
    fillCallbacks(job);
    fillDetails(job);
}

void JobDetailPanes::follow(const std::shared_ptr<type::VornJob>& job) {
    if (!job) {
        return;
    }
    if (const auto chosen = context_ ? context_->currentJob() : nullptr;
        chosen && chosen->id == job->id) {
        context_->setCurrentJob(job);
    }
    fillProperties(job);
    fillPackage(job);
    fillCallbacks(job);
    if (job->id == detailsJobId_) {
        followDetails();
    }
}

void JobDetailPanes::applySections(widget::PropertiesWidget* pane,
                                   const QList<widget::PropertySection>& sections) {
    if (pane != nullptr) {
        pane->setData(sections);
    }
}

void JobDetailPanes::setPropertiesText(const QString& text) {
    if (properties_) {
        properties_->setPlainText(ui::boundedLines(text));
        properties_->setFont(config::InternalConfigManager::fixedFont());
    }
}

void JobDetailPanes::showListRecord(const std::shared_ptr<type::VornJob>& job) {
    ++propertiesRequest_;
    if (!job) {
        if (properties_) {
            properties_->clear();
        }
        return;
    }
    // Its own fields only: no frame or instance is walked, so it is made
    // here at once.
    setPropertiesText(util::jobPropertiesTextWithAverage(*job, job->averageTime));
}

void JobDetailPanes::fillProperties(const std::shared_ptr<type::VornJob>& job) {
    const quint64 request = ++propertiesRequest_;
    if (!job) {
        if (properties_) {
            properties_->clear();
        }
        return;
    }
    // The task reads its own copy of the record (the containers are shared
    // until written, so the copy is cheap); the average goes back into the
    // record here, on the GUI thread.
    const type::VornJob copy = *job;
    struct Result {
        QString text;
        double average = 0;
    };
    logging::runGuardedTask(
        this, QStringLiteral("jobProperties"),
        [copy] {
            Result result;
            result.text = util::jobPropertiesText(copy, result.average);
            return result;
        },
        [this, job, request](Result result) {
            // Another text was asked of the pane meanwhile (a job's list
            // record shown at once): this one is dropped.
            if (request != propertiesRequest_) {
                return;
            }
            job->averageTime = result.average;
            // The list's ETA and Average of the job: they were worked out
            // when it was chosen, before its average was known, and read
            // "--" until it was chosen again.
            // Only a record with its work items or instances has one: a
            // list's record (followed from the lists) would put "--" back.
            if (context_ != nullptr && (!job->agenda.isEmpty() || !job->subJobs.isEmpty())) {
                context_->jobs()->setAverageTime(job->id, result.average, job);
            }
            emit propertiesTextBuilt(result.text);
            // Shown a turn of the event loop later, after everyone who
            // listens to propertiesTextBuilt has heard it, unless another
            // text was asked of the pane by then.
            QMetaObject::invokeMethod(
                this,
                [this, request, text = result.text] {
                    if (request == propertiesRequest_) {
                        setPropertiesText(text);
                    }
                },
                Qt::QueuedConnection);
        });
}

void JobDetailPanes::fillPackage(const std::shared_ptr<type::VornJob>& job) {
    packageSections_ = job ? util::jobPackageSections(*job) : QList<widget::PropertySection>();
    applySections(package_, packageSections_);
}

void JobDetailPanes::fillDetails(const std::shared_ptr<type::VornJob>& job) {
    // Whatever the table held belongs to another job: it is emptied at once,
    // shown or not (plug-ins read it for the selected job).
    detailsSections_.clear();
    applySections(details_, detailsSections_);
    followTimer_.stop();
    followPending_ = false;
    if (!job) {
        detailsJobId_ = -1;
        detailsAsking_ = true;
        logging::runGuardedTask(
            this, QStringLiteral("jobDetails"), [] {}, [this] { detailsAsking_ = false; });
        return;
    }
    detailsJobId_ = job->id;
    askDetails(job->id, false);
}

void JobDetailPanes::askDetails(int id, bool following) {
    // The script asks the farm: it runs on the details thread, and only the
    // newest ask's answer reaches the table.
    if (!detailsPool_) {
        detailsPool_ = std::make_unique<QThreadPool>();
        detailsPool_->setMaxThreadCount(1);
    }
    detailsAsking_ = true;
    sinceDetailsAsk_.start();
    logging::runGuardedTask(
        this, QStringLiteral("jobDetails"),
        [id] {
            PythonQtObjectPtr context = ::util::getMainVornPythonContext();
            context.evalScript(QString::fromLatin1(kJobDetailsScript)
                                   .arg(id)
                                   .arg(config::constants::supervisorTimeoutShort),
                               Py_file_input);
            return normalisedValue(context.getVariable(QStringLiteral("jobinfo"))).toMap();
        },
        [this, following](const QVariantMap& jobinfo) {
            detailsAsking_ = false;
            // A farm that did not answer a newer record's ask leaves the
            // details it gave before.
            if (!following || !jobinfo.isEmpty()) {
                detailsSections_ = util::jobDetailsSections(jobinfo);
                applySections(details_, detailsSections_);
            }
            if (followPending_) {
                followPending_ = false;
                followDetails();
            }
        },
        {}, detailsPool_.get());
}

void JobDetailPanes::followDetails() {
    if (detailsJobId_ < 0) {
        return;
    }
    if (detailsAsking_) {
        followPending_ = true;
        return;
    }
    const qint64 since = sinceDetailsAsk_.isValid() ? sinceDetailsAsk_.elapsed() : followInterval_;
    if (since < followInterval_) {
        if (!followTimer_.isActive()) {
            followTimer_.start(static_cast<int>(followInterval_ - since));
        }
        return;
    }
    askDetails(detailsJobId_, true);
}

void JobDetailPanes::fillCallbacks(const std::shared_ptr<type::VornJob>& job) {
    if (!callbacks_) {
        return;
    }
    if (!job) {
        callbacks_->clear();
        return;
    }
    QString text;
    util::prettyPrintCallbacks(job->callbacks, text);
    callbacks_->setText(text);
    callbacks_->setFont(config::InternalConfigManager::fixedFont());
}

}  // namespace panes
}  // namespace ui
