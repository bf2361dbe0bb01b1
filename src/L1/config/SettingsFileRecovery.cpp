/*
 * Moves a settings file that does not parse as one JSON object out of the way and rebuilds it from
 * the members that still do. recover() reads the bytes and passes them to readableMembers(), which
 * tries the whole text first and otherwise cuts it at top-level commas with memberEnd() and parses
 * each piece alone. Only after the original has been renamed does writeWhole() put the rescued
 * members at the old path, so the damaged bytes are not written over. The returned
 * SettingsFileDamage supplies the text that is logged.
 */
#include "config/SettingsFileRecovery.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include "logging/LogManager.h"

namespace config {

namespace {

int skipBlanks(const QByteArray& text, int i) {
    while (i < text.size() &&
           (text.at(i) == ' ' || text.at(i) == '\t' || text.at(i) == '\n' || text.at(i) == '\r')) {
        ++i;
    }
    return i;
}

// Where the member that starts at `i` ends: the comma or closing brace of the
// top-level object after it, or the end of the text when it is cut. Strings
// (with their escapes) and nested arrays and objects are stepped over.
int memberEnd(const QByteArray& text, int i) {
    // Depth counts only what is opened after `i`, so the enclosing object's own brace is met at
    // depth 0. In {"a":[1,2],"b":3 a start at 1 passes the comma inside the array at depth 1 and
    // returns 10, the comma after it.
    int depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string. A backslash as
                // the last byte moves `i` past the end, which the loop condition and the final
                // return both allow for.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '{':
            case '[':
                ++depth;
                break;
            case '}':
            case ']':
                if (depth == 0) {
                    if (c == '}') {
                        return i;
                    }
                } else {
                    --depth;
                }
                break;
            case ',':
                if (depth == 0) {
                    return i;
                }
                break;
            default:
                break;
        }
    }
    return static_cast<int>(text.size());
}

// Runs from year to second, so names made from it sort by time: 5 March 2024, 14:07:09 gives
// 20240305-140709.
QString stamp(const QDateTime& now) {
    return now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool writeWhole(const QString& path, const QJsonObject& members) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // A full disk takes part of the text without an error, or fails only
    // at the last flush, which commit() does not check: a cut file must not
    // take the place of none.
    const QByteArray text = QJsonDocument(members).toJson(QJsonDocument::Indented);
    if (file.write(text) != text.size() || !file.flush()) {
        // Makes QSaveFile drop its temporary file, so nothing appears at `path`.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

QString SettingsFileDamage::message() const {
    const QString kept =
        valuesKept == 0
            ? QStringLiteral("None of its settings could be read; they are back at their defaults.")
        : valuesKept == 1
            ? QStringLiteral(
                  "The one setting that could be read is kept; any others are back at "
                  "their defaults.")
            : QStringLiteral(
                  "The %1 settings that could be read are kept; any others are back at "
                  "their defaults.")
                  .arg(valuesKept);
    // Both texts fill their places in one arg() call, so a '%' followed by a digit in a file name
    // is not taken for a place holder.
    if (keptAs.isEmpty()) {
        return QStringLiteral(
                   "The settings file %1 could not be read whole, and it could not be "
                   "kept aside. %2")
            .arg(fileName, kept);
    }
    return QStringLiteral(
               "The settings file %1 could not be read whole. Its contents were kept "
               "as %2. %3")
        .arg(fileName, keptAs, kept);
}

QJsonObject SettingsFileRecovery::readableMembers(const QByteArray& text, bool* whole) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Valid JSON with an array at the top also counts as not whole; it then yields no members,
    // because the scan below insists on an opening brace.
    const bool complete = error.error == QJsonParseError::NoError && document.isObject();
    if (whole != nullptr) {
        *whole = complete;
    }
    if (complete) {
        return document.object();
    }
    QJsonObject members;
    int i = skipBlanks(text, 0);
    if (i >= text.size() || text.at(i) != '{') {
        return members;
    }
    ++i;
    while (i < text.size()) {
        const int end = memberEnd(text, i);
        const QByteArray member = text.mid(i, end - i);
        if (!member.trimmed().isEmpty()) {
            QJsonParseError memberError{};
            // Braces around the piece make it an object of its own, so a broken member spoils only
            // itself. From {"a":1,"b":tru the pieces are "a":1, which parses, and "b":tru, which
            // does not and is left out.
            const QJsonDocument one = QJsonDocument::fromJson('{' + member + '}', &memberError);
            if (memberError.error == QJsonParseError::NoError && one.isObject()) {
                const QJsonObject object = one.object();
                for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                    // insert() replaces an earlier value, so the last readable one wins when a key
                    // is repeated.
                    members.insert(it.key(), it.value());
                }
            }
        }
        // Text after the closing brace is not looked at: {"a":1}xyz is not whole but still yields
        // a.
        if (end >= text.size() || text.at(end) == '}') {
            break;
        }
        i = end + 1;
    }
    return members;
}

QString SettingsFileRecovery::keptAsideName(const QString& path, const QDateTime& now) {
    return QStringLiteral("%1.damaged-%2").arg(path, stamp(now));
}

std::optional<SettingsFileDamage> SettingsFileRecovery::recover(const QString& path,
                                                                const QDateTime& now) {
    QFile file(path);
    // A file that cannot be opened is not written over by the store either.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Closed before the rename below, which some platforms refuse while the file is open.
    file.close();
    bool whole = false;
    const QJsonObject members = readableMembers(bytes, &whole);
    if (whole) {
        return std::nullopt;
    }

    SettingsFileDamage damage;
    damage.fileName = path;
    damage.valuesKept = members.size();
    const QString base = keptAsideName(path, now);
    QString aside = base;
    // The first clash gives the ending -2, the next -3, up to -100. If that is taken too, the
    // check below skips the rename, and keptAs stays empty.
    for (int n = 2; QFileInfo::exists(aside) && n <= 100; ++n) {
        aside = QStringLiteral("%1-%2").arg(base).arg(n);
    }
    if (!QFileInfo::exists(aside) && QFile::rename(path, aside)) {
        damage.keptAs = aside;
        // With no readable members nothing is written, and after the rename there is no file at
        // `path`.
        if (!members.isEmpty() && !writeWhole(path, members)) {
            // They are in the kept file; the store starts without them.
            damage.valuesKept = 0;
        }
    }
    VN_LOG_WARNING(damage.message());
    return damage;
}

}  // namespace config
