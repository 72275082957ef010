/*
 * Tests pin the node sizing rules. autosizeNode derives a node's size from its measured title,
 * fallback sizes, minimum widths and any image area. It moves the centre so that the kept edge, or
 * the centre, stays in place. Related tests cover measureTitle, labelLayout, labelFrame and
 * ellipseInscribedRect. Expected values are mostly computed from TextMeasurement rather than
 * written as constants, so they hold for whatever system font is used. The later tests check that
 * measuring ahead on worker threads, and titles too long to show whole, give the same sizes as
 * direct measurement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QImage>

#include "layout/NodeSizing.h"
#include "layout/TextUtilities.h"
#include "platform/TextMeasurement.h"
#include "platform/TextsMeasuredAhead.h"

using namespace velquine;

namespace {

// Builds a node without a parent, with uid -1, a default style and a system font of the given
// size. The default centre and size give every test a known starting frame.
Node node(const std::string& title, double fontSize = 16, Point center = {100, 200}, Size size = {98, 38})
{
    Node n(-1, std::nullopt, NodeStyle());
    n.title = title;
    n.style.font = Font::systemFont(fontSize);
    n.center = center;
    n.size = size;
    return n;
}

// A 10-by-10 picture. It is small enough that the image minimums of 128 points, not its own
// pixels, decide the widths the tests check.
Image smallImage()
{
    QImage bitmap(10, 10, QImage::Format_ARGB32);
    bitmap.fill(Qt::red);
    return Image(bitmap);
}

// The search as a loop of one-point steps, to hold the faster search to.
Rect inscribedByStepping(double width, double height)
{
    // Starts from the full box and insets it one point per side per step, until its lower-right
    // corner lies inside the ellipse centred in the box. For 100 by 100, the corner at 100-k gives
    // 2((50-k)/50)² ≤ 1 first at k = 15, so the result is (15, 15, 70, 70).
    Rect rect(0, 0, width, height);
    const double cx = width / 2, cy = height / 2;
    for (int depth = 0;; ++depth) {
        // Each pass removes two points from each side, so after floor(width + height) passes
        // nothing could be left.
        if (std::floor(width + height) < depth)
            return Rect(0, 0, 0, 0);
        // A box inset past zero, such as 1 by 1 after one step, gives the zero rectangle.
        if (rect.isNull() || rect.isEmpty() || rect.size.width < 0 || rect.size.height < 0)
            return Rect(0, 0, 0, 0);
        const double dx = (rect.maxX() - cx) / cx, dy = (rect.maxY() - cy) / cy;
        if (dx * dx + dy * dy <= 1.0)
            return rect;
        rect = rect.insetBy(1.0, 1.0);
    }
}

} // namespace

TEST(NodeSizingTest, EmptyTitleIsMeasuredAsOneBlankAndStaysEmpty)
{
    // Runs once for a root and once for a child, since parentless and parented nodes have
    // different fallbacks.
    for (bool withParent : {false, true}) {
        Node empty = node("");
        Node blank = node(" ");
        if (withParent)
            empty.parentUID = blank.parentUID = 5;
        const Node sizedEmpty = autosizeNode(empty);
        const Node sizedBlank = autosizeNode(blank);
        EXPECT_EQ(sizedEmpty.size, sizedBlank.size);
        EXPECT_EQ(sizedEmpty.title, "");
        EXPECT_GT(sizedEmpty.size.height, 0.0);
    }
}

// The title is longer than 60 points, so every growth side widens the node. Only the centre's x
// depends on the side.
TEST(NodeSizingTest, GrowthSideKeepsOneEdgeOrTheCentre)
{
    const Node start = node("A title that is rather longer than the node", 16, {100, 200}, {60, 20});
    const Node left = autosizeNode(start, autosizeGrowLeft);
    const Node right = autosizeNode(start, autosizeGrowRight);
    const Node centre = autosizeNode(start, autosizeKeepCenter);
    const Node other = autosizeNode(start, 7);
    ASSERT_GT(centre.size.width, start.size.width);
    EXPECT_EQ(left.size, centre.size);
    EXPECT_EQ(right.size, centre.size);
    // With grow left the right edge stays put: the start's right edge is 100 + 30 = 130, so the
    // sized centre.x + width/2 must also be 130.
    EXPECT_DOUBLE_EQ(left.center.x + left.size.width / 2, start.center.x + start.size.width / 2);
    EXPECT_DOUBLE_EQ(right.center.x - right.size.width / 2, start.center.x - start.size.width / 2);
    EXPECT_EQ(centre.center, start.center);
    // An unrecognised side value, here 7, behaves like keep-centre.
    EXPECT_EQ(other.center, start.center);
    for (const Node& n : {left, right, centre})
        EXPECT_EQ(n.center.y, 200.0);

    // Shrinking moves the kept edge the same way.
    const Node big = node("x", 16, {0, 0}, {400, 100});
    // Centre 0 and width 400 put the right edge at 200, and after shrinking it is still at 200.
    const Node shrunk = autosizeNode(big, autosizeGrowLeft);
    EXPECT_LT(shrunk.size.width, 400.0);
    EXPECT_DOUBLE_EQ(shrunk.center.x + shrunk.size.width / 2, 200.0);
}

TEST(NodeSizingTest, OnlySizeAndCentreChange)
{
    Node start = node("Title");
    start.note = "note";
    start.url = "https://example.org";
    start.shape = NodeShape::hexagon;
    start.childrenUIDs = {4, 5};
    // Size and centre are copied back, so differs() checks every other field for changes.
    Node sized = autosizeNode(start, autosizeGrowRight);
    sized.size = start.size;
    sized.center = start.center;
    EXPECT_FALSE(sized.differs(start));
}

TEST(NodeSizingTest, MinimumWidths)
{
    // A tiny one-letter title needs less than the minimum in every measure.
    const Node tiny = autosizeNode(node("a", 4));
    // A one-letter title at 4 points is far below 50 wide, so the minimum decides.
    EXPECT_EQ(tiny.size.width, 50.0);

    Node withImage = node("a", 4);
    withImage.setImage(smallImage());
    withImage.size = {1, 1};
    // An image raises the minimum to 128 even when the node starts at 1 by 1.
    EXPECT_EQ(autosizeNode(withImage).size.width, 128.0);

    for (const std::string title : {"", "a", "Some words", "A\nB\nC\nD"}) {
        SCOPED_TRACE(title);
        EXPECT_GE(autosizeNode(node(title)).size.width, 50.0);
        EXPECT_GE(measureTitle(node(title)).width, 50.0);
    }
}

TEST(NodeSizingTest, SingleLineTitleWidthAndHeight)
{
    const Node start = node("Main topic", 16);
    const Node sized = autosizeNode(start);
    const AttributedString t = start.attributedTitle();
    const double textWidth = std::ceil(TextMeasurement::widestLine(t, 300));
    // The line height is taken at the wrapped text width, the same width the sizing uses.
    const double lineHeight = maxLineHeightForWidth(t, textWidth);
    // One line of text plus one line of room; at least twice that height wide.
    EXPECT_EQ(sized.size.height, 2 * lineHeight);
    // For example, a line height of 20 and text of 80 give height 40 and width max(120, 80, 50) =
    // 120.
    EXPECT_EQ(sized.size.width, std::max({textWidth + 40, 4 * lineHeight, 50.0}));
}

TEST(NodeSizingTest, LongWordIsNotWrappedBelowItsWidth)
{
    const std::string word = "Supercalifragilisticexpialidocious";
    const Node start = node(word, 32);
    // At 32 points this word passes 300, so it cannot fit the usual text block. Its own width plus
    // the 40-point margin is kept rather than breaking it.
    const double wordWidth = TextMeasurement::boundingSize(start.attributedTitle()).width;
    ASSERT_GT(wordWidth, 300.0);
    EXPECT_EQ(autosizeNode(start).size.width, wordWidth + 40.0);
}

TEST(NodeSizingTest, TextBlocksAreAtMost300Wide)
{
    // Wrapping at 300 keeps the width inside that limit, so the text takes several lines and grows
    // taller than a single-line node.
    const Node start = node("many short words that together make a title far wider than the widest line allowed", 16);
    const Node sized = autosizeNode(start);
    EXPECT_LE(sized.size.width, 300.0);
    EXPECT_GT(sized.size.height, 2 * maxLineHeightForWidth(start.attributedTitle(), 1000));
}

TEST(NodeSizingTest, MeasureTitleOfEmptyTitleUsesFallbackHeights)
{
    Node root = node("");
    // With no text to measure, fixed sizes are used: 96 by 48 without a parent and 76 by 38 with
    // one. A root with an image gets 128 by 176.
    EXPECT_EQ(measureTitle(root), (Size{96.0, 48.0}));
    Node child = node("");
    child.parentUID = 3;
    EXPECT_EQ(measureTitle(child), (Size{76.0, 38.0}));
    // A parent identifier counts even when that parent is nowhere to be found.
    root.setImage(smallImage());
    EXPECT_EQ(measureTitle(root), (Size{128.0, 176.0}));
}

TEST(NodeSizingTest, MeasureTitleOfManyLines)
{
    // A width of 40 forces the title onto more than two lines, the case where width follows
    // height.
    Node n = node("aa bb cc dd ee ff gg hh ii jj", 16, {0, 0}, {40, 38});
    const AttributedString t = n.attributedTitle();
    const std::size_t lines = TextMeasurement::lineCount(t, 40);
    ASSERT_GT(lines, 2u);
    // The height is the tallest line times one more than the line count. For example, 5 lines of
    // 20 give 120.
    const double height = maxLineHeightForWidth(t, 40) * double(lines + 1);
    const double word = TextMeasurement::boundingSize(node("aa", 16).attributedTitle()).width;
    const Size measured = measureTitle(n);
    EXPECT_EQ(measured.height, height);
    // With 120 high, the width would be max(60, widest word + 40, 50).
    EXPECT_EQ(measured.width, std::max({height / 3 + 20, word + 40, 50.0}));

    // One or two lines: twice the block height.
    n.size.width = 1000;
    const Size wide = measureTitle(n);
    EXPECT_EQ(wide.width, 2 * wide.height);

    // Tabs and line breaks do not split words.
    const Node tabbed = node("aa\tbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 16, {0, 0}, {2000, 38});
    const double whole = TextMeasurement::boundingSize(tabbed.attributedTitle()).width;
    EXPECT_EQ(measureTitle(tabbed).width, std::max(whole + 40, 2 * measureTitle(tabbed).height));
}

TEST(NodeSizingTest, ImageAreas)
{
    const Node plain = autosizeNode(node("Topic"));
    Node rect = node("Topic");
    rect.shape = NodeShape::rect;
    rect.setImage(smallImage());
    rect.size = {1, 1};
    const Node sizedRect = autosizeNode(rect);
    // 128 points of room below a one-line title, and the image's minimum width.
    EXPECT_EQ(sizedRect.size.height, plain.size.height + 128.0);
    EXPECT_EQ(sizedRect.size.width, std::max(128.0, plain.size.width));

    for (NodeShape shape : {NodeShape::ellipse, NodeShape::cloud}) {
        Node round = rect;
        round.shape = shape;
        const Node sized = autosizeNode(round);
        EXPECT_EQ(sized.size.width, sized.size.height);
        // Round shapes become square, with 128 added to the rect's width, so the content fits
        // inside the curve.
        EXPECT_EQ(sized.size.width, sizedRect.size.width + 128.0);
    }
}

TEST(NodeSizingTest, NodeWithImageNeverShrinks)
{
    // At 1000 by 1000 both sides exceed what the title and image need, so neither the size nor the
    // centre changes, even when growing left.
    Node n = node("Topic", 16, {10, 20}, {1000, 1000});
    n.setImage(smallImage());
    Node sized = autosizeNode(n, autosizeGrowLeft);
    EXPECT_EQ(sized.size, (Size{1000, 1000}));
    EXPECT_EQ(sized.center, (Point{10, 20}));
    // Either side too small keeps the old size.
    n.size = {1000, 1};
    EXPECT_EQ(autosizeNode(n).size, (Size{1000, 1}));
    n.size = {1, 1000};
    EXPECT_EQ(autosizeNode(n).size, (Size{1, 1000}));
}

TEST(NodeSizingTest, AutosizeNodesSizesEachInOrder)
{
    const std::vector<Node> nodes = {node("one"), node("two words"), node("")};
    // autosizeNodes sizes each node in turn as autosizeNode would, in the same order, and keeps
    // each title. An empty list gives an empty result.
    const std::vector<Node> sized = autosizeNodes(nodes, autosizeGrowRight);
    ASSERT_EQ(sized.size(), 3u);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(sized[i].size, autosizeNode(nodes[i], autosizeGrowRight).size);
        EXPECT_EQ(sized[i].center, autosizeNode(nodes[i], autosizeGrowRight).center);
        EXPECT_EQ(sized[i].title, nodes[i].title);
    }
    EXPECT_TRUE(autosizeNodes({}).empty());
}

TEST(NodeSizingTest, EllipseInscribedRect)
{
    // Non-positive, infinite or NaN sides give the zero rectangle, as does 1e308 by 1e308.
    EXPECT_EQ(ellipseInscribedRect(100, 100), Rect(15, 15, 70, 70));
    EXPECT_EQ(ellipseInscribedRect(0, 100), Rect(0, 0, 0, 0));
    EXPECT_EQ(ellipseInscribedRect(-10, 100), Rect(0, 0, 0, 0));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ellipseInscribedRect(inf, 100), Rect(0, 0, 0, 0));
    EXPECT_EQ(ellipseInscribedRect(100, -inf), Rect(0, 0, 0, 0));
    EXPECT_EQ(ellipseInscribedRect(std::nan(""), 100), Rect(0, 0, 0, 0));
    EXPECT_EQ(ellipseInscribedRect(1e308, 1e308), Rect(0, 0, 0, 0));
    // Too small for any whole-point step to fit.
    EXPECT_EQ(ellipseInscribedRect(1, 1), Rect(0, 0, 0, 0));
    // The fast search must match the one-point stepping exactly over a grid of whole and
    // fractional sizes.
    for (double w : {2.0, 3.0, 7.5, 20.0, 64.0, 99.0, 128.0, 256.0, 333.3})
        for (double h : {2.0, 5.0, 38.0, 48.0, 100.0, 176.0, 500.0}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            EXPECT_EQ(ellipseInscribedRect(w, h), inscribedByStepping(w, h));
        }
    // Huge nodes answer at once.
    const Rect huge = ellipseInscribedRect(1e9, 1e9);
    // The inscribed square of a circle has sides of 1/√2 ≈ 0.707 of the diameter, so at 1e9 the
    // result is above 0.7e9.
    EXPECT_GT(huge.size.width, 0.7e9);
}

TEST(NodeSizingTest, LabelLayoutWithoutImage)
{
    for (const std::string title : {"Topic", "", "two\nlines"}) {
        SCOPED_TRACE(title);
        const Node n = node(title, 16, {0, 0}, {200, 80});
        const auto [image, label] = labelLayout(n);
        EXPECT_EQ(image, Rect(0, 0, 0, 0));
        // The label is inset 10 points each side, so a 200-wide node gives x 10 and width 180. It
        // is centred vertically at half of 80.
        EXPECT_EQ(label.origin.x, 10.0);
        EXPECT_EQ(label.size.width, 180.0);
        EXPECT_GT(label.size.height, 0.0);
        EXPECT_DOUBLE_EQ(label.origin.y + label.size.height / 2, 40.0);
    }
    // An empty title takes the room of one blank; two lines take more than one.
    const double blank = labelLayout(node(" ", 16, {0, 0}, {200, 80})).second.size.height;
    EXPECT_EQ(labelLayout(node("", 16, {0, 0}, {200, 80})).second.size.height, blank);
    EXPECT_GT(labelLayout(node("two\nlines", 16, {0, 0}, {200, 80})).second.size.height, blank);
    // The shape plays no part.
    Node round = node("Topic", 16, {0, 0}, {200, 80});
    round.shape = NodeShape::ellipse;
    EXPECT_EQ(labelLayout(round), labelLayout(node("Topic", 16, {0, 0}, {200, 80})));
}

TEST(NodeSizingTest, LabelFrameWithImage)
{
    // The shape is set to rect so the frame uses the whole node rather than an inscribed
    // rectangle.
    Node n = node("Topic", 16, {0, 0}, {200, 300});
    n.shape = NodeShape::rect;
    n.setImage(smallImage());
    const auto [area, label] = labelFrame(n);
    const double th = label.size.height;
    EXPECT_EQ(label.origin.x, 10.0);
    EXPECT_EQ(label.origin.y, 10.0);
    EXPECT_EQ(label.size.width, 180.0);
    // The image area takes what remains below the label, after a 10-point gap and 16 points at the
    // bottom. It is then inset 4% each side, leaving 92%. With th = 20 the area would be 254 ×
    // 0.92 = 233.68 high.
    const double areaHeight = 300.0 - th - 10.0 - 16.0;
    EXPECT_DOUBLE_EQ(area.origin.x, 10.0 + 180.0 * 0.04);
    EXPECT_DOUBLE_EQ(area.origin.y, 10.0 + th + 10.0 + areaHeight * 0.04);
    EXPECT_DOUBLE_EQ(area.size.width, 180.0 * 0.92);
    EXPECT_DOUBLE_EQ(area.size.height, areaHeight * 0.92);

    // Round nodes place both inside the inscribed rectangle: 70 by 70 in a 100 by 100 node.
    Node round = node("Topic", 16, {0, 0}, {100, 100});
    round.shape = NodeShape::ellipse;
    round.setImage(smallImage());
    const Rect roundLabel = labelFrame(round).second;
    // The inscribed 70-by-70 square starts at 15. The label is inset 5% of 70 (3.5) each side,
    // giving width 63, and starts 10 below the square's top.
    EXPECT_DOUBLE_EQ(roundLabel.origin.x, 50.0 - 35.0 + 3.5);
    EXPECT_DOUBLE_EQ(roundLabel.origin.y, 50.0 - 35.0 + 10.0);
    EXPECT_DOUBLE_EQ(roundLabel.size.width, 63.0);
}

TEST(NodeSizingTest, SizeWithoutImageDoesNotDependOnTheOldSize)
{
    // The last title is non-ASCII UTF-8, so multi-byte text is covered too.
    const std::vector<std::string> titles = {"", "x", "Main topic", "two\nlines", "ends with a break\n",
                                             "a title long enough to wrap at three hundred points more than once",
                                             "\xC3\x9C" "berbl\xC3\xBC" "ck und \xE6\xBC\xA2\xE5\xAD\x97"};
    for (const std::string& title : titles) {
        SCOPED_TRACE(title);
        const Size expected = autosizeNode(node(title, 16, {0, 0}, {98, 38})).size;
        // Without an image, three quite different starting sizes must all give the size sized from
        // 98 by 38.
        for (Size start : {Size{1, 1}, Size{500, 20}, Size{60, 400}}) {
            const Node sized = autosizeNode(node(title, 16, {0, 0}, start));
            EXPECT_EQ(sized.size, expected);
        }
        EXPECT_GE(expected.width, 50.0);
        EXPECT_GT(expected.height, 0.0);
    }
}

TEST(NodeSizingTest, OneLineTitlesSizeAsTheFullMeasurementDoes)
{
    // The full measurement: the widest line, the lines at the text width, and the title measured at the
    // block width with its longest word.
    auto reference = [](const Node& start) {
        const AttributedString text = start.attributedTitle();
        // The text width is the widest line at most 300, rounded up so a fractional width does not
        // wrap the last glyph.
        const double textWidth = std::ceil(std::min(TextMeasurement::widestLine(text, 300), 300.0));
        const std::vector<TextLine> lines = TextMeasurement::lines(text, textWidth);
        double tallest = 0;
        for (const TextLine& line : lines)
            tallest = std::max(tallest, std::ceil(line.height));
        // max with 1 gives an empty line list one line of text plus one of room.
        const double textHeight = tallest * double(std::max<std::size_t>(1, lines.size()) + 1);
        Node probe = start;
        // The probe's frame is what measureTitle reads, capped at 300 wide. Each side of the
        // result is the larger of the probe and what measureTitle needs.
        probe.size = {std::min(textWidth + 40, 300.0), textHeight};
        const Size needed = measureTitle(probe);
        return Size{std::max(probe.size.width, needed.width), std::max(textHeight, needed.height)};
    };
    for (const std::string title : {"Topic", "Main topic", "x", "Trailing blank ", "W", "Überschrift",
                                    "a\xF0\x9F\x98\x80 emoji", "MMMMMMMMMMMMMMMMMMMMMMMMMMM", "Twelve words fit on one line"}) {
        for (const double size : {9.0, 16.0, 24.0}) {
            SCOPED_TRACE(title + " at " + std::to_string(size));
            // autosizeNode must equal this reference exactly for every title at each of the three
            // font sizes.
            EXPECT_EQ(autosizeNode(node(title, size)).size, reference(node(title, size)));
        }
    }
}

TEST(NodeSizingTest, TitlesLaidOutAheadSizeAsMeasuringThemDoes)
{
    std::vector<Node> nodes;
    // Every third node gets a title that wraps, and font sizes alternate between 12 and 16, so the
    // measurements ahead cover both kinds.
    for (int i = 0; i < 3000; ++i)
        nodes.push_back(node(i % 3 ? "Topic " + std::to_string(i) : "a title long enough to wrap at the widest "
                                                                     "block a node takes, number " + std::to_string(i),
                             i % 2 ? 16.0 : 12.0));
    nodes.push_back(node("ends in a break\n"));
    // With no worker threads nothing is measured ahead, so the comparison would be meaningless.
    if (TextsMeasuredAhead::workersFor(nodes.size()) == 0)
        GTEST_SKIP() << "a single core starts no worker";
    TextsMeasuredAhead ahead(autosizeMaxTextWidth);
    for (const Node& n : nodes)
        ahead.add(autosizeMeasuredText(n.shownTitle()), n.style.font);
    ahead.start();
    for (const Node& n : nodes) {
        const Node sized = autosizeNode(n, autosizeGrowRight, &ahead);
        EXPECT_EQ(sized.size, autosizeNode(n, autosizeGrowRight).size) << n.title;
        EXPECT_EQ(sized.center, autosizeNode(n, autosizeGrowRight).center) << n.title;
    }
}

TEST(NodeSizingTest, VeryLongTitlesAreWrappedInsideTheirNodes)
{
    // 100,000 characters: one unbroken word, words, and paragraphs of words.
    std::string word(100000, 'a');
    std::string words;
    std::string paragraphs;
    // Words are numbered modulo 97, and every 40th word ends in a line break, until each string
    // reaches 100,000 characters.
    for (int i = 0; words.size() < 100000; ++i) {
        words += "word" + std::to_string(i % 97) + " ";
        paragraphs += "word" + std::to_string(i % 97) + (i % 40 == 39 ? "\n" : " ");
    }
    for (const std::string& title : {word, words, paragraphs}) {
        SCOPED_TRACE(title.substr(0, 12));
        const Node sized = autosizeNode(node(title, 16));
        // The label, as the canvas lays it out (the title as shown), holds every line within its width, and the
        // node holds the label with no more room than the one line every title has below its text.
        const Rect label = labelLayout(sized).second;
        const std::vector<TextLine> lines = TextMeasurement::lines(attributedShownTitle(sized), label.width());
        double tallest = 0;
        double widest = 0;
        for (const TextLine& line : lines) {
            EXPECT_LE(line.width, label.width());
            tallest = std::max(tallest, std::ceil(line.height));
            widest = std::max(widest, line.width);
        }
        EXPECT_GE(sized.size.height, label.height());
        // The node's height is exactly one line more than the label's lines need.
        EXPECT_EQ(sized.size.height, tallest * double(lines.size() + 1));
        // At least a third as wide as high, as every title of more than two lines, and no wider than that
        // unless the label's widest line (a paragraph) would be broken.
        const double third = sized.size.height / 3 + 20;
        EXPECT_GE(sized.size.width, third);
        // A 5% tolerance is allowed either way for the width against a third of the height and for
        // the widest line against the label's width.
        EXPECT_TRUE(sized.size.width <= 1.05 * third || widest >= 0.95 * label.width())
            << sized.size.width << " × " << sized.size.height << ", widest line " << widest;
    }
}

TEST(NodeSizingTest, PicturesFarFromSquareGetAnAreaOfTheirShapeUpToTheirOwnHeight)
{
    // Only the picture's pixel size differs between calls. Title, font and shape are the same, so
    // the area follows the picture's shape.
    const auto sizedWith = [](int width, int height) {
        QImage bitmap(width, height, QImage::Format_ARGB32);
        bitmap.fill(Qt::red);
        Node n = node("Topic");
        n.shape = NodeShape::rect;
        n.setImage(Image(bitmap));
        return autosizeNode(n);
    };
    // Wider than the widest node can show at the usual area's height: a lower area; higher: a higher one.
    for (const auto& [width, height] : {std::pair{1200, 200}, std::pair{200, 900}}) {
        SCOPED_TRACE(width);
        const Node sized = sizedWith(width, height);
        const Rect area = labelFrame(sized).first;
        // 1200 by 200 asks for a height-to-width ratio of 1/6 and 200 by 900 for 4.5, each within
        // 2% of that ratio.
        EXPECT_NEAR(area.height() / area.width(), double(height) / width, 0.02 * height / width);
    }
    // A needle is shown no higher than it is.
    const Node needle = sizedWith(10, 1000);
    const Rect area = labelFrame(needle).first;
    // A 10-by-1000 needle gets an area between 1000 and 1001.5 high: its own height plus under a
    // point and a half.
    EXPECT_GE(area.height(), 1000.0);
    EXPECT_LT(area.height(), 1001.5);
}

// A title of a stranger's file may be millions of characters long: the node is sized, and its label laid out, to
// the title as the window shows it, at the cost of a long ordinary title.
TEST(NodeSizingTest, AHugeTitleIsMeasuredAsItIsShown)
{
    std::string huge;
    // The title is built to 40 times the shown limit, so it is surely cut when shown.
    while (huge.size() < 40 * ShownText::limit(ShownText::Kind::title))
        huge += "plan budget review idea team launch ";
    const std::string shown = ShownText(huge, ShownText::Kind::title).text();
    ASSERT_LT(shown.size(), huge.size());

    const Node sized = autosizeNode(node(huge));
    const Node sizedAsShown = autosizeNode(node(shown));
    // The size equals the size of the shown text alone, yet the title itself is kept whole.
    EXPECT_EQ(sized.size.width, sizedAsShown.size.width);
    EXPECT_EQ(sized.size.height, sizedAsShown.size.height);
    EXPECT_EQ(sized.title, huge);
    EXPECT_EQ(autosizeMeasuredText(sized.shownTitle()), shown);

    const Node label = node(huge, 16, {0, 0}, sized.size);
    const Node labelAsShown = node(shown, 16, {0, 0}, sized.size);
    // Laying out the label, measuring the title and building the attributed shown title all use
    // the shown text, not the full title.
    EXPECT_EQ(labelLayout(label).second.size.height, labelLayout(labelAsShown).second.size.height);
    EXPECT_EQ(measureTitle(label).height, measureTitle(labelAsShown).height);
    EXPECT_EQ(attributedShownTitle(label), labelAsShown.attributedTitle());
}
