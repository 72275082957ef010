// Layer geometry, tree order, layout and transactions, checked on layer state without rendering.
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

namespace {

// Counts every layout and sizes the first sublayer to half the layer's bounds width and 10 high,
// so a test sees both that a layout ran and what it did: bounds 200 wide give the first sublayer
// (0, 0, 100, 10).
struct CountingLayer : Layer {
    int layouts = 0;
    void layoutSublayers() override
    {
        ++layouts;
        // Checked first so a layer with no sublayers is still counted, and front() is never called
        // on an empty list.
        if (!sublayers().empty())
            sublayers().front()->setFrame({0, 0, bounds().size.width / 2, 10});
    }
};

} // namespace

TEST(LayerTest, FrameFollowsPositionAnchorAndBoundsAndSublayersUseTheBoundsOrigin)
{
    auto root = std::make_shared<Layer>();
    auto layer = std::make_shared<Layer>();
    root->addSublayer(layer);
    EXPECT_EQ(layer->anchorPoint(), (Point{0.5, 0.5}));
    // With the default anchor (0.5, 0.5) the position is the frame origin plus half the size: 10 +
    // 60 = 70 and 20 + 30 = 50, while the bounds keep a zero origin and the frame's size.
    layer->setFrame({10, 20, 120, 60});
    EXPECT_EQ(layer->position(), (Point{70, 50}));
    EXPECT_EQ(layer->bounds(), Rect(0, 0, 120, 60));
    // Moving the anchor keeps the position, so the frame origin becomes position minus anchor
    // times size: (70, 50) minus (0, 0).
    layer->setAnchorPoint({0, 0});
    EXPECT_EQ(layer->frame(), Rect(70, 50, 120, 60));  // the position stays, the frame moves
    layer->setBounds({-10, 5, 120, 60});               // the origin shifts the content, not the frame
    EXPECT_EQ(layer->frame(), Rect(70, 50, 120, 60));

    auto child = std::make_shared<Layer>();
    child->setAnchorPoint({0, 0});
    child->setFrame({-10, 5, 4, 4});
    layer->addSublayer(child);
    // The child's frame origin (-10, 5) equals its superlayer's bounds origin, so the child's (0,
    // 0) is the layer's top-left corner, which sits at (70, 50) in root.
    EXPECT_EQ(child->convertPointToLayer({0, 0}, root.get()), (Point{70, 50}));
    // Root (75, 52) is (5, 2) past the layer's corner, which is (-5, 7) in the layer's bounds
    // space; less the child's origin (-10, 5), that gives (5, 2).
    EXPECT_EQ(root->convertPointToLayer({75, 52}, child.get()), (Point{5, 2}));
    // The expected result matches a conversion from root's space: (71, 51) less the corner at (70,
    // 50) is (1, 1).
    EXPECT_EQ(child->convertRectFromLayer({71, 51, 3, 3}, nullptr), Rect(1, 1, 3, 3));
}

TEST(LayerTest, ZPositionOrdersSiblingsOnlyAndTiesKeepInsertionOrder)
{
    auto root = std::make_shared<Layer>();
    auto a = std::make_shared<Layer>(), b = std::make_shared<Layer>(), c = std::make_shared<Layer>();
    auto inner = std::make_shared<Layer>();
    // The huge zPosition on a grandchild checks that z only orders siblings: it does not lift a
    // above root's other sublayers.
    inner->setZPosition(1000);
    a->addSublayer(inner);
    for (auto& l : {a, b, c})
        root->addSublayer(l);
    a->setZPosition(5);
    // At 5, a draws after b and c, which both stay at 0 and keep the order they were added in.
    EXPECT_EQ(root->sublayersInDrawingOrder(), (std::vector<Layer*>{b.get(), c.get(), a.get()}));
    c->setZPosition(-1);
    // At -1, c now draws before b.
    EXPECT_EQ(root->sublayersInDrawingOrder(), (std::vector<Layer*>{c.get(), b.get(), a.get()}));
    EXPECT_EQ(a->sublayersInDrawingOrder(), (std::vector<Layer*>{inner.get()}));

    // Moving a layer to another superlayer takes it out of the first; a layer cannot hold its ancestor.
    b->addSublayer(c);
    // Only a and b are left under root once c has moved to b.
    EXPECT_EQ(root->sublayers().size(), 2u);
    EXPECT_EQ(c->superlayer(), b.get());
    // root is now c's ancestor (root, b, c), so this is refused and root stays without a
    // superlayer.
    c->addSublayer(root);
    EXPECT_EQ(root->superlayer(), nullptr);
    c->removeFromSuperlayer();
    EXPECT_TRUE(b->sublayers().empty());
}

TEST(LayerTest, VisualBoundsSkipHiddenSubtreesAndShapeLayersCountTheirPath)
{
    auto root = std::make_shared<Layer>();
    root->setBounds({0, 0, 1000, 1000});
    auto node = std::make_shared<Layer>();
    node->setFrame({100, 100, 50, 20});
    auto ring = std::make_shared<Layer>();
    ring->setFrame({-6, -6, 62, 32});
    node->addSublayer(ring);
    root->addSublayer(node);
    // The ring reaches 6 past each edge of the node, so the union is (100 - 6, 100 - 6) with size
    // 50 + 12 by 20 + 12, in root's space.
    EXPECT_EQ(node->visualBounds(), Rect(94, 94, 62, 32));
    ring->setHidden(true);
    // A hidden ring drops out, leaving only the node's own frame.
    EXPECT_EQ(node->visualBounds(), Rect(100, 100, 50, 20));
    node->setHidden(true);
    // A hidden layer hides its whole subtree, so nothing is left and the rect is null.
    EXPECT_TRUE(node->visualBounds().isNull());

    // A branch whose frame is the whole canvas is as large as its stroked path.
    auto branch = std::make_shared<ShapeLayer>();
    branch->setFrame({0, 0, 1000, 1000});
    QPainterPath path;
    path.moveTo(10, 10);
    path.lineTo(30, 50);
    branch->setPath(path);
    branch->setFillColor(QColor());
    branch->setStrokeColor(Qt::red);
    branch->setLineWidth(2);
    branch->setLineJoin(LineJoin::round);
    root->addSublayer(branch);
    // The expected rect reaches 2 past the segment's ends on each side: x from 8 to 32 around 10
    // to 30, and y from 8 to 52 around 10 to 50. The 1000-wide frame does not count.
    EXPECT_EQ(branch->visualBounds(), Rect(8, 8, 24, 44));
}

TEST(LayerTest, BoundsChangesResizeFlexibleSublayersAndLayoutRunsAtTheOutermostCommit)
{
    auto root = std::make_shared<Layer>();
    auto layer = std::make_shared<CountingLayer>();
    auto half = std::make_shared<Layer>();
    auto flexible = std::make_shared<Layer>();
    layer->addSublayer(half);
    layer->addSublayer(flexible);
    root->addSublayer(layer);
    layer->setFrame({0, 0, 100, 40});
    // Six units outside the layer on every side: 100 + 12 wide and 40 + 12 high.
    flexible->setFrame({-6, -6, 112, 52});
    flexible->setAutoresizingMask(layerWidthSizable | layerHeightSizable);
    // Draining first runs the layouts the setup scheduled, so `before` counts only what the
    // transactions below cause.
    RunLoop::drain();
    const int before = layer->layouts;
    {
        // true turns actions off for this transaction and, as the inner one inherits it, for the
        // nested one too.
        Transaction outer(true);
        {
            Transaction inner;
            layer->setBounds({0, 0, 200, 50});
        }
        EXPECT_EQ(layer->layouts, before);  // not at the inner commit
        EXPECT_TRUE(layer->needsLayout());
    }
    EXPECT_EQ(layer->layouts, before + 1);
    // The layout gives the first sublayer half of the new 200 width.
    EXPECT_EQ(half->frame(), Rect(0, 0, 100, 10));
    // The layer grew by 100 in width and by 10 in height, so the sizable sublayer grows by the
    // same amounts (112 to 212, 52 to 62) and keeps its origin.
    EXPECT_EQ(flexible->frame(), Rect(-6, -6, 212, 62));

    // Outside a transaction layout waits for the next turn of the main loop, or for layoutIfNeeded().
    layer->setNeedsLayout();
    EXPECT_EQ(layer->layouts, before + 1);
    // Runs the pending layout at once. The drain that follows then finds nothing left to do.
    root->layoutIfNeeded();
    EXPECT_EQ(layer->layouts, before + 2);
    RunLoop::drain();
    EXPECT_EQ(layer->layouts, before + 2);
}

TEST(LayerTest, TransactionsSetModelValuesAtOnceAndAnimatePresentationOnlyWithActionsOn)
{
    // ManualTime sets the clock the animations read, so progress depends only on `time.now` and
    // explicit ticks.
    ManualTime time;
    auto root = std::make_shared<Layer>();
    auto layer = std::make_shared<Layer>();
    root->addSublayer(layer);
    layer->setPosition({0, 0});
    layer->setOpacity(1);

    // The model value changes at once; the presentation stays at the old value until the animator
    // ticks.
    layer->setPosition({100, 0});  // outside any transaction: actions on
    EXPECT_EQ(layer->position(), (Point{100, 0}));
    EXPECT_EQ(layer->presentationPosition(), (Point{0, 0}));
    time.now += Transaction::defaultAnimationDuration / 2;
    // Presentation values move on with the frames.
    EXPECT_EQ(layer->presentationPosition(), (Point{0, 0}));
    Animator::shared().tick();
    const double halfway = layer->presentationPosition().x;
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 100);
    // Past the end of the animation, the tick settles on the model value and removes the
    // animation.
    time.now += Transaction::defaultAnimationDuration;
    Animator::shared().tick();
    EXPECT_EQ(layer->presentationPosition(), (Point{100, 0}));
    EXPECT_FALSE(layer->hasAnimations());

    {
        // Actions are off for this scope and, unless overridden, for the scopes nested in it.
        Transaction outer(true);
        {
            Transaction inner;  // inherits: no actions
            EXPECT_TRUE(Transaction::disableActions());
            layer->setOpacity(0.5);
        }
        // With actions off, the presentation value takes the new opacity at once, without a tick.
        EXPECT_EQ(layer->presentationOpacity(), 0.5);
        {
            Transaction inner(false);  // this one turns them back on
            // Applies to animations started in this inner scope, which has actions back on.
            Transaction::setAnimationDuration(1.0);
            layer->setPosition({0, 50});
        }
        EXPECT_TRUE(layer->hasAnimationForKey("position"));
        EXPECT_FALSE(layer->hasAnimationForKey("opacity"));
        // A jump with actions off cancels the running animation.
        layer->setPosition({0, 60});
        EXPECT_EQ(layer->presentationPosition(), (Point{0, 60}));
    }
    // Each scope restores the state it found, so once all have closed the depth is 0 and actions
    // are on again.
    EXPECT_EQ(Transaction::depth(), 0);
    EXPECT_FALSE(Transaction::disableActions());
}

TEST(LayerTest, ActionForKeyDecidesWhatAnimatesAndPathsMorph)
{
    ManualTime time;
    struct NoBounds : Layer {
        std::optional<LayerAction> actionForKey(const std::string& key) const override
        {
            // Only "bounds" loses its action; every other key falls back to the base class's
            // choice.
            return key == "bounds" ? std::nullopt : Layer::actionForKey(key);
        }
    };
    auto root = std::make_shared<Layer>();
    auto layer = std::make_shared<NoBounds>();
    root->addSublayer(layer);
    layer->setBounds({0, 0, 10, 10});
    EXPECT_FALSE(layer->hasAnimations());  // a resize jumps
    layer->setPosition({5, 5});
    EXPECT_TRUE(layer->hasAnimationForKey("position"));  // a move animates
    // zPosition has no default action, so changing it never animates.
    EXPECT_FALSE(Layer::defaultActionForKey("zPosition"));

    auto shape = std::make_shared<ShapeLayer>();
    root->addSublayer(shape);
    QPainterPath from, to;
    from.moveTo(0, 0);
    from.lineTo(10, 0);
    to.moveTo(0, 20);
    to.lineTo(30, 20);
    {
        Transaction t(true);
        // The first path is set with actions off, so it is not animated from an empty path.
        shape->setPath(from);
    }
    {
        Transaction t;
        Transaction::setAnimationDuration(1.0);
        shape->setPath(to);
    }
    EXPECT_EQ(shape->path(), to);
    time.now += 0.5;
    Animator::shared().tick();
    const QPainterPath mid = shape->presentationPath();
    // Halfway through, each element is between its start and end: element 1 moves from x 10 to 30,
    // element 0 from y 0 to 20.
    EXPECT_GT(mid.elementAt(1).x, 10);
    EXPECT_LT(mid.elementAt(1).x, 30);
    EXPECT_GT(mid.elementAt(0).y, 0);
    time.now += 1;
    Animator::shared().tick();
    EXPECT_EQ(shape->presentationPath(), to);
}

TEST(LayerTest, ManySublayersLeaveInOnePassAndManyLayersAnimateAtOnce)
{
    ManualTime time;
    auto root = std::make_shared<Layer>();
    root->setFrame({0, 0, 100, 100});
    std::vector<Rect> dirty;
    // Records each area the root asks to repaint.
    root->setDirtyAreaHandler([&dirty](const Rect& area) { dirty.push_back(area); });
    std::vector<std::shared_ptr<Layer>> layers;
    for (int i = 0; i < 6; ++i) {
        layers.push_back(std::make_shared<Layer>());
        layers.back()->setFrame({10.0 * i, 0, 5, 5});
        root->addSublayer(layers.back());
    }
    // Drops the areas recorded while the layers were added, so only those from removing are left.
    dirty.clear();
    // One predicate pass picks layers 1 and 4, at x 10 and x 40, and returns how many it removed.
    EXPECT_EQ(root->removeSublayers([&](const Layer& layer) { return &layer == layers[1].get() || &layer == layers[4].get(); }),
              2u);
    EXPECT_EQ(root->sublayers(), (std::vector<Layer::Ptr>{layers[0], layers[2], layers[3], layers[5]}));
    EXPECT_EQ(layers[1]->superlayer(), nullptr);
    EXPECT_EQ(root->sublayersInDrawingOrder().size(), 4u);
    // The areas the two layers covered are repainted.
    EXPECT_EQ(dirty, (std::vector<Rect>{{10, 0, 5, 5}, {40, 0, 5, 5}}));

    // Each animating layer is registered once, however often it starts an animation.
    for (const auto& layer : root->sublayers()) {
        layer->setPosition({50, 50});
        layer->setOpacity(0.5);
    }
    // Four layers each started two animations but are counted once each.
    EXPECT_EQ(Animator::shared().animatingLayerCount(), 4u);
    time.now += 1;
    // One second later every animation has ended, and each layer has left the animator's set.
    Animator::shared().tick();
    EXPECT_EQ(Animator::shared().animatingLayerCount(), 0u);
}

TEST(LayerTest, ALayerAskingAgainAndAgainIsLaidOutOnceAndAgainWhenItAsksDuringTheFlush)
{
    auto root = std::make_shared<Layer>();
    auto layer = std::make_shared<CountingLayer>();
    root->addSublayer(layer);
    RunLoop::drain();
    const int before = layer->layouts;
    {
        Transaction transaction(true);
        // A thousand requests before the commit still give a single layout.
        for (int i = 0; i < 1000; ++i)
            layer->setNeedsLayout();
    }
    EXPECT_EQ(layer->layouts, before + 1);
    EXPECT_FALSE(layer->needsLayout());

    // Asked for again by another layer's layout in the same flush: laid out again in the next round.
    struct Asking : Layer {
        std::shared_ptr<Layer> other;
        // Its layout asks for `other` again, during the flush of the same commit.
        void layoutSublayers() override { other->setNeedsLayout(); }
    };
    auto asking = std::make_shared<Asking>();
    asking->other = layer;
    root->addSublayer(asking);
    {
        Transaction transaction(true);
        layer->setNeedsLayout();
        asking->setNeedsLayout();
    }
    // layer was asked first, so it is laid out before asking's layout asks for it again, which
    // needs a second round: two more layouts in all.
    EXPECT_EQ(layer->layouts, before + 3);
    EXPECT_FALSE(layer->needsLayout());
}

// Many layers asked for layout in one transaction, their layouts taken from its commit and done in runs: the
// parent asked first does not take its 1,000 sublayers into one run, and what a layout asks for is done too.
TEST(LayerTest, LayoutsTakenFromACommitAreDoneInRunsWithTheCallerBetween)
{
    struct Counted : Layer {
        int* done = nullptr;
        std::shared_ptr<Layer> other;
        void layoutSublayers() override
        {
            ++*done;
            if (other)
                other->setNeedsLayout();
        }
    };
    int done = 0;
    auto root = std::make_shared<Counted>();
    root->done = &done;
    std::vector<std::shared_ptr<Counted>> layers;
    std::vector<std::weak_ptr<Layer>> taken;
    {
        Transaction building(true);
        // The parent is asked first, ahead of its 1000 sublayers.
        root->setNeedsLayout();
        for (int i = 0; i < 1000; ++i) {
            layers.push_back(std::make_shared<Counted>());
            layers.back()->done = &done;
            root->addSublayer(layers.back());
            layers.back()->setNeedsLayout();
        }
        // Not in the tree: only the first sublayer's layout asks for it, so it joins the work
        // while that work runs.
        auto other = std::make_shared<Counted>();
        other->done = &done;
        layers.front()->other = other;
        // Taken while the transaction is still open, so its commit finds no layouts to run. The
        // weak pointers do not keep the layers alive.
        taken = Transaction::takeScheduledLayouts();
    }
    EXPECT_EQ(done, 0) << "the commit left the taken layouts alone";
    std::vector<int> runs;
    // The callback runs between runs and records the running count.
    Transaction::layOut(taken, [&] { runs.push_back(done); });
    // There are 1001 taken layouts plus the one they ask for, 1002 in all, split into 4 runs. No
    // run may hold more than 258.
    EXPECT_EQ(runs.size(), 4u);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_LE(runs[i] - (i == 0 ? 0 : runs[i - 1]), 258) << "run " << i;
    EXPECT_EQ(done, 1002) << "every layer once, and the one a layout asked for";
    EXPECT_FALSE(root->needsLayout());
    // Nothing is left scheduled, so a later flush adds no layout.
    Transaction::flushLayouts();
    EXPECT_EQ(done, 1002);
}

TEST(LayerTest, AShapeLayerKeepsItsPathInStorageOfItsOwnSize)
{
    ShapeLayer shape;
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(100, 0);
    // Qt's storage for a two-element path already has spare room, so the check below shows the
    // shape layer kept only what it needs.
    ASSERT_GT(line.capacity(), 2);
    shape.setPath(line);
    EXPECT_EQ(shape.path(), line);
    EXPECT_EQ(shape.path().capacity(), 2);

    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 100, 40), 6, 6);
    // Checks that the compacted copy keeps the fill rule as well as the elements.
    rounded.setFillRule(Qt::WindingFill);
    shape.setPath(rounded);
    EXPECT_EQ(shape.path(), rounded);
    EXPECT_EQ(shape.path().capacity(), rounded.elementCount());
    EXPECT_EQ(shape.path().fillRule(), Qt::WindingFill);
}

TEST(LayerTest, ALayoutVisitsTheSublayersThatAskedInListOrderAndOnlyTheSizableOnesFollowASize)
{
    struct Recording : Layer {
        std::vector<const Layer*>* log = nullptr;
        // Records each layout in order, which shows both order and duplicates.
        void layoutSublayers() override { log->push_back(this); }
    };
    std::vector<const Layer*> log;
    auto root = std::make_shared<Layer>();
    auto crowd = std::make_shared<Layer>();
    root->addSublayer(crowd);
    std::vector<std::shared_ptr<Recording>> layers;
    for (int i = 0; i < 300; ++i) {
        layers.push_back(std::make_shared<Recording>());
        layers.back()->log = &log;
        crowd->addSublayer(layers.back());
    }
    // Runs the layouts scheduled by adding the 300 sublayers, so the log shows only the requests
    // below.
    root->layoutIfNeeded();
    log.clear();
    // Asked out of order, one of them twice, one taken away before the layout and one put elsewhere after asking.
    for (int i : {250, 7, 120, 7, 40, 299})
        layers[std::size_t(i)]->setNeedsLayout();
    layers[120]->removeFromSuperlayer();
    auto other = std::make_shared<Layer>();
    root->addSublayer(other);
    other->addSublayer(layers[40]);
    crowd->insertSublayer(layers[299], 0);
    root->layoutIfNeeded();
    // The order follows the current sublayer lists, not the request order. 299 was moved to index
    // 0, so it comes first. 7 appears once, though asked twice. 120 is gone. 40 comes last, under
    // `other`, which was added after crowd.
    EXPECT_EQ(log, (std::vector<const Layer*>{layers[299].get(), layers[7].get(), layers[250].get(), layers[40].get()}));
    log.clear();
    root->layoutIfNeeded();
    // Every request was met, so a second pass lays nothing out.
    EXPECT_TRUE(log.empty());

    // A mask set or cleared while the layer is a sublayer decides whether it follows.
    crowd->setBounds({0, 0, 100, 100});
    layers[3]->setFrame({0, 0, 10, 10});
    layers[4]->setFrame({0, 0, 10, 10});
    layers[3]->setAutoresizingMask(layerWidthSizable);
    layers[4]->setAutoresizingMask(layerWidthSizable);
    layers[4]->setAutoresizingMask(layerNotSizable);
    crowd->setBounds({0, 0, 150, 100});
    // crowd grew by 50, so the width-sizable sublayer grows from 10 to 60. The layer whose mask
    // was reset to not sizable keeps 10.
    EXPECT_EQ(layers[3]->frame(), Rect(0, 0, 60, 10));
    EXPECT_EQ(layers[4]->frame(), Rect(0, 0, 10, 10));
    layers[3]->removeFromSuperlayer();
    crowd->setBounds({0, 0, 200, 100});
    // Once removed, the layer no longer follows crowd's size.
    EXPECT_EQ(layers[3]->frame(), Rect(0, 0, 60, 10));
}

TEST(LayerTest, TimingCurvesFollowTheirCubicCurves)
{
    struct Sample {
        TimingFunction timing;
        double at10, at50, at90;
    };
    // easeOut mirrors easeIn: each of its values is 1 minus easeIn's at the mirrored time, e.g. 1
    // - 0.839427845762 = 0.160572154238. easeInEaseOut is symmetric: 0.5 at the middle, and its
    // values at 0.1 and 0.9 add up to 1.
    for (const Sample& c : {Sample{TimingFunction::standard, 0.094796305716, 0.802403387585, 0.994316477485},
                            Sample{TimingFunction::easeIn, 0.017026609652, 0.315356812573, 0.839427845762},
                            Sample{TimingFunction::easeOut, 0.160572154238, 0.684643187427, 0.982973390348},
                            Sample{TimingFunction::easeInEaseOut, 0.019722453548, 0.5, 0.980277546452}}) {
        EXPECT_NEAR(applyTiming(c.timing, 0.1), c.at10, 1e-9);
        EXPECT_NEAR(applyTiming(c.timing, 0.5), c.at50, 1e-9);
        EXPECT_NEAR(applyTiming(c.timing, 0.9), c.at90, 1e-9);
        double last = 0;
        // Sampled at 1000 steps, each curve must never decrease and must end at exactly 1.0 at t =
        // 1.
        for (int i = 1; i <= 1000; ++i) {
            const double y = applyTiming(c.timing, i / 1000.0);
            EXPECT_GE(y, last);
            last = y;
        }
        EXPECT_EQ(last, 1.0);
    }
}

TEST(LayerTest, PresentationValuesHeldForOneInstantAreNotShownAtAnother)
{
    ManualTime time;
    auto root = std::make_shared<Layer>();
    auto layer = std::make_shared<Layer>();
    root->addSublayer(layer);
    {
        Transaction t(true);
        // Places the layer with actions off, so the move below animates from 0.
        layer->setPosition({0, 0});
    }
    layer->setPosition({100, 0});
    time.now += 0.1;
    Animator::shared().tick();
    Point held;
    {
        // The value read inside this scope is the one held for this instant.
        const Animator::FrozenTime frozen;
        const Animator::HeldValues holding;
        held = layer->presentationPosition();
    }
    EXPECT_GT(held.x, 0);
    EXPECT_LT(held.x, 100);
    time.now += 0.05;
    Animator::shared().tick();
    const Point later = layer->presentationPosition();
    EXPECT_GT(later.x, held.x);
    // Stepping back to the held instant gives the held value again: the presentation value is
    // worked out from the time at each tick, not kept from earlier.
    time.now -= 0.05;
    Animator::shared().tick();
    EXPECT_EQ(layer->presentationPosition(), held);
    time.now += 1;
    Animator::shared().tick();
    EXPECT_EQ(layer->presentationPosition(), (Point{100, 0}));
}
