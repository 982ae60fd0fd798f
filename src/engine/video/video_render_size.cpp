/*
 * Fits a video into a box with one scale factor for both sides, so the aspect ratio holds up to
 * rounding.
 */
#include "engine/video/video_render_size.h"

#include <algorithm>
#include <cmath>

QSize VideoRenderSize(int videoWidth, int videoHeight, int internalRes, QSize box)
{
    if (videoWidth < 1 || videoHeight < 1)
        return {};
    int boxW = videoWidth;
    int boxH = videoHeight;
    if (internalRes == -1 && box.width() > 0 && box.height() > 0) {
        boxW = box.width();
        boxH = box.height();
    } else if (internalRes > 0) {
        boxW = std::min(internalRes, videoWidth);
        boxH = boxW / 4 * 3;
    }
    double scale = 1.0;
    // For 1280 x 720 with internalRes 640 the box is 640 x 480; the factors are 0.5 and 0.67, and
    // the smaller gives 640 x 360.
    if (boxW >= 1 && boxH >= 1)
        scale = std::min(double(boxW) / videoWidth, double(boxH) / videoHeight);
    // Keep both sides within kMaxRenderSide, still keeping the ratio.
    scale = std::min(scale, double(kMaxRenderSide) / std::max(videoWidth, videoHeight));
    const auto side = [scale](int v) {
        return int(std::clamp<double>(std::round(v * scale), 1, kMaxRenderSide));
    };
    return {side(videoWidth), side(videoHeight)};
}
