// Zooming and scrolling a canvas of 10,000 node-like layers that each show a photo (a 240 × 160 picture of fine
// lines and small text in a 120 × 80 point frame, 200 different ones) beside their label, on a 1600 × 1000 view,
// software raster, as the canvas widget paints: the first paint after a zoom step rebuilds pictures for 8 ms of
// processor time and resamples the rest, the paints after it refine them; a scroll paints the strip it brings
// into view. Run the same program built from two revisions to compare them.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "platform/AttributedString.h"
#include "platform/layer/Layer.h"
#include "platform/layer/LayerRenderer.h"
#include "support/LayerPaint.h"
#include "platform/layer/ShapeLayer.h"
#include "platform/layer/TextLayer.h"
#include "platform/layer/Transaction.h"

using namespace velquine;

namespace {

constexpr int columns = 100, rows = 100, photoCount = 200;
constexpr double cellWidth = 180, cellHeight = 150, nodeWidth = 140, nodeHeight = 124;

QImage makePhoto(int index)
{
    QImage photo(240, 160, QImage::Format_ARGB32_Premultiplied);
    photo.fill(QColor(240, 230 - index % 50, 200));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int x = 0; x < 240; x += 3)
        painter.fillRect(QRectF(x, 0, 1, 60), QColor(40, 40, 40 + index % 100));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    for (int line = 0; line < 8; ++line)
        painter.drawText(QPointF(4, 72 + 11 * line), QStringLiteral("Photo %1 line %2 fine print").arg(index).arg(line));
    return photo;
}

std::shared_ptr<Layer> makeNode(int index, Point center, const QImage& photo)
{
    auto node = std::make_shared<Layer>();
    node->setFrame(Rect::centeredAt(center, {nodeWidth, nodeHeight}));
    node->setCachesPicture(true);
    auto shape = std::make_shared<ShapeLayer>();
    shape->setFrame({0, 0, nodeWidth, nodeHeight});
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, nodeWidth, nodeHeight), 6, 6);
    shape->setPath(outline);
    shape->setFillColor(QColor(220, 235, 250));
    shape->setStrokeColor(QColor(40, 90, 160));
    shape->setLineWidth(1.5);
    shape->setZPosition(-50);
    node->addSublayer(shape);
    auto image = std::make_shared<Layer>();
    image->setFrame({10, 8, 120, 80});
    image->setMasksToBounds(true);
    image->setContentsGravity(ContentsGravity::resizeAspect);
    image->setContents(photo);
    node->addSublayer(image);
    auto label = std::make_shared<TextLayer>();
    label->setFrame({6, 92, nodeWidth - 12, 28});
    label->setWrapped(true);
    label->setAlignmentMode(TextAlignment::center);
    TextAttributes attributes;
    attributes.font = Font::systemFont(11);
    label->setString(AttributedString("Node " + std::to_string(index), attributes));
    node->addSublayer(label);
    return node;
}

struct Canvas {
    std::shared_ptr<Layer> root = std::make_shared<Layer>();
    QImage image{1600, 1000, QImage::Format_ARGB32_Premultiplied};

    Canvas()
    {
        Transaction noActions(true);
        std::vector<QImage> photos;
        for (int i = 0; i < photoCount; ++i)
            photos.push_back(makePhoto(i));
        root->setAnchorPoint({0, 0});
        root->setBounds({0, 0, columns * cellWidth, rows * cellHeight});
        root->setBackgroundColor(Qt::white);
        for (int i = 0; i < columns * rows; ++i) {
            const Point center{(i % columns + 0.5) * cellWidth, (i / columns + 0.5) * cellHeight};
            root->addSublayer(makeNode(i, center, photos[std::size_t(i % photoCount)]));
        }
    }

    // Paints the document's source rectangle onto the whole view (within the exposed part of it, when given).
    bool paint(const Rect& source, const Rect& exposed = Rect::null(), double rebuildBudget = 0.008)
    {
        return bench::paintLayers(image, *root, source, exposed, rebuildBudget);
    }
};

Canvas& canvas()
{
    static Canvas instance;
    return instance;
}

// The view's source rectangle at a magnification, its top-left at a point of the map.
Rect view(double magnification, Point topLeft = {2000, 2000})
{
    return {topLeft.x, topLeft.y, 1600 / magnification, 1000 / magnification};
}

// The first paint after a zoom step between 50 % and 40 %, as the widget paints it.
void BM_FirstPaintAfterZoomStep(benchmark::State& state)
{
    Canvas& c = canvas();
    bool other = false;
    std::size_t rebuilt = 0, resampled = 0;
    for (auto _ : state) {
        other = !other;
        LayerRenderer::statistics() = {};
        c.paint(view(other ? 0.4 : 0.5));
        rebuilt += LayerRenderer::statistics().picturesRebuilt;
        resampled += LayerRenderer::statistics().picturesResampled;
    }
    state.counters["rebuilt/paint"] = double(rebuilt) / double(state.iterations());
    state.counters["resampled/paint"] = double(resampled) / double(state.iterations());
}
BENCHMARK(BM_FirstPaintAfterZoomStep)->Unit(benchmark::kMillisecond);

// A zoom step and the paints that follow it until every picture is at the new scale: per paint.
void BM_ZoomStepUntilRefined(benchmark::State& state)
{
    Canvas& c = canvas();
    bool other = false;
    std::size_t paints = 0;
    for (auto _ : state) {
        other = !other;
        const Rect source = view(other ? 0.4 : 0.5);
        do
            ++paints;
        while (!c.paint(source));
    }
    state.counters["paints/step"] = double(paints) / double(state.iterations());
    state.SetItemsProcessed(std::int64_t(paints));
}
BENCHMARK(BM_ZoomStepUntilRefined)->Unit(benchmark::kMillisecond);

// A repaint of the whole view at 50 %, every picture made.
void BM_FullRepaintAtHalf(benchmark::State& state)
{
    Canvas& c = canvas();
    while (!c.paint(view(0.5))) {
    }
    for (auto _ : state)
        c.paint(view(0.5));
}
BENCHMARK(BM_FullRepaintAtHalf)->Unit(benchmark::kMillisecond);

// Scrolling down at 50 % and 25 %, 40 pixels a frame: each frame paints the strip it brings into view, whose
// nodes have no picture at that scale yet until the scroll has passed them once.
void BM_ScrollFrame(benchmark::State& state)
{
    Canvas& c = canvas();
    const double magnification = double(state.range(0)) / 100;
    const double step = 40 / magnification;
    const double height = rows * cellHeight - 1000 / magnification;
    double top = 0;
    for (auto _ : state) {
        top += step;
        if (top > height)
            top = 0;
        const Rect source = view(magnification, {2000, top});
        c.paint(source, Rect(source.origin.x, source.maxY() - step, source.size.width, step));
    }
}
BENCHMARK(BM_ScrollFrame)->Arg(50)->Arg(25)->Unit(benchmark::kMillisecond);

} // namespace
