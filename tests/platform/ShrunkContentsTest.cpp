// Pictures shown smaller than their pixels are averaged down, as the canvas paints them at any zoom.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

#include "platform/layer/Layer.h"
#include "platform/layer/LayerRenderer.h"
#include "platform/layer/ShrunkContents.h"
#include "platform/layer/Transaction.h"

using namespace velquine;

namespace {

// Fine detail: black and white pixels at random, which any sampling a few pixels apart turns into other noise.
QImage finePhoto(int width, int height)
{
    QImage photo(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            photo.setPixel(x, y, random.bounded(2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return photo;
}

// A canvas of 400 × 300 points holding a node that caches its picture, with the photo shown in its 200 × 100
// frame at (40, 60) of the canvas, as node images are.
std::shared_ptr<Layer> canvasWithPhoto(const QImage& photo)
{
    Transaction noActions(true);
    auto root = std::make_shared<Layer>();
    root->setAnchorPoint({0, 0});
    root->setBounds({0, 0, 400, 300});
    root->setBackgroundColor(Qt::white);
    auto node = std::make_shared<Layer>();
    node->setFrame({20, 40, 240, 140});
    node->setCachesPicture(true);
    auto image = std::make_shared<Layer>();
    image->setFrame({20, 20, 200, 100});
    image->setMasksToBounds(true);
    image->setContentsGravity(ContentsGravity::resizeAspect);
    image->setContents(photo);
    node->addSublayer(image);
    root->addSublayer(node);
    return root;
}

// The canvas painted at a magnification as the canvas widget paints it after a zoom step: on a view of that
// size, with a rebuild budget, painted again until no picture is drawn resampled.
QImage paintedAt(Layer& root, double magnification)
{
    QImage view(int(std::lround(400 * magnification)), int(std::lround(300 * magnification)),
                QImage::Format_ARGB32_Premultiplied);
    LayerRenderOptions options;
    options.targetRect = QRectF(view.rect());
    options.pictureRebuildBudget = 0.008;
    for (int paints = 0; paints < 10; ++paints) {
        QPainter painter(&view);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        if (LayerRenderer::render(painter, root, options))
            break;
    }
    return view;
}

// The mean difference of grey levels (0–255) between the picture's area of the view and the expected pixels.
double meanError(const QImage& view, QPoint at, const QImage& expected)
{
    double sum = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            sum += std::abs(qGray(view.pixel(at.x() + x, at.y() + y)) - qGray(expected.pixel(x, y)));
    return sum / double(expected.width() * expected.height());
}

} // namespace

// A photo of twice its frame's points, shown at 50 % (four of its pixels to a view pixel each way) and at 35 %,
// looks like the photo averaged down to those pixels: its fine detail a smooth grey, not a noise of its own.
TEST(ShrunkContents, PhotosShownSmallerAreAveragedDownAtAnyZoom)
{
    const QImage photo = finePhoto(400, 200);
    auto root = canvasWithPhoto(photo);
    const QImage half = paintedAt(*root, 0.5);
    half.save(QStringLiteral(VELQUINE_ARTEFACTS_DIR "/shrunk-photo-50.png"));
    const QImage averaged = photo.scaled(100, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(meanError(half, QPoint(20, 30), averaged), 4.0);

    // 70 × 35 view pixels from (14, 21): the inner pixels, clear of the edges' blending. Averaged down in two
    // steps (a kept halving, then to the size), a little apart from one step's average.
    const QImage smaller = paintedAt(*root, 0.35);
    const QImage inner = photo.scaled(70, 35, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(2, 2, 66, 31);
    EXPECT_LT(meanError(smaller, QPoint(16, 23), inner), 12.0);

    // At 100 % and over, the photo is drawn from its own pixels.
    EXPECT_EQ(shrunkContents(photo, QSize(400, 200)).cacheKey(), photo.cacheKey());
    EXPECT_EQ(shrunkContents(photo, QSize(800, 400)).cacheKey(), photo.cacheKey());
}

// The halvings kept stay within their budget, those least lately used let go first.
TEST(ShrunkContents, KeptHalvingsStayWithinTheirBudget)
{
    setShrunkContentsBudget(std::size_t(1) << 20);
    std::vector<QImage> photos;
    for (int i = 0; i < 12; ++i) {
        photos.push_back(finePhoto(512, 256));
        const QImage shown = shrunkContents(photos.back(), QSize(100, 50));
        EXPECT_EQ(shown.size(), QSize(100, 50));
        EXPECT_LE(shrunkContentsBytes(), std::size_t(1) << 20);
    }
    setShrunkContentsBudget(std::size_t(64) << 20);
}
