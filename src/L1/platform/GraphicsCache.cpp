/*
 * Sets two Mesa environment variables, or neither when one of four is already set.
 */
#include "platform/GraphicsCache.h"

#include <QtGlobal>

namespace platform {

bool keepShaderCacheOffTheDisk() {
    for (const char* chosen : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE",
                               "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"}) {
        // A variable that is set but empty also counts as chosen.
        if (qEnvironmentVariableIsSet(chosen)) {
            return false;
        }
    }
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    qputenv("MESA_GLSL_CACHE_DISABLE", "true");
    return true;
}

}  // namespace platform
