/*
 * Converts external viewers to and from the map kept in the settings. The two map functions apply
 * the single-viewer ones to each entry: reading leaves out entries that do not parse, and writing
 * takes those same entries over from the previous value, so that saving the list does not lose
 * them.
 */
#include "util/ExternalViewerList.h"

#include <QStringList>

#include "util/StringUtil.h"

namespace util {

const QString externalViewerSeparator = QStringLiteral("%SEPARATOR%");

// The name needs no check: it is the key of the map and is not part of the joined text.
bool externalViewerStorable(const type::ExternalViewer& viewer) {
    return !viewer.executable().contains(externalViewerSeparator) &&
           !viewer.commandLineArguments().contains(externalViewerSeparator);
}

QString externalViewerToStoredText(const type::ExternalViewer& viewer) {
    return (viewer.enabled() ? QStringLiteral("true") : QStringLiteral("false")) +
           externalViewerSeparator + viewer.executable() + externalViewerSeparator +
           packForDB(viewer.commandLineArguments());
}

bool externalViewerFromStoredText(const QString& name, const QString& text,
                                  type::ExternalViewer* viewer) {
    // Empty parts count, so a viewer without arguments still gives three:
    // "true%SEPARATOR%/bin/x%SEPARATOR%" splits into "true", "/bin/x" and an empty text.
    const QStringList parts =
        unpackFromDB(text).split(externalViewerSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 3) {
        return false;
    }
    *viewer =
        type::ExternalViewer(name, parts.at(1), parts.at(2),
                             parts.at(0).contains(QLatin1String("true"), Qt::CaseInsensitive));
    return true;
}

QMap<QString, type::ExternalViewer> externalViewersFromStored(const QVariantMap& stored) {
    QMap<QString, type::ExternalViewer> viewers;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        type::ExternalViewer viewer;
        if (externalViewerFromStoredText(it.key(), it.value().toString(), &viewer)) {
            viewers.insert(it.key(), viewer);
        }
    }
    return viewers;
}

QVariantMap externalViewersToStored(const QMap<QString, type::ExternalViewer>& viewers,
                                    const QVariantMap& previous) {
    // Entries of the previous value that do parse are not copied, which is how a viewer removed
    // from the list leaves the setting. The viewers go in last, so one that shares its name with a
    // kept entry replaces it.
    QVariantMap stored;
    for (auto it = previous.constBegin(); it != previous.constEnd(); ++it) {
        type::ExternalViewer ignored;
        if (!externalViewerFromStoredText(it.key(), it.value().toString(), &ignored)) {
            stored.insert(it.key(), it.value());
        }
    }
    // Every viewer is written; one whose texts hold the separator reads back
    // as an entry that is not a viewer, and is then kept like the others.
    for (auto it = viewers.constBegin(); it != viewers.constEnd(); ++it) {
        stored.insert(it.key(), externalViewerToStoredText(it.value()));
    }
    return stored;
}

}  // namespace util
