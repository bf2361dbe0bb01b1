/*
 * Holds the one table that ties each option's map key to its member and to the render parameter
 * that fills it, and the two loops that walk it. init() gives the numbers their start value, the
 * scene reader then fills members through the same rows, and toMap() turns the result into
 * variants. Each row holds a pointer to a member of varying type, so the loops go through
 * std::visit, which picks the code for the row's type. An option is therefore added in two places,
 * the record and the table, and the loops need no change.
 */
#include "plugin/renderfile/pack/MaxwellRenderOptions.h"

#include <type_traits>

namespace renderfile {
namespace pack {

// The table is built on the first call and shared afterwards. A member of the record without a row
// here is neither zeroed by init() nor put into the map, and the reader's loop does not see it.
// The type of the member decides how a row is read: a QString goes through the text buffer, while
// a number is written straight into the record with its own size. ZBUFFER RANGE stands only at
// zBufferMin, because the reader fills both ends from that row; zBufferMax has null so that it is
// not asked for separately. Note that mxsFullname is a text and msxFullName a byte.
const std::vector<MaxwellRenderField>& maxwellRenderFields() {
    using O = MaxwellRenderOptions;
    // Key, field, and the render parameter that fills it (none: a kit
    // operation of its own fills it, or nothing does).
    static const std::vector<MaxwellRenderField> fields{
        {"outputImagePath", &O::outputImagePath, nullptr},
        {"mxiFullname", &O::mxiFullname, "MXI FULLNAME"},
        {"mxsFullname", &O::mxsFullname, "MXS FULLNAME"},
        {"copyToImagePathChar", &O::copyToImagePathChar, "COPY IMAGE AFTER RENDER"},
        {"copyToMXIPathChar", &O::copyToMXIPathChar, "COPY MXI AFTER RENDER"},
        {"copyToMXSPathChar", &O::copyToMXSPathChar, "COPY MXS AFTER RENDER"},
        {"extraSamplingCustomAlpha", &O::extraSamplingCustomAlpha, "EXTRA SAMPLING CUSTOM ALPHA"},
        {"extraSamplingUserBitmap", &O::extraSamplingUserBitmap, "EXTRA SAMPLING USER BITMAP"},
        {"denoiseImagePath", &O::denoiseImagePath, "DENOISE IMAGE PATH"},
        {"burn", &O::burn, nullptr},
        {"deepMinDistance", &O::deepMinDistance, "DEEP MIN DISTANCE"},
        {"devignetting", &O::devignetting, "DEVIGNETTING"},
        {"diffractionIntensity", &O::diffractionIntensity, nullptr},
        {"diffrationFrequency", &O::diffrationFrequency, nullptr},
        {"monitorGamma", &O::monitorGamma, nullptr},
        {"scattering", &O::scattering, "SCATTERING_LENS"},
        {"sharpeness", &O::sharpeness, "SHARPNESS"},
        {"zBufferMin", &O::zBufferMin, "ZBUFFER RANGE"},
        {"zBufferMax", &O::zBufferMax, nullptr},
        {"samplingLevel", &O::samplingLevel, "SAMPLING LEVEL"},
        {"extraSamplingSL", &O::extraSamplingSL, "EXTRA SAMPLING SL"},
        {"colorSpace", &O::colorSpace, nullptr},
        {"deepMaxSamples", &O::deepMaxSamples, "DEEP MAX SAMPLES"},
        {"extraSamplingMask", &O::extraSamplingMask, "EXTRA SAMPLING MASK"},
        {"maxTime", &O::maxTime, "STOP TIME"},
        {"numberOfThreads", &O::numberOfThreads, "NUM THREADS"},
        {"deepChannelType", &O::deepChannelType, "DEEP CHANNEL TYPE"},
        {"denoiseAutoConfigScene", &O::denoiseAutoConfigScene, "DENOISE AUTOCONFIG SCENE"},
        {"denoiseEnabled", &O::denoiseEnabled, "DENOISE ENABLED"},
        {"denoiseGPU", &O::denoiseGPU, "DENOISE GPU"},
        {"denoiseIntervalStart", &O::denoiseIntervalStart, "DENOISE INTERVAL_START"},
        {"denoiseShadow", &O::denoiseShadow, "DENOISE SHADOW"},
        {"doAlphaChannel", &O::doAlphaChannel, "DO ALPHA CHANNEL"},
        {"doAlphaCustomChannel", &O::doAlphaCustomChannel, "DO ALPHA CUSTOM CHANNEL"},
        {"doAlphaOpaqueChannel", &O::doAlphaOpaqueChannel, "OPAQUE ALPHA"},
        {"doDeepChannel", &O::doDeepChannel, "DO DEEP CHANNEL"},
        {"doDevignetting", &O::doDevignetting, "DO DEVIGNETTING"},
        {"doDiffussePass", &O::doDiffussePass, "DO DIFFUSE LAYER"},
        {"doDirectLayer", &O::doDirectLayer, "DO DIRECT LAYER"},
        {"doDirectReflectionCausticLayer", &O::doDirectReflectionCausticLayer,
         "DO DIRECT REFLECTION CAUSTIC LAYER"},
        {"doDirectRefractionCausticLayer", &O::doDirectRefractionCausticLayer,
         "DO DIRECT REFRACTION CAUSTIC LAYER"},
        {"doDispersion", &O::doDispersion, "DO DISPERSION"},
        {"doDisplacement", &O::doDisplacement, "DO DISPLACEMENT"},
        {"doExtraSampling", &O::doExtraSampling, "DO EXTRA SAMPLING"},
        {"doFloatingReflections", &O::doFloatingReflections, "DO FLOATING REFLECTIONS"},
        {"doFloatingShadows", &O::doFloatingShadows, "DO FLOATING SHADOWS"},
        {"doFresnelChannel", &O::doFresnelChannel, "DO FRESNEL CHANNEL"},
        {"doIdMaterialChannel", &O::doIdMaterialChannel, "DO IDMATERIAL CHANNEL"},
        {"doIdObjectChannel", &O::doIdObjectChannel, "DO IDOBJECT CHANNEL"},
        {"doIdTriangleChannel", &O::doIdTriangleChannel, "DO IDTRIANGLE CHANNEL"},
        {"doIndirectLayer", &O::doIndirectLayer, "DO INDIRECT LAYER"},
        {"doIndirectReflectionCausticLayer", &O::doIndirectReflectionCausticLayer,
         "DO INDIRECT REFLECTION CAUSTIC LAYER"},
        {"doIndirectRefractionCausticLayer", &O::doIndirectRefractionCausticLayer,
         "DO INDIRECT REFRACTION CAUSTIC LAYER"},
        {"doMotionBlur", &O::doMotionBlur, "DO MOTION BLUR"},
        {"doMotionChannel", &O::doMotionChannel, "DO MOTION CHANNEL"},
        {"doNormalsChannel", &O::doNormalsChannel, "DO NORMALS CHANNEL"},
        {"doNotSaveImageFile", &O::doNotSaveImageFile, "DO NOT SAVE IMAGE FILE"},
        {"doNotSaveMXIFile", &O::doNotSaveMXIFile, "DO NOT SAVE MXI FILE"},
        {"doNotSaveMXSFile", &O::doNotSaveMXSFile, "DO NOT SAVE MXS FILE"},
        {"doPositionChannel", &O::doPositionChannel, "DO POSITION CHANNEL"},
        {"doReflectanceChannel", &O::doReflectanceChannel, "DO REFLECTANCE CHANNEL"},
        {"doReflectionPass", &O::doReflectionPass, "DO REFLECTION LAYER"},
        {"doRenderChannel", &O::doRenderChannel, "DO RENDER CHANNEL"},
        {"doRoughnessChannel", &O::doRoughnessChannel, "DO ROUGHNESS CHANNEL"},
        {"doScattering", &O::doScattering, "DO SCATTERING_LENS"},
        {"doShadowPassChannel", &O::doShadowPassChannel, "DO SHADOW PASS CHANNEL"},
        {"doSharpness", &O::doSharpness, "DO SHARPNESS"},
        {"doUVChannel", &O::doUVChannel, "DO UV CHANNEL"},
        {"doVelocityChannel", &O::doVelocityChannel, "DO VELOCITY CHANNEL"},
        {"doZbufferChannel", &O::doZbufferChannel, "DO ZBUFFER CHANNEL"},
        {"embedChannels", &O::embedChannels, "EMBED CHANNELS"},
        {"extraSamplingInvert", &O::extraSamplingInvert, "EXTRA SAMPLING INVERT"},
        {"motionChannelType", &O::motionChannelType, "MOTION CHANNEL TYPE"},
        {"msxFullName", &O::msxFullName, nullptr},
        {"normalsChannelSpace", &O::normalsChannelSpace, "NORMALS CHANNEL SPACE"},
        {"outputBitDepthMode", &O::outputBitDepthMode, nullptr},
        {"positionChannelSpace", &O::positionChannelSpace, "POSITION CHANNEL SPACE"},
        {"removeFilesAfterCopy", &O::removeFilesAfterCopy, "REMOVE FILES AFTER COPY"},
        {"renameAfterSaving", &O::renameAfterSaving, "RENAME AFTER SAVING"},
        {"renderLayers", &O::renderLayers, "RENDER LAYERS"},
        {"saveLightsInSeparateFiles", &O::saveLightsInSeparateFiles,
         "SAVE LIGHTS IN SEPARATE FILES"},
        {"stopRenderIfExtensionError", &O::stopRenderIfExtensionError,
         "STOP RENDER IF EXTENSION ERROR"},
        {"stopRenderIfNoPhysicalMemory", &O::stopRenderIfNoPhysicalMemory,
         "STOP RENDER IF NO PHYSICAL MEMORY"},
        {"useHardDisk", &O::useHardDisk, "USE HARDDISK"},
        {"useMultilight", &O::useMultilight, "USE MULTILIGHT"},
        {"diffEnabled", &O::diffEnabled, nullptr},
    };
    // The rows live until the program ends and do not change, so the reader may keep pointers to
    // them while it sorts.
    return fields;
}

void init(MaxwellRenderOptions& options) {
    for (const MaxwellRenderField& f : maxwellRenderFields()) {
        std::visit(
            [&options](auto member) {
                using T = std::decay_t<decltype(options.*member)>;
                // The expression is an lvalue, so decltype yields a reference such as QString&.
                // Without the decay the comparison would not match QString, and texts would take
                // the zeroing branch too.
                if constexpr (!std::is_same_v<T, QString>) {
                    // Becomes 0.0 for a double and false for diffEnabled.
                    options.*member = T(0);
                }
            },
            f.member);
    }
}

// Copies the record as it stands, so init() must have run on it first. Options that the scene did
// not supply are not left out: they appear with whatever the record holds, such as 0 or an empty
// text. The map sorts by key, so going through it starts at burn and not at the table's first row,
// outputImagePath.
QVariantMap toMap(const MaxwellRenderOptions& options) {
    QVariantMap map;
    for (const MaxwellRenderField& f : maxwellRenderFields()) {
        std::visit(
            [&](auto member) {
                // The variant keeps the member's exact type: doDispersion arrives as an unsigned
                // char and not as a bool, samplingLevel as a float. Two rows with the same key
                // would leave one entry, the later row's value, so keys must be unique.
                map.insert(QLatin1String(f.key), QVariant::fromValue(options.*member));
            },
            f.member);
    }
    return map;
}

}  // namespace pack
}  // namespace renderfile
