/*
 * Loads a scene through the engine's SDK and copies its camera names and render options into Qt
 * values. The constructor runs the whole path: zeroed options, a check that the path is a file,
 * the SDK's read, the options, the cameras, then the release of the scene. The table from
 * maxwellRenderFields() decides which parameter fills which option; the options without a
 * parameter there come from SDK calls of their own, or stay at their start value.
 */
#include "plugin/renderfile/pack/MaxwellRenderFile.h"

#include <maxwell.h>

#include <QDebug>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace renderfile {
namespace pack {
namespace {

QString utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

/// A text parameter through the reader's own buffer; a text that does not
/// end inside the buffer is refused.
bool readText(mx::Cmaxwell& scene, const char* name, QString& into) {
    std::vector<char> buffer(textParameterBufferBytes, '\0');
    if (!scene.getRenderParameter(name, 0, buffer.data())) {
        return false;
    }
    if (!std::memchr(buffer.data(), '\0', buffer.size())) {
        qDebug().noquote() << QStringLiteral("The scene's text parameter %1 is not terminated")
                                  .arg(QLatin1String(name));
        return false;
    }
    into = QString::fromUtf8(buffer.data());
    return true;
}

}  // namespace

unsigned char mxsReadCallback(unsigned char kind, const char* method, const char* message,
                              const void*) {
    if (kind != 0) {
        return 1;
    }
    // Both texts go into one arg() call, so a "%2" inside the method name is not replaced in its
    // turn.
    qDebug().noquote() << QStringLiteral("Errors in loading Mxs process! \n") +
                              QStringLiteral("%1: %2").arg(utf8(method), utf8(message));
    return 0;
}

MaxwellRenderFile::MaxwellRenderFile(const QString& path)
    : IRenderFile(path), scene_(std::make_unique<mx::Cmaxwell>(&mxsReadCallback)) {
    // Must come before readMXS(): the record's numbers have no initialisers, and a path that is no
    // file returns early with these zeros as the result.
    init(renderOptions_);
    readMXS(path);
}

// Defined here, where mx::Cmaxwell is complete: the header only declares it, and unique_ptr needs
// the full type to delete the scene.
MaxwellRenderFile::~MaxwellRenderFile() = default;

void MaxwellRenderFile::readMXS(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return;
    }
    const QByteArray bytes = path.toUtf8();
    readScene(bytes.constData());
}

bool MaxwellRenderFile::readScene(const char* path) {
    mx::Cmaxwell::ReadMxsOptions options;
    options.readMode = 0;
    if (scene_->readMXS(path, options) != 1) {
        qDebug() << "Error reading MXS file!";
        return false;
    }
    readRenderOptions();
    readCameras();
    // Comes after both reads, which still query the scene; their results are held in the record
    // and the name list by now.
    scene_->freeScene();
    return true;
}

void MaxwellRenderFile::readRenderOptions() {
    mx::Cmaxwell& scene = *scene_;
    MaxwellRenderOptions& o = renderOptions_;
    o.outputImagePath = utf8(scene.getPath("RENDER", o.outputBitDepthMode));
    scene.getColorSpace(o.colorSpace);

    // The texts, then the numbers and flags in the order of their names.
    std::vector<const MaxwellRenderField*> numbers;
    for (const MaxwellRenderField& f : maxwellRenderFields()) {
        if (!f.parameter) {
            continue;
        }
        if (auto text = std::get_if<QString MaxwellRenderOptions::*>(&f.member)) {
            QString value;
            if (readText(scene, f.parameter, value)) {
                o.** text = value;
            }
        } else {
            numbers.push_back(&f);
        }
    }
    // The order is by bytes: DEEP CHANNEL TYPE is read before DEEP MIN DISTANCE, although the
    // table lists them the other way round.
    std::sort(numbers.begin(), numbers.end(),
              [](const MaxwellRenderField* a, const MaxwellRenderField* b) {
                  return std::strcmp(a->parameter, b->parameter) < 0;
              });
    for (const MaxwellRenderField* f : numbers) {
        if (f->member == MaxwellRenderField::Member(&MaxwellRenderOptions::zBufferMin)) {
            // One read of two doubles fills both ends of the range.
            double range[2] = {0, 0};
            if (scene.getRenderParameter(f->parameter, sizeof(range), range)) {
                o.zBufferMin = range[0];
                o.zBufferMax = range[1];
            }
            continue;
        }
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(o.*member)>;
                // The visitor is compiled for each type in the variant, QString too; this test
                // keeps the raw write below away from texts.
                if constexpr (!std::is_same_v<T, QString>) {
                    scene.getRenderParameter(f->parameter, sizeof(T), &(o.*member));
                }
            },
            f->member);
    }

    // The record has no fields for these two texts, so they are dropped after the call.
    const char* aperture = nullptr;
    const char* obstacle = nullptr;
    scene.getDiffraction(o.diffEnabled, o.diffractionIntensity, o.diffrationFrequency, aperture,
                         obstacle);
    scene.getToneMapping(o.monitorGamma, o.burn);
}

void MaxwellRenderFile::readCameras() {
    mx::Cmaxwell::Ccamera::Citerator it;
    for (mx::Cmaxwell::Ccamera camera = it.first(scene_.get()); !camera.isNull();
         camera = it.next()) {
        cameraNames_.append(utf8(camera.getName()));
    }
}

}  // namespace pack
}  // namespace renderfile
