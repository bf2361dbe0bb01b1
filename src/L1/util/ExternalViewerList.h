#pragma once
// The stored form of the external viewers (setting UI_EXTERNAL_VIEWERS): a
// map from viewer name to one text of three parts joined by
// "%SEPARATOR%": the enabled word ("true" or "false"), the executable as
// entered, and the argument template with its quotes replaced as the
// preference store keeps them (util::packForDB).

#include <QMap>
#include <QString>
#include <QVariantMap>

#include "type/ExternalViewer.h"

namespace util {

/// The text between the parts of a stored viewer. It has no escape: a
/// viewer whose executable or template holds it cannot be stored.
extern const QString externalViewerSeparator;

/// Whether the viewer can be written in the stored form and read back as
/// the same viewer (no separator text in its executable or template).
bool externalViewerStorable(const type::ExternalViewer& viewer);

/// The stored text of one viewer.
QString externalViewerToStoredText(const type::ExternalViewer& viewer);

/// Reads one stored text: the whole text unpacked (util::unpackFromDB),
/// split at the separator keeping empty parts. Exactly three parts make a
/// viewer, enabled when the first part holds "true" in any letter case;
/// false (and `viewer` untouched) for any other count.
bool externalViewerFromStoredText(const QString& name, const QString& text,
                                  type::ExternalViewer* viewer);

/// Every entry of the setting that reads as a viewer, by name.
QMap<QString, type::ExternalViewer> externalViewersFromStored(const QVariantMap& stored);

/// The setting's value for the viewers: every viewer in the stored form.
/// Entries of `previous` that do not read as viewers (and so never reached
/// the caller's list) are kept as they were unless a viewer now has their
/// name.
QVariantMap externalViewersToStored(const QMap<QString, type::ExternalViewer>& viewers,
                                    const QVariantMap& previous = QVariantMap());

}  // namespace util
