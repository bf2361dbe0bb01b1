/*
 * Answers plug-in scripts from the program's singletons and catalogues. Selections come from two
 * places: jobs and workers from the plug-in manager's selection source, frames and instances from
 * its window actions; either may be null, which gives an empty list. Records are copied into
 * variants before Python sees them, and settings, colours and pipeline variables are gathered anew
 * on each call. The one piece of state is the pipeline variable source, a process-wide function
 * that has to be installed before any variable can be found.
 */
#include "plugin/integration/VornUI.h"

#include <QDebug>
#include <QMessageBox>
#include <cstdio>
#include <iostream>

#include "bridge/ISelectionSource.h"
#include "bridge/PluginPython.h"
#include "config/ConfigManager.h"
#include "config/Preference.h"
#include "image/IconUtil.h"
#include "logging/LogManager.h"
#include "platform/SystemInfo.h"
#include "plugin/IWindowActions.h"
#include "plugin/PluginManager.h"
#include "plugin/integration/RecordConversions.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "type/ValueTypes.h"
#include "ui/PlainText.h"
#include "ui/ThemeManager.h"
#include "util/StringUtil.h"

namespace plugin {
namespace integration {

namespace {

// A static local is built on first use, so the source can be installed at any point of start-up.
// It is returned by reference because the setter assigns through it.
std::function<VornUI::PipelineVariables()>& pipelineSource() {
    static std::function<VornUI::PipelineVariables()> source;
    return source;
}

// Copies the records themselves, not the shared pointers. Null entries are skipped, so three
// pointers with one null give a list of two, and positions may not match the source list.
template <class T>
QVariantList copies(const QList<std::shared_ptr<T>>& records) {
    QVariantList list;
    for (const auto& r : records) {
        if (r) {
            list.append(QVariant::fromValue(*r));
        }
    }
    return list;
}

// For lists that hold records by value. Given shared pointers, the compiler prefers the more
// specialised overload above; without that one, the pointers themselves would be wrapped.
template <class T>
QVariantList copies(const QList<T>& records) {
    QVariantList list;
    for (const T& r : records) {
        list.append(QVariant::fromValue(r));
    }
    return list;
}

// May be null, so callers test it before use.
IWindowActions* window() {
    return PluginManager::me()->windowActions();
}

}  // namespace

// C++ streams and C stdio can buffer separately, so both are flushed.
void VornUI::flushOutput() const {
    std::cout.flush();
    std::fflush(stdout);
}

QVariantList VornUI::selectedJobs() const {
    ISelectionSource* s = PluginManager::me()->selection();
    return s ? copies(s->selectedJobs()) : QVariantList();
}

QVariantList VornUI::selectedWorkers() const {
    ISelectionSource* s = PluginManager::me()->selection();
    return s ? copies(s->selectedWorkers()) : QVariantList();
}

QVariantList VornUI::selectedFrames() const {
    return window() ? copies(window()->selectedFrames()) : QVariantList();
}

QVariantList VornUI::selectedInstances() const {
    return window() ? copies(window()->selectedInstances()) : QVariantList();
}

QVariantList VornUI::selectedRunningInstances() const {
    return window() ? copies(window()->selectedRunningInstances()) : QVariantList();
}

void VornUI::openSubmit(int jobId) const {
    // Read on the pool, the window answering meanwhile.
    const auto read = pack::SubmissionPlugin::waitForExistingJob(jobId);
    if (!read) {
        return;  // the user stopped waiting: nothing opens
    }
    QString failure;
    std::shared_ptr<pack::SubmissionPlugin> loaded =
        pack::SubmissionPlugin::loadJob(*read, false, &failure);
    if (loaded) {
        // The shared pointer keeps the plug-in alive at least until run returns.
        loaded->run(QVariant());
        return;
    }
    // The reason is told when there is one (the farm's answer, the plug-in's
    // error): the usual guess would hide a failed farm call.
    ui::showPlainMessage(
        nullptr, QMessageBox::Information, QStringLiteral("Could not resubmit job"),
        !failure.isEmpty()
            ? QStringLiteral("Could not resubmit job.\n\n%1").arg(failure)
            : QStringLiteral(
                  "Could not resubmit job.\n\nThis is most probably because it does not contain "
                  "'package.submitType' or it is an unsupported type.\n\nIf this job was "
                  "submitted using a different app try resubmitting it there."),
        QMessageBox::Ok);
}

void VornUI::log(const QString& message) const {
    // The file and line logged are those of this call, not of the script, so a message has to say
    // for itself where it came from.
    logging::LogManager::log(logLevelPlugin, message, QStringLiteral(__FILE__), __LINE__);
    qDebug().noquote() << message;
}

QString VornUI::mapOutputPath(const QString& outputPath) const {
    QString mapped = ::util::mapPath(outputPath);
    // Done after the remapping, so slashes brought in by a mapping row are converted too: a mapped
    // X:/show/a.exr becomes X:\show\a.exr.
    if (platform::SystemInfo::os() == QLatin1String("Windows")) {
        mapped.replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return mapped;
}

QVariantMap VornUI::config() const {
    QVariantMap areas;
    const config::ConfigManager::Catalog& catalog = config::ConfigManager::catalog();
    for (auto area = catalog.cbegin(); area != catalog.cend(); ++area) {
        QVariantMap settings;
        for (auto it = area->cbegin(); it != area->cend(); ++it) {
            // A setting without a preference keeps its key with an invalid value, so scripts see
            // None and not a missing key.
            settings.insert(it.key(), it.value() ? it.value()->value() : QVariant());
        }
        areas.insert(area.key(), settings);
    }
    return areas;
}

QVariantMap VornUI::theme() const {
    QVariantMap colours;
    const QMap<QString, QColor> statuses = ui::ThemeManager::jobStatusColorMap();
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
        // standOut changes the colour in place, so it works on a copy and the status map keeps its
        // own colours.
        QColor colour = it.value();
        image::standOut(colour);
        colours.insert(it.key(), colour);
    }
    return colours;
}

QVariant VornUI::pipelineVariable(const QString& variableName) const {
    // Calling an empty std::function throws, hence the test. With no source installed the map is
    // empty and every name counts as unknown.
    const PipelineVariables variables = pipelineSource() ? pipelineSource()() : PipelineVariables();
    const auto it = variables.constFind(variableName);
    if (it == variables.constEnd()) {
        VN_LOG_WARNING(QStringLiteral("No such pipeline variable '%1'").arg(variableName));
        return QVariant();
    }
    // A known name without a preference gives the same invalid value as an unknown one, but
    // without the warning.
    return *it ? (*it)->value() : QVariant();
}

// Replaces any earlier source; an empty function brings back the state without variables. What the
// function captures has to outlive its use here.
void VornUI::setPipelineVariableSource(std::function<PipelineVariables()> source) {
    pipelineSource() = std::move(source);
}

}  // namespace integration
}  // namespace plugin
