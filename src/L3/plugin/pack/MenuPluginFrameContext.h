#pragma once
#include "plugin/pack/IMenuPluginContext.h"

namespace plugin {
namespace pack {

/// Selected frames ("<job>:<order>"): "frames" / "uiFrames", all taken
/// from the first element's job; refreshes the frame list on request.
class MenuPluginFrameContext : public IMenuPluginContext {
protected:
    void refreshContextObjects_(const QMap<QString, QVariant>& result) const override;
    QString name_() const override { return QStringLiteral("frames"); }
    QString contextUIString_() const override { return QStringLiteral("uiFrames"); }
    void selectionLines_(const QVariant& userData, MenuPrologue& prologue) const override;
};

}  // namespace pack
}  // namespace plugin
