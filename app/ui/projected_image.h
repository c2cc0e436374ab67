#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

namespace corvane {

// Draws source over target through a transform that may carry perspective, sampling bilinearly,
// on the calling thread alone. Qt's raster engine takes its generic per-pixel path for a
// perspective transform and splits every large blend over the global thread pool; for a picture
// redrawn each frame of an animation that costs more in wake-ups than in pixels.
//
// Both images are Format_ARGB32_Premultiplied; sourceToTarget maps source pixels to target pixels
// (device pixels on both sides). Only pixels inside clip change. The source is darkened by dim (a
// black layer of that opacity over its opaque parts) and drawn at opacity, both layers faded alike.
// A transform that only moves by whole pixels copies the source exactly.
void drawProjectedImage(QImage& target, const QRect& clip, const QImage& source, const QTransform& sourceToTarget,
                        qreal opacity = 1.0, qreal dim = 0.0);

}  // namespace corvane
