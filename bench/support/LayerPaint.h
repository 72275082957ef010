#pragma once

// A layer tree painted onto a 1600 × 1000 view as the canvas paints it.

#include <QImage>
#include <QPainter>

#include "platform/layer/Layer.h"
#include "platform/layer/LayerRenderer.h"

namespace velquine::bench {

// Paints the document's source rectangle onto the whole image (within the exposed part of it, when given), with
// the time a paint may spend rebuilding pictures; true when the paint is complete.
inline bool paintLayers(QImage& image, Layer& root, const Rect& source, const Rect& exposed, double rebuildBudget)
{
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    LayerRenderOptions options;
    options.sourceRect = source;
    options.targetRect = QRectF(0, 0, image.width(), image.height());
    if (!exposed.isNull()) {
        options.exposedRect = exposed;
        const double s = image.width() / source.size.width;
        painter.setClipRect(QRectF((exposed.origin.x - source.origin.x) * s, (exposed.origin.y - source.origin.y) * s,
                                   exposed.size.width * s, exposed.size.height * s));
    }
    options.pictureRebuildBudget = rebuildBudget;
    return LayerRenderer::render(painter, root, options);
}

} // namespace velquine::bench
