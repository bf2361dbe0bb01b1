/*
 * Checks an IPv4 range in stages, from stray separators through the overall form to the size of
 * each number, so that the message names the first problem found. Nearly every failure is
 * Intermediate, which lets the user go on typing; only a foreign character is Invalid. The number
 * checks rely on the form check before them, which fills the captures they read.
 */
#include "ui/validator/IPRangeValidator.h"

#include <QRegExp>

namespace validator {

namespace {

// Every part and mask that IPv4 has: stopping at 254 and /30 refused valid
// ranges such as 10.0.0.255/32.
constexpr int kLargestPart = 255;
constexpr int kLargestMask = 32;

}  // namespace

QValidator::State IPRangeValidator::validate(QString& input, int& /*pos*/) const {
    if (input.isEmpty()) {
        status_ = emptyFieldMessage();
        return Intermediate;
    }
    // This edits the caller's text. Input of blanks alone becomes empty here, after the empty
    // check, and ends at the form message below.
    input.remove(QRegExp(QStringLiteral("\\s+")));
    const QString& text = input;
    for (const char* wrong : {"..", "//", "./", "/."}) {
        if (text.contains(QLatin1String(wrong))) {
            status_ = QStringLiteral("Invalid input");
            return Intermediate;
        }
    }
    if (text.count(QLatin1Char('/')) > 1) {
        status_ = QStringLiteral("Value must only contain 1 forward slash in the form x.x.x.x/y");
        return Intermediate;
    }
    // A fourth dot can't belong to a range: "10.0.0.0." stops here.
    if (text.count(QLatin1Char('.')) > 3) {
        status_ = QStringLiteral("Value must only contain 3 dots in the form x.x.x.x/y");
        return Intermediate;
    }
    if (text.contains(QLatin1Char('/')) &&
        !QRegExp(QStringLiteral("^.*\\d+/\\d+$")).exactMatch(text) &&
        !text.endsWith(QLatin1Char('/'))) {
        return Intermediate;
    }
    if (!QRegExp(QStringLiteral("^([0-9\\./])*$")).exactMatch(text)) {
        status_ = QStringLiteral(
            "Value must only contain numbers, dots and a forward slash in the form x.x.x.x/y");
        return Invalid;
    }
    QRegExp range(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)/(\\d+)$"));
    if (!range.exactMatch(text)) {
        status_ = QStringLiteral("This field must be a valid IP range in the form 10.1.0.0/24");
        return Intermediate;
    }
    // The place texts are written exactly as users have always seen them in
    // these tool tips; keep them so.
    static const char* const places[] = {"%1.x.x.x/y", "x.%1.x.x/y", "x.x.%1.x./y", "x.x..x.%1/y"};
    for (int part = 0; part < 4; ++part) {
        const QString captured = range.cap(part + 1);
        bool ok = false;
        const int value = captured.toInt(&ok);
        // Digits beyond the int range are as much too large as 256.
        if (!ok || value > kLargestPart) {
            status_ = QStringLiteral("Value %1 must not be greater than %2 in place, %3")
                          .arg(captured)
                          .arg(kLargestPart)
                          .arg(QString::fromLatin1(places[part]).arg(captured));
            return Intermediate;
        }
    }
    const QString mask = range.cap(5);
    bool ok = false;
    const int bits = mask.toInt(&ok);
    // The pattern admits digits only, so no negative mask arrives and the upper bound is enough:
    // /32 passes, /33 doesn't.
    if (!ok || bits > kLargestMask) {
        status_ = QStringLiteral("Value %1 must not be greater than %2 in place, x.x..x.x/%1")
                      .arg(mask)
                      .arg(kLargestMask);
        return Intermediate;
    }
    return Acceptable;
}

}  // namespace validator
