// What layers report for the frames to repaint as they change, move and stop moving: the areas along their
// paths and in the shown part, and the changes that show nothing yet.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/RunLoop.h"
#include "platform/layer/Animator.h"
#include "platform/layer/Layer.h"
#include "platform/layer/ShapeLayer.h"
#include "platform/layer/Transaction.h"
#include "support/CountedCuts.h"
#include "support/ManualTime.h"

using namespace velquine;

// The frame in which thousands of lines stop gliding shows them where they went and frees none of the paths
// they glided between: those go a slice at a time, in the turns of the event loop after it, until none is left.
TEST(LayerTest, TheFrameInWhichManyLinesStopGlidingLeavesTheirPathsToBeFreedLater)
{
    ManualTime time;
    const auto drain = [] {
        for (int turn = 0; turn < 10 && Animator::shared().retiredCount() > 0; ++turn)
            QCoreApplication::processEvents();
    };
    drain(); // what earlier tests left
    auto root = std::make_shared<Layer>();
    const auto lineTo = [](double y) {
        QPainterPath path;
        path.cubicTo(100, 0, 200, y, 300, y);
        return path;
    };
    std::vector<std::shared_ptr<ShapeLayer>> lines(6000);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] = std::make_shared<ShapeLayer>();
        lines[i]->setPath(lineTo(double(i % 400)));
        root->addSublayer(lines[i]);
    }
    {
        Transaction glide;
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i]->setPath(lineTo(double((i + 20) % 400)));
    }
    time.now += 1;
    Animator::shared().tick();
    EXPECT_EQ(Animator::shared().animatingLayerCount(), 0u);
    EXPECT_EQ(lines[7]->presentationPath(), lineTo(27));
    EXPECT_EQ(Animator::shared().retiredCount(), 6000u);
    QCoreApplication::processEvents();
    EXPECT_GT(Animator::shared().retiredCount(), 0u);
    EXPECT_LT(Animator::shared().retiredCount(), 6000u);
    drain();
    EXPECT_EQ(Animator::shared().retiredCount(), 0u);
}

TEST(LayerTest, AFewDepthChangesAmongVeryManySiblingsKeepTheDrawingOrderAndTheOrderOfWhatIsNear)
{
    auto root = std::make_shared<Layer>();
    root->setBounds({0, 0, 6000, 6000});
    std::vector<std::shared_ptr<Layer>> layers;
    for (int i = 0; i < 600; ++i) {
        auto layer = std::make_shared<Layer>();
        layer->setFrame({double(i % 30) * 200, double(i / 30) * 200, 150, 150});
        layer->setBackgroundColor(Qt::red);
        layer->setZPosition(i % 7);
        root->addSublayer(layer);
        layers.push_back(layer);
    }
    // By depth, ties in the order of the list.
    const auto expected = [&root] {
        std::vector<Layer*> order;
        for (const auto& layer : root->sublayers())
            order.push_back(layer.get());
        std::stable_sort(order.begin(), order.end(), [](Layer* a, Layer* b) { return a->zPosition() < b->zPosition(); });
        return order;
    };
    ASSERT_EQ(root->sublayersInDrawingOrder(), expected());
    const Rect area(150, 150, 900, 700);
    for (int round = 0; round < 12; ++round) {
        // A new depth, a tie with others, a depth changed and back, and a layer leaving while one joins.
        layers[std::size_t(round * 37 % 600)]->setZPosition(-3 + round);
        layers[std::size_t(round * 53 % 600)]->setZPosition(round % 7);
        layers[std::size_t(round * 11 % 600)]->setZPosition(40);
        layers[std::size_t(round * 11 % 600)]->setZPosition(round * 11 % 7);
        if (round % 3 == 0) {
            root->sublayers()[std::size_t(round * 7)]->removeFromSuperlayer();
            auto joining = std::make_shared<Layer>();
            joining->setFrame({300, 300, 40, 40});
            joining->setZPosition(2.5);
            root->addSublayer(joining);
        }
        // What is near an area comes in the drawing order too.
        std::vector<Layer*> near;
        std::vector<Layer*> found = root->sublayersNear(area, near);
        const std::vector<Layer*> order = expected();
        std::vector<Layer*> nearInOrder;
        for (Layer* layer : order)
            if (std::find(found.begin(), found.end(), layer) != found.end())
                nearInOrder.push_back(layer);
        EXPECT_EQ(found, nearInOrder) << "round " << round;
        EXPECT_GE(found.size(), 20u);
        EXPECT_EQ(root->sublayersInDrawingOrder(), order) << "round " << round;
    }
}

TEST(LayerTest, ALongLineReportsItsChangesAlongItsPathNotItsWholeBox)
{
    ManualTime time;
    auto root = std::make_shared<Layer>();
    root->setFrame({0, 0, 5000, 40000});
    auto line = std::make_shared<ShapeLayer>();
    line->setFillColor(QColor());
    line->setStrokeColor(Qt::black);
    line->setLineWidth(2);
    root->addSublayer(line);
    const auto curve = [](double dx) {
        QPainterPath path;
        path.moveTo(100 + dx, 100);
        path.cubicTo(3000 + dx, 100, 100 + dx, 30000, 3000 + dx, 30000);
        return path;
    };
    {
        Transaction t(true);
        line->setPath(curve(0));
    }
    std::vector<Rect> dirty;
    root->setDirtyAreaHandler([&dirty](const Rect& area) { dirty.push_back(area); });
    {
        Transaction t;
        Transaction::setAnimationDuration(1.0);
        line->setPath(curve(40));
    }
    time.now += 0.5;
    Animator::shared().tick();
    // Every point of the line where it was, is and is now drawn lies in a reported area.
    for (const QPainterPath& path : {curve(0), curve(40), line->presentationPath()})
        for (double t = 0; t <= 1; t += 0.001) {
            const QPointF p = path.pointAtPercent(t);
            EXPECT_TRUE(std::any_of(dirty.begin(), dirty.end(), [&](const Rect& r) { return r.contains({p.x(), p.y()}); }))
                << p.x() << ", " << p.y();
        }
    // Together they cover a small part of the line's box.
    double area = 0;
    for (const Rect& r : dirty)
        area += r.size.width * r.size.height;
    EXPECT_LT(area, 0.1 * 3000 * 30000);
}

// What a paint between two frames draws is where the last frame left the layers, and the next frame reports
// that area again as the layer moves on, with whatever was shown in it meanwhile: nothing a paint drew is left
// behind on screen.
TEST(LayerTest, WhatIsDrawnBetweenFramesIsReportedByTheNextFrame)
{
    ManualTime time;
    auto root = std::make_shared<Layer>();
    root->setFrame({0, 0, 2000, 1000});
    auto node = std::make_shared<Layer>();
    auto ring = std::make_shared<Layer>();
    {
        Transaction t(true);
        node->setFrame({0, 0, 40, 20});
        node->setBackgroundColor(Qt::white);
        ring->setFrame({-6, -6, 52, 32});
        ring->setBackgroundColor(Qt::blue);
        ring->setHidden(true);
        node->addSublayer(ring);
        root->addSublayer(node);
    }
    std::vector<Rect> dirty;
    root->setDirtyAreaHandler([&dirty](const Rect& area) { dirty.push_back(area); });
    const auto reported = [&dirty](const Rect& drawn) {
        return std::any_of(dirty.begin(), dirty.end(), [&](const Rect& r) { return r.contains(drawn); });
    };
    {
        Transaction t;
        Transaction::setAnimationDuration(1.0);
        node->setPosition({1000, 10});
    }
    // The clock runs on, but until the next frame a paint draws the layer where it was.
    time.now += 0.3;
    EXPECT_EQ(node->presentationFrame(), Rect(0, 0, 40, 20));
    dirty.clear();
    Animator::shared().tick();
    EXPECT_TRUE(reported({0, 0, 40, 20}));
    const Rect first = node->presentationFrame();
    EXPECT_GT(first.minX(), 0);
    EXPECT_TRUE(reported(first));

    // The ring shown between frames is drawn around the layer where the frame left it; the next frame reports
    // it there.
    {
        Transaction t(true);
        ring->setHidden(false);
    }
    EXPECT_EQ(node->presentationFrame(), first);
    time.now += 0.3;
    dirty.clear();
    Animator::shared().tick();
    EXPECT_TRUE(reported(first.insetBy(-6, -6)));
    EXPECT_TRUE(reported(node->presentationFrame().insetBy(-6, -6)));
    time.now += 1;
    Animator::shared().tick();
    EXPECT_FALSE(node->hasAnimations());
}

// A long line crossing a big map reports, as it changes, only its pieces in the part of the map a view shows:
// working out the rest would cost a frame of a thousand such lines for nothing.
TEST(LayerTest, ALongLineReportsOnlyItsPiecesInTheShownPart)
{
    auto root = std::make_shared<Layer>();
    root->setFrame({0, 0, 40000, 40000});
    std::vector<Rect> reported;
    root->setDirtyAreaHandler([&reported](const Rect& area) { reported.push_back(area); });
    const Rect shown(1000, 1000, 1600, 1000);
    root->setDirtyAreaFocus(shown);
    const auto curve = [](double dy) {
        QPainterPath path(QPointF(1100, 1500 + dy));
        path.cubicTo(QPointF(9000, 1500 + dy), QPointF(30000, 39000 + dy), QPointF(39000, 39000 + dy));
        return path;
    };
    auto line = std::make_shared<ShapeLayer>();
    {
        Transaction still(true);
        line->setFrame({0, 0, 40000, 40000});
        line->setFillColor(QColor());
        line->setStrokeColor(Qt::black);
        line->setLineWidth(3);
        line->setPath(curve(0));
        root->addSublayer(line);
    }
    reported.clear();
    {
        Transaction still(true);
        line->setPath(curve(27));
    }
    ASSERT_FALSE(reported.empty());
    Rect covered = Rect::null();
    for (const Rect& area : reported) {
        EXPECT_TRUE(area.intersects(shown)) << "a piece out of view was worked out";
        covered = covered.isNull() ? area : covered.unionWith(area);
    }
    // Where the line crosses the view, old and new, is reported.
    EXPECT_TRUE(covered.contains(Point{1100, 1500}));
    EXPECT_TRUE(covered.contains(Point{2590, 1527}));
}

// Thousands of long lines morph at once (the branches of a node with thousands of children). A host that has had
// enough areas stops listening and repaints everything: a frame works out the pieces of no line after that, before
// or after moving it on, and the lines still animate to their ends.
TEST(LayerTest, AFrameWorksOutNoAreasOnceTheHostStopsListening)
{
    using Line = CutCountingLine;
    ManualTime time;
    auto root = std::make_shared<Layer>();
    root->setFrame({0, 0, 4000, 4000});
    std::vector<std::shared_ptr<Line>> lines;
    for (int i = 0; i < 1000; ++i) {
        QPainterPath path(QPointF(100, 2000));
        path.cubicTo(QPointF(900, 2000), QPointF(-500, 3 * i), QPointF(300, 3 * i));
        lines.push_back(addCutCountingLine(*root, {0, 0, 4000, 4000}, Qt::blue, 3.75, path));
    }
    {
        Transaction t;
        Transaction::setAnimationDuration(1.0);
        for (int i = 0; i < 1000; ++i) {
            QPainterPath path(QPointF(100, 2000));
            path.cubicTo(QPointF(900, 2000), QPointF(-500, 3 * i + 20), QPointF(300, 3 * i + 20));
            lines[std::size_t(i)]->setPath(path);
        }
    }
    int reports = 0;
    root->setDirtyAreaHandler([&](const Rect&) {
        if (++reports == 50)
            root->setReportsDirtyAreas(false);
    });
    takeCuts(lines);
    time.now += 0.5;
    Animator::shared().tick();
    const int cuts = takeCuts(lines);
    EXPECT_FALSE(root->reportsDirtyAreas());
    EXPECT_LE(cuts, 50);
    EXPECT_TRUE(lines.back()->hasAnimationForKey("path"));
    time.now += 1;
    Animator::shared().tick();
    EXPECT_FALSE(lines.back()->hasAnimations());
    EXPECT_EQ(lines.back()->presentationPath().elementAt(3).y, 3 * 999 + 20);
}

// Lines set gliding, or moved in depth only among lines of their own colour, look as they did until the next
// frame: nothing is reported as they change, and that frame reports where they were drawn and where they go. A
// line moved in depth past one of another colour, or changed without animation, is reported at once.
TEST(LayerTest, ChangesThatShowNothingYetAreLeftToTheNextFrame)
{
    ManualTime time;
    auto root = std::make_shared<Layer>();
    root->setFrame({0, 0, 1000, 1000});
    const auto curve = [](double y) {
        QPainterPath path(QPointF(10, 500));
        path.cubicTo(QPointF(300, 500), QPointF(300, y), QPointF(600, y));
        return path;
    };
    const auto line = [&](double y, QColor color, double z) {
        auto layer = std::make_shared<ShapeLayer>();
        Transaction t(true);
        layer->setFrame({0, 0, 1000, 1000});
        layer->setFillColor(QColor());
        layer->setStrokeColor(color);
        layer->setLineWidth(2);
        layer->setPath(curve(y));
        layer->setZPosition(z);
        root->addSublayer(layer);
        return layer;
    };
    auto a = line(100, Qt::black, 1), b = line(300, Qt::black, 2), c = line(700, Qt::black, 3);
    auto red = line(900, Qt::red, 10);
    root->sublayersInDrawingOrder();
    std::vector<Rect> dirty;
    root->setDirtyAreaHandler([&dirty](const Rect& area) { dirty.push_back(area); });
    const auto reported = [&dirty](const Rect& drawn) {
        return std::any_of(dirty.begin(), dirty.end(), [&](const Rect& r) { return r.contains(drawn); });
    };
    const Rect before = a->visualBounds();
    {
        Transaction t;
        Transaction::setAnimationDuration(1.0);
        a->setPath(curve(150));
        b->setZPosition(0.5);
        c->setZPosition(2.5);
    }
    EXPECT_TRUE(dirty.empty());
    EXPECT_EQ(a->visualBounds(), before);
    time.now += 0.3;
    Animator::shared().tick();
    EXPECT_TRUE(reported(before));
    EXPECT_TRUE(reported(a->visualBounds()));
    EXPECT_NE(a->visualBounds(), before);
    EXPECT_EQ(root->sublayersInDrawingOrder(), (std::vector<Layer*>{b.get(), a.get(), c.get(), red.get()}));

    dirty.clear();
    c->setZPosition(11);
    EXPECT_TRUE(reported(c->visualBounds()));
    dirty.clear();
    {
        Transaction t(true);
        b->setPath(curve(350));
    }
    EXPECT_TRUE(reported(b->visualBounds()));
}
