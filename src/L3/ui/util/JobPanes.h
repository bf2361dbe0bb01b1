#pragma once
// What the main window's job and worker panes show, as functions of the
// records: the Job Properties text, the Job Package and Job Details rows,
// the callbacks text, the Host Properties rows, and the re-read of one job
// whose frames, instances, callbacks and packages the panes show.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <memory>

#include "type/VornCallback.h"
#include "type/VornJob.h"
#include "type/VornPackage.h"
#include "type/VornWorker.h"
#include "ui/widget/panels/PropertySection.h"

namespace ui {
namespace util {

/// One row per entry (name, value), then depth first the rows of its nested
/// entries in stored order; nesting is not indented.
void packageToProperties(const type::VornPackage& package, QList<widget::Property>& out);
/// One row per entry, in key order.
QList<widget::Property> stringMapToProperties(const QMap<QString, QString>& map);
/// Appends the text blocks of the callbacks (each framed by two lines of 45
/// "=").
void prettyPrintCallbacks(const QVector<type::VornCallback>& callbacks, QString& out);

/// The Job Properties text of the job; `average` becomes the job's average
/// run time of one frame (or instance, for a job without frames).
QString jobPropertiesText(const type::VornJob& job, double& average);
/// The same text with the average given (walks no frame or instance).
QString jobPropertiesTextWithAverage(const type::VornJob& job, double average);
/// The Job Package rows: the top-level entries by name (the last of a name
/// wins, names in case-sensitive order), one untitled section.
QList<widget::PropertySection> jobPackageSections(const type::VornJob& job);
/// The keys of the farm's full job record the Job Details table leaves out.
const QStringList& excludedInternalKeys();
/// The Job Details rows of a full job record: every key but the excluded
/// ones, in key order, its value printed by variantToString().
QList<widget::PropertySection> jobDetailsSections(const QVariantMap& jobinfo);
/// The Host Properties sections "Details", "Host Properties", "Job Types".
QList<widget::PropertySection> hostPropertiesSections(const type::VornWorker& worker);
/// When the worker was last heard of: its contact time, else the farm's
/// last update of its record.
QDateTime lastContactOf(const type::VornWorker& worker);

/// The 46 fields of a job's whole record as the lists and panes know it
/// (built once), every job column's fields among them.
const QStringList& updateJobFields();
/// What the re-read of one job asks for: updateJobFields() and the job's
/// range, which no list query carries.
const QStringList& refreshJobFields();
/// Asks the farm for the job of the id with refreshJobFields() (answers
/// cached for 5000 ms); null when nothing came back. Blocks while the farm
/// answers: the window runs it off the GUI thread.
std::shared_ptr<type::VornJob> fetchJobForUpdate(int id);
/// The same, telling whether the farm answered: false, with its reason in
/// `error`, when the query found no farm.
bool fetchJobForUpdate(int id, std::shared_ptr<type::VornJob>* job, QString* error);
/// The same without the cache: the farm's record as it is now (blocking).
std::shared_ptr<type::VornJob> fetchCurrentJob(int id);
/// Copies the frames, instances, callbacks and packages of `from` into
/// `into`, and the range and dependency that only the re-read carries;
/// every other field of `into` stays (the list keeps them current).
/// Nothing for a null `from`.
void copyJobCollections(const std::shared_ptr<type::VornJob>& from, type::VornJob& into);
/// fetchJobForUpdate() and copyJobCollections() in one (blocking).
void updateJob(const std::shared_ptr<type::VornJob>& job);

}  // namespace util
}  // namespace ui
