#pragma once
// The render options of a render engine scene file that submission
// plug-ins take over: one plain record, its start values and its map form
// under the keys the plug-ins look up.
#include <QString>
#include <QVariantMap>
#include <variant>
#include <vector>

namespace renderfile {
namespace pack {

struct MaxwellRenderOptions {
    QString outputImagePath;
    QString mxiFullname;
    QString mxsFullname;
    QString copyToImagePathChar;
    QString copyToMXIPathChar;
    QString copyToMXSPathChar;
    QString extraSamplingCustomAlpha;
    QString extraSamplingUserBitmap;
    QString denoiseImagePath;
    double burn;
    double deepMinDistance;
    double devignetting;
    double diffractionIntensity;
    double diffrationFrequency;
    double monitorGamma;
    double scattering;
    double sharpeness;
    double zBufferMin;
    double zBufferMax;
    float samplingLevel;
    float extraSamplingSL;
    unsigned int colorSpace;
    unsigned int deepMaxSamples;
    unsigned int extraSamplingMask;
    unsigned int maxTime;
    unsigned int numberOfThreads;
    unsigned char deepChannelType;
    unsigned char denoiseAutoConfigScene;
    unsigned char denoiseEnabled;
    unsigned char denoiseGPU;
    unsigned char denoiseIntervalStart;
    unsigned char denoiseShadow;
    unsigned char doAlphaChannel;
    unsigned char doAlphaCustomChannel;
    unsigned char doAlphaOpaqueChannel;
    unsigned char doDeepChannel;
    unsigned char doDevignetting;
    unsigned char doDiffussePass;
    unsigned char doDirectLayer;
    unsigned char doDirectReflectionCausticLayer;
    unsigned char doDirectRefractionCausticLayer;
    unsigned char doDispersion;
    unsigned char doDisplacement;
    unsigned char doExtraSampling;
    unsigned char doFloatingReflections;
    unsigned char doFloatingShadows;
    unsigned char doFresnelChannel;
    unsigned char doIdMaterialChannel;
    unsigned char doIdObjectChannel;
    unsigned char doIdTriangleChannel;
    unsigned char doIndirectLayer;
    unsigned char doIndirectReflectionCausticLayer;
    unsigned char doIndirectRefractionCausticLayer;
    unsigned char doMotionBlur;
    unsigned char doMotionChannel;
    unsigned char doNormalsChannel;
    unsigned char doNotSaveImageFile;
    unsigned char doNotSaveMXIFile;
    unsigned char doNotSaveMXSFile;
    unsigned char doPositionChannel;
    unsigned char doReflectanceChannel;
    unsigned char doReflectionPass;
    unsigned char doRenderChannel;
    unsigned char doRoughnessChannel;
    unsigned char doScattering;
    unsigned char doShadowPassChannel;
    unsigned char doSharpness;
    unsigned char doUVChannel;
    unsigned char doVelocityChannel;
    unsigned char doZbufferChannel;
    unsigned char embedChannels;
    unsigned char extraSamplingInvert;
    unsigned char motionChannelType;
    unsigned char msxFullName;  // no read fills it: always 0
    unsigned char normalsChannelSpace;
    unsigned char outputBitDepthMode;
    unsigned char positionChannelSpace;
    unsigned char removeFilesAfterCopy;
    unsigned char renameAfterSaving;
    unsigned char renderLayers;
    unsigned char saveLightsInSeparateFiles;
    unsigned char stopRenderIfExtensionError;
    unsigned char stopRenderIfNoPhysicalMemory;
    unsigned char useHardDisk;
    unsigned char useMultilight;
    bool diffEnabled;
};

/// One field of the record: its map key, the member, and the name of the
/// render parameter that fills it (null when a kit operation of its own or
/// nothing fills it). The one table that the start values, the map form and
/// the reader all follow.
struct MaxwellRenderField {
    using Member =
        std::variant<QString MaxwellRenderOptions::*, double MaxwellRenderOptions::*,
                     float MaxwellRenderOptions::*, unsigned int MaxwellRenderOptions::*,
                     unsigned char MaxwellRenderOptions::*, bool MaxwellRenderOptions::*>;
    const char* key;
    Member member;
    const char* parameter;
};
const std::vector<MaxwellRenderField>& maxwellRenderFields();

/// Sets every number, byte and flag to 0; the texts stay as they are.
void init(MaxwellRenderOptions& options);
/// Every field under its key (86 entries), each a variant of the field's type.
QVariantMap toMap(const MaxwellRenderOptions& options);

}  // namespace pack
}  // namespace renderfile
