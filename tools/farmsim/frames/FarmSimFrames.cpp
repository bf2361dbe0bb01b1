#include "farmsim/frames/FarmSimFrames.h"

#include <OpenImageIO/imageio.h>

#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

bool writeFarmSimFrame(const std::string& path, int jobId, int frame) {
    // The writer's own threads(1) still leaves its format conversion to
    // OpenImageIO's pool (and OpenEXR's compression to its own): every
    // frame handed its scan lines to other threads and waited for them,
    // and on a loaded machine a frame took some 30 ms, too slow for the
    // hundred frames a second a busy farm completes, so its ticks stalled
    // for a minute at a time. No pool is used for so small a picture (-1:
    // OpenEXR without its pool).
    static const bool single = OIIO::attribute("threads", 1) && OIIO::attribute("exr_threads", -1);
    (void)single;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) {
        return false;
    }
    const int width = 320;
    const int height = 180;
    const bool exr = path.size() > 4 && path.compare(path.size() - 4, 4, ".exr") == 0;
    // A sky of the job's own colour over a ground, and a ball that moves
    // across from frame to frame, so that neighbouring frames differ.
    const float hue = static_cast<float>(jobId % 12) / 12.0f;
    const float ballX = static_cast<float>((frame * 37) % width);
    const float ballY = height * 0.45f;
    std::vector<float> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            const float t = static_cast<float>(y) / height;
            if (y > height * 0.7f) {
                p[0] = 0.25f;
                p[1] = 0.35f + 0.1f * t;
                p[2] = 0.15f;
            } else {
                p[0] = 0.3f + 0.6f * std::fabs(std::sin(6.2832f * hue)) * (1 - t);
                p[1] = 0.3f + 0.6f * std::fabs(std::sin(6.2832f * (hue + 0.33f))) * (1 - t);
                p[2] = 0.5f + 0.5f * std::fabs(std::sin(6.2832f * (hue + 0.66f))) * (1 - t);
            }
            const float dx = x - ballX;
            const float dy = y - ballY;
            if (dx * dx + dy * dy < 18.0f * 18.0f) {
                p[0] = exr ? 4.0f : 1.0f;  // brighter than white in the EXR
                p[1] = 0.85f;
                p[2] = 0.2f;
            }
        }
    }
    // Written under another name and moved into place whole, so that a
    // viewer never reads half a frame.
    const std::string part = path + ".part";
    auto out = OIIO::ImageOutput::create(path);
    if (!out) {
        return false;
    }
    // The frames are small and the farm's tick already runs beside its
    // servers: the writer compresses on this thread instead of handing the
    // scan lines to OpenImageIO's own pool.
    out->threads(1);
    const OIIO::ImageSpec format(width, height, 3,
                                 exr ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::UINT8);
    bool ok = out->open(part, format) && out->write_image(OIIO::TypeDesc::FLOAT, pixels.data());
    ok = out->close() && ok;
    std::filesystem::rename(part, path, error);
    return ok && !error;
}
