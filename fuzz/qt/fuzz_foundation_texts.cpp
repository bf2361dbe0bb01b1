// Texts and streams the program's foundation reads from outside: the local
// settings file, the stored texts of settings and presets (every value
// converter and the literal reader under them), and the stream form of the
// list rows that the change feed's peer sends. Each must end on any input
// without a crash, and a value read back must write out again. The first
// byte picks the reader.
#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/JSONSettingsFormat.h"
#include "type/NetworkMessage.h"
#include "type/StreamSupport.h"
#include "type/VornCallback.h"
#include "type/VornItemData.h"
#include "type/VornJob.h"
#include "type/VornPackage.h"
#include "type/VornStatusTally.h"
#include "type/VornSubJob.h"
#include "type/VornWork.h"
#include "type/VornWorker.h"
#include "util/pack/BoolStringConverter.h"
#include "util/pack/ChoiceValueStringConverter.h"
#include "util/pack/DoubleStringConverter.h"
#include "util/pack/IntStringConverter.h"
#include "util/pack/LiteralParser.h"
#include "util/pack/PathStringConverter.h"
#include "util/pack/QByteArrayStringConverter.h"
#include "util/pack/QStringListStringConverter.h"
#include "util/pack/QStringStringConverter.h"
#include "util/pack/QVariantMapMapStringConverter.h"
#include "util/pack/QVariantMapStringConverter.h"
#include "util/pack/StringMapStringConverter.h"
#include "util/pack/TableStringConverter.h"

namespace {

using namespace util::pack;

// The list is built on the first call and shared by every later input, so the cost of making the
// converters is paid once. It is never deleted: the static pointer keeps it reachable, which leak
// checkers accept, and no destructor runs at exit.
const std::vector<std::unique_ptr<IStringConverter>>& converters() {
    static const auto* all = [] {
        auto* v = new std::vector<std::unique_ptr<IStringConverter>>();
        v->emplace_back(new BoolStringConverter);
        v->emplace_back(new ChoiceValueStringConverter);
        v->emplace_back(new DoubleStringConverter);
        v->emplace_back(new IntStringConverter);
        v->emplace_back(new PathStringConverter);
        v->emplace_back(new QByteArrayStringConverter);
        v->emplace_back(new QStringListStringConverter);
        v->emplace_back(new QStringStringConverter);
        v->emplace_back(new QVariantMapMapStringConverter);
        v->emplace_back(new QVariantMapStringConverter);
        v->emplace_back(new StringMapStringConverter);
        v->emplace_back(new TableStringConverter);
        return v;
    }();
    return *all;
}

// Reads the bytes as a settings file, then writes whatever the map holds. No result is checked, so
// the writer also runs on the map left by input the reader could not use, down to an empty one.
void settingsFile(const QByteArray& bytes) {
    // QBuffer wants a pointer to a non-const array, which the const parameter cannot give. The
    // copy shares its data until changed.
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    QMap<QString, QVariant> map;
    config::readJSONSettings(in, map);
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    config::writeJSONSettings(out, map);
}

// One text goes through the literal reader and every converter in turn, so each also meets texts
// meant for another type.
void storedTexts(const QByteArray& bytes) {
    // Invalid UTF-8 becomes replacement characters here, so the readers below get a decoded string
    // and not the raw bytes.
    const QString text = QString::fromUtf8(bytes);
    if (auto literal = LiteralParser::parse(text)) {
        literal->toVariant();
    }
    for (const auto& converter : converters()) {
        const QVariant value = converter->stringToVariant(text);
        // Reads back the converter's own output. The two values are not compared, so only a crash,
        // a hang or a sanitizer report marks a failure.
        converter->stringToVariant(converter->variantToString(value));
    }
    config::json::fromStoredValue(QStringLiteral("fuzz"), text);
}

// Reads one record and writes it again even when the stream ran out early, so the writer must cope
// with a partly filled record.
template <typename T>
void readOne(const QByteArray& bytes) {
    QDataStream in(bytes);
    type::stream::prepareStream(in);
    T record;
    in >> record;
    QByteArray written;
    QDataStream out(&written, QIODevice::WriteOnly);
    // Both streams get the same preparation before their first use, since stream settings decide
    // how the bytes are laid out.
    type::stream::prepareStream(out);
    out << record;
}

// The remainder picks the record type: 0 to 9 have their own case and 10 falls to the default. A
// byte of 255 gives 2, a VornJob; 21 gives 10, the bare variant.
void streamForms(uint8_t which, const QByteArray& bytes) {
    switch (which % 11) {
        case 0:
            readOne<type::VornItemModelData>(bytes);
            break;
        case 1:
            readOne<type::VornItemData>(bytes);
            break;
        case 2:
            readOne<type::VornJob>(bytes);
            break;
        case 3:
            readOne<type::VornWorker>(bytes);
            break;
        case 4:
            readOne<type::VornWork>(bytes);
            break;
        case 5:
            readOne<type::VornSubJob>(bytes);
            break;
        case 6:
            readOne<type::VornPackage>(bytes);
            break;
        case 7:
            readOne<type::VornStatusTally>(bytes);
            break;
        case 8:
            readOne<type::VornCallback>(bytes);
            break;
        case 9:
            readOne<type::NetworkMessage>(bytes);
            break;
        // The bare variant is only read; there is no write back as in readOne.
        default: {
            QDataStream in(bytes);
            type::stream::prepareStream(in);
            QVariant value;
            type::stream::readVariant(in, value);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two selector bytes are needed before any payload, so size 2 is the smallest accepted and
    // gives an empty payload. The upper limit bounds the work per input and keeps the narrowing to
    // int below exact.
    if (size < 2 || size > 65536) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 2, static_cast<int>(size - 2));
    // For example, a first byte of 7 gives 1, the stored texts. The second byte counts only for
    // the stream forms, but the payload starts after it for all three readers, so a saved input
    // keeps its meaning only while this layout stands.
    switch (data[0] % 3) {
        case 0:
            settingsFile(bytes);
            break;
        case 1:
            storedTexts(bytes);
            break;
        default:
            streamForms(data[1], bytes);
            break;
    }
    return 0;
}
