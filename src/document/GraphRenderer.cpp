/*
 * Renders a region of a project into an image in horizontal bands, handing each band to the caller
 * with its first row so a large picture never needs one whole bitmap. It also keeps a single
 * process-wide installed renderer that install replaces and installed returns.
 */
#include "document/GraphRenderer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "platform/OutOfMemory.h"

namespace velquine {

namespace {

std::shared_ptr<const GraphRenderer>& installedRenderer()
{
    static std::shared_ptr<const GraphRenderer> renderer;
    return renderer;
}

} // namespace

GraphRenderOptions cutBetweenParts(GraphRenderOptions options, std::function<void()> cut)
{
    // The new cut runs before any betweenParts hook already in the options.
    options.betweenParts = [cut = std::move(cut), then = std::move(options.betweenParts)] {
        cut();
        if (then)
            then();
    };
    return options;
}

void GraphRenderer::renderRows(const VQProject& project, const Rect& bounds, const QSize& pixels,
                               const GraphRenderOptions& options, int bandHeight,
                               const std::function<void(const QImage& band, int firstRow)>& deliver) const
{
    paintBands(bounds, pixels, bandHeight,
               [&](QPainter& painter, const QRectF& target, const Rect& part) { render(painter, target, project, part, options); },
               deliver);
}

void GraphRenderer::paintBands(const Rect& bounds, const QSize& pixels, int bandHeight,
                               const std::function<void(QPainter& painter, const QRectF& target, const Rect& part)>& paint,
                               const std::function<void(const QImage& band, int firstRow)>& deliver)
{
    // With bounds 1000 points tall and 500 pixel rows, each row covers 2 points, so a 64-row band
    // starting at row 128 covers 128 points from minY + 256.
    const double pointsPerRow = bounds.height() / pixels.height();
    // A bandHeight below 1 is treated as 1; the last band is shortened to the rows that remain.
    for (int first = 0; first < pixels.height(); first += std::max(1, bandHeight)) {
        const int rows = std::min(std::max(1, bandHeight), pixels.height() - first);
        QImage band(pixels.width(), rows, QImage::Format_ARGB32_Premultiplied);
        // A failed allocation leaves a null image, which is handed to OutOfMemory::unless.
        OutOfMemory::unless(!band.isNull());
        band.fill(Qt::transparent);
        {
            QPainter painter(&band);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            paint(painter, QRectF(0, 0, pixels.width(), rows),
                  Rect(bounds.minX(), bounds.minY() + first * pointsPerRow, bounds.width(), rows * pointsPerRow));
        }
        deliver(band, first);
    }
}

void GraphRenderer::install(std::shared_ptr<const GraphRenderer> renderer)
{
    installedRenderer() = std::move(renderer);
}

std::shared_ptr<const GraphRenderer> GraphRenderer::installed()
{
    return installedRenderer();
}

} // namespace velquine
