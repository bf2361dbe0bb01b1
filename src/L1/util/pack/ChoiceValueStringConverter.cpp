/*
 * Stores a list of choices and the selected one as a single flat series of quoted texts.
 */
#include "util/pack/ChoiceValueStringConverter.h"

#include "type/ValueTypes.h"
#include "util/pack/ConverterText.h"
#include "util/pack/QStringListStringConverter.h"

namespace util {
namespace pack {

QString ChoiceValueStringConverter::variantToString_(const QVariant& value) const {
    const ChoiceValue choice = value.value<ChoiceValue>();
    return QStringListStringConverter::storeStringList(choice.first) + QLatin1String(", ") +
           ConverterText::quote(choice.second);
}

QVariant ChoiceValueStringConverter::stringToVariant_(const QString& text) const {
    QStringList runs = ConverterText::quotedRuns(text);
    if (runs.isEmpty()) {
        return QVariant();
    }
    // The selection was written last, so it comes off first: {"a", "b"}, "b" gives the runs a, b,
    // b, leaving a and b as choices.
    const QString selected = runs.takeLast();
    return QVariant::fromValue(ChoiceValue(runs, selected));
}

}  // namespace pack
}  // namespace util
