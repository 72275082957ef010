#pragma once

// What an editor window shows on the X screen, against a fresh paint of the same state. A part that differs
// is on screen because a partial repaint (a strip after a scroll, the areas layers report, a band) left it
// there: a fresh paint would not show it. And what of the map in view its layers have yet to show.

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "OpenedMapWindow.h"
#include "canvas/CanvasSync.h"
#include "canvas/GraphView.h"
#include "canvas/layers/BranchLayer.h"
#include "canvas/layers/NodeLayer.h"
#include "kit/ScrollView.h"
#include "platform/RunLoop.h"
#include "platform/layer/Animator.h"
#include "platform/layer/LayerRenderer.h"
#include "support/QtWait.h"

namespace velquine::test {

// What the X server shows of the widget.
inline QImage screenPixels(QWidget* widget)
{
    const QPoint global = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, global.x(), global.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The widget painted afresh and whole, its children over it.
inline QImage freshPaint(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels whose colours differ by more than the antialiasing tolerance of the canvas's scrolled-paint test
// (4 levels in some channel), marked red on a faded copy of the first image.
inline int differingPixels(const QImage& a, const QImage& b, QImage* marked = nullptr)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    if (marked) {
        *marked = a.copy();
        QPainter fade(marked);
        fade.fillRect(marked->rect(), QColor(255, 255, 255, 190));
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qRed(p[x]) - qRed(q[x])) <= 4 && std::abs(qGreen(p[x]) - qGreen(q[x])) <= 4
                && std::abs(qBlue(p[x]) - qBlue(q[x])) <= 4)
                continue;
            ++count;
            if (marked)
                marked->setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    return count;
}

// Whether the window has come to rest: deferred calls run, no animation of its own (a scroll, a zoom, a pane)
// or of the layers runs, and no one-shot timer of the canvas (the new scale after a zoom) waits.
inline bool windowAtRest(const QWidget* window, const GraphView* canvas, const ScrollView* scroll)
{
    RunLoop::drain();
    if (RunLoop::pendingCount() != 0 || scroll->isAnimatingScroll() || Animator::shared().isRunning())
        return false;
    for (const QAbstractAnimation* animation : window->findChildren<QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            return false;
    for (const QTimer* timer : canvas->findChildren<QTimer*>())
        if (timer->isActive() && timer->isSingleShot())
            return false;
    return true;
}

// Waits until the window is at rest twice in a row, the events between handled, and no paint between drew a
// picture resampled: the paints a resting state asks for are done, and so are those that refine the pictures a
// zoom left out of scale. Each such paint rebuilds what its budget of processor time allows and asks for the
// next; in a sanitizer build on a busy machine the last frame of a zoom over many nodes is followed by many
// paints, each long in coming.
inline bool waitForRest(const QWidget* window, const GraphView* canvas, const ScrollView* scroll)
{
    return QTest::qWaitFor([&] {
        if (!windowAtRest(window, canvas, scroll))
            return false;
        const std::size_t resampled = LayerRenderer::statistics().picturesResampled;
        QApplication::processEvents();
        return windowAtRest(window, canvas, scroll) && LayerRenderer::statistics().picturesResampled == resampled;
    }, waitPatience);
}

// What of the map in view its layers do not show as it is, described; empty when they show all of it: a node
// without a layer, left where its node was, off its node's frame or with its title waiting, or a line into view
// waiting or left as it was. Read as the layers stand, settling and placing nothing: a fresh paint places what
// waits in view, and so would make a screen that never showed it look true.
inline std::string mapWaitingInView(GraphView* canvas, const Rect& visible)
{
    CanvasSync& sync = canvas->sync();
    int waiting = 0;
    std::ostringstream first;
    const auto note = [&](const Node& node, const char* what) {
        if (waiting++ < 3)
            first << "\"" << node.title.str().substr(0, 40) << "\" " << describeRect(frameOfNode(node)) << what << "; ";
    };
    for (const auto& [uid, node] : canvas->graph().nodeBin()) {
        const Rect frame = frameOfNode(node);
        if (!frame.intersects(visible))
            continue;
        const NodeLayer* layer = sync.nodeLayerAsIs(uid);
        if (!layer)
            note(node, " has no layer");
        else if (layer->unsettledSlot)
            note(node, " is shown where it was");
        else if (layer->isLabelDeferred())
            note(node, " waits for its title");
        else if (!layer->frame().insetBy(-1, -1).contains(frame) || !frame.insetBy(-1, -1).contains(layer->frame()))
            note(node, " is shown elsewhere");
    }
    // A line lies between its dock points, which stand on or inside the frames of its two nodes; one left as it was
    // goes where its nodes now are.
    for (const std::shared_ptr<BranchLayer>& line : sync.branchLayersAsIs()) {
        const Node* parent = canvas->graph().findNode(line->parentNodeUID);
        const Node* child = canvas->graph().findNode(line->childNodeUID);
        if (!parent || !child)
            continue;
        if (line->unsettledSlot && frameOfNode(*parent).unionWith(frameOfNode(*child)).intersects(visible))
            note(*child, ": the line to it is shown as it was");
        else if (line->isPathDeferred() && line->dockArea().intersects(visible))
            note(*child, ": the line to it waits");
    }
    return waiting == 0 ? std::string()
                        : std::to_string(waiting) + " parts of the map in view are not shown as they are: " + first.str();
}

// Compares the scroll view on screen with its fresh paint. Pixels of a state at rest still on their way to
// the X server arrive at once; stale ones never. When they differ, the screen, the fresh paint and their
// difference are saved as <name>-screen.png, -fresh.png and -diff.png in the artefacts folder, and the
// problem is described (whether a whole repaint of the canvas then mends the screen says the pixels were left
// by a partial one).
inline bool screenShowsFreshPaint(ScrollView* scroll, GraphView* canvas, const QString& name, std::string& problem)
{
    QDir().mkpath(QStringLiteral(VELQUINE_ARTEFACTS_DIR));
    const QString base = QStringLiteral(VELQUINE_ARTEFACTS_DIR "/") + name;
    if (std::string waiting = mapWaitingInView(canvas, scroll->documentVisibleRect()); !waiting.empty()) {
        screenPixels(scroll).save(base + QStringLiteral("-screen.png"));
        problem = waiting + "(" + base.toStdString() + "-screen.png)";
        return false;
    }
    QImage shown, painted;
    if (QTest::qWaitFor([&] {
            shown = screenPixels(scroll);
            painted = freshPaint(scroll);
            return differingPixels(shown, painted) == 0;
        }, waitPatience))
        return true;
    QImage marked;
    const int count = differingPixels(shown, painted, &marked);
    shown.save(base + QStringLiteral("-screen.png"));
    painted.save(base + QStringLiteral("-fresh.png"));
    marked.save(base + QStringLiteral("-diff.png"));
    canvas->update();
    const bool mended = QTest::qWaitFor([&] { return differingPixels(screenPixels(scroll), freshPaint(scroll)) == 0; }, waitPatience);
    problem = "the screen differs from a fresh paint in " + std::to_string(count) + " pixels ("
        + base.toStdString() + "-*.png), which a whole repaint of the canvas "
        + (mended ? "mends: a partial repaint left them" : "does not mend");
    return false;
}

// Whether two colours agree within a tolerance in every channel.
inline bool nearColour(QRgb a, const QColor& b, int tolerance)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
        && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// What the X server shows of the nodes whose frames lie wholly in the area (document points) and in view, and apart
// from the rectangle left out, read from the screen's pixels and the map alone: inside a node's frame mostly its
// fill colour, with its title drawn over it, and round it the canvas's background. Nothing here comes from the
// canvas's paint, so a paint that leaves part of the view undrawn, in a fresh paint as on the screen, is seen.
// Describes the nodes not shown (the screen saved as <name>-nodes.png in the artefacts folder), empty when every one
// is; *checked counts the nodes looked at.
inline std::string nodesNotOnScreen(ScrollView* scroll, GraphView* canvas, const VQProject& project, const Rect& area,
                                    const Rect& leftOut, const QString& name, int* checked)
{
    const QImage screen = screenPixels(scroll);
    const QRect viewport = scroll->viewport()->geometry();
    const QColor background = project.projectStyle.current.backgroundColor.toQColor();
    constexpr int tolerance = 12;
    std::vector<QRect> frames; // every node's, in the scroll view's pixels
    std::vector<std::pair<const Node*, QRect>> looked;
    for (const auto& [uid, node] : project.graph.nodeBin()) {
        const QRectF inCanvas = canvas->widgetRectFromLayer(frameOfNode(node));
        const QRect frame = QRectF(canvas->mapTo(scroll, inCanvas.topLeft()), inCanvas.size()).toAlignedRect();
        frames.push_back(frame);
        if (area.contains(frameOfNode(node)) && !leftOut.intersects(frameOfNode(node))
            && viewport.adjusted(4, 4, -4, -4).contains(frame))
            looked.emplace_back(&node, frame);
    }
    *checked = int(looked.size());
    std::ostringstream problem;
    int missing = 0;
    for (const auto& [node, frame] : looked) {
        // Inside, clear of the border: the fill, and the title's pixels, which are not.
        const QRect inside = frame.adjusted(5, 5, -5, -5);
        const QColor fill = node->style.fillColor.toQColor();
        int filled = 0, other = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ++(nearColour(screen.pixel(x, y), fill, tolerance) ? filled : other);
        // A ring a few pixels round the frame, where no node stands: the background, but for the lines leaving it.
        int around = 0, ofBackground = 0;
        const QRect ring = frame.adjusted(-4, -4, 4, 4);
        for (int y = ring.top(); y <= ring.bottom(); ++y)
            for (int x = ring.left(); x <= ring.right(); ++x) {
                const QPoint point(x, y);
                if (frame.adjusted(-2, -2, 2, 2).contains(point)
                    || std::any_of(frames.begin(), frames.end(), [&](const QRect& f) { return f.contains(point); }))
                    continue;
                ++around;
                ofBackground += nearColour(screen.pixel(point), background, tolerance);
            }
        const int pixels = std::max(1, filled + other);
        if (filled * 10 >= pixels * 4 && other > 0 && ofBackground * 10 >= around * 6)
            continue;
        if (missing++ < 3)
            problem << "\"" << node->title.str() << "\" at " << describeRect(frameOfNode(*node)) << " shows "
                    << filled * 100 / pixels << " % of its fill, " << other << " pixels over it and "
                    << ofBackground * 100 / std::max(1, around) << " % background round it; ";
    }
    if (missing == 0)
        return {};
    QDir().mkpath(QStringLiteral(VELQUINE_ARTEFACTS_DIR));
    screen.save(QStringLiteral(VELQUINE_ARTEFACTS_DIR "/") + name + QStringLiteral("-nodes.png"));
    return std::to_string(missing) + " of " + std::to_string(looked.size()) + " nodes are not on the screen: "
        + problem.str();
}

} // namespace velquine::test
