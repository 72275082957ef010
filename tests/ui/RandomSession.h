#pragma once

// A seeded random session of commands in a real editor window, and the checks after each command (CanvasOnScreenTest).
//
// A seeded random session of commands, run as the keys, the mouse, the menus and the inspector run them: new
// child, new sibling, new root at an empty spot, typing a title, committing it, selecting, deleting, undo,
// redo, dragging a node onto another, switching the layout, applying a theme, typing a font size, zooming and
// scrolling (and, in sessions that ask for it, resizing the window), on maps of 10 and 300 nodes. After each
// command has come to rest these hold:
//  - the screen shows the map truly: every node, title and line in view stands where the map has it, and the
//    pixels the X server has for the scroll view equal a fresh, whole paint of the same state (frame, scroll
//    bars, canvas and title editor), within the antialiasing tolerance;
//  - the view keeps the map: a single selected node lies wholly in view, a map that was shown whole and still
//    fits stays whole, a view that showed part of the map still does, and the view does not move when the
//    selected node is already in view, as drawn with its ring and handles (a scroll is the user's own move and
//    exempt);
//  - what comes into view comes whole: a selected node the view moved to (or zoomed about, or opened on) stands
//    in view as drawn, with a margin of the view along each axis where the map does not fit, and after a zoom or
//    the opening a map that fits the view along an axis stands in its middle along that axis.
// A failure saves the screen, the fresh paint and their difference to the artefacts folder and names the seed,
// the step and the commands so far. VELQUINE_SESSION_SEED and VELQUINE_SESSION_STEPS run other or longer
// sessions by hand.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWheelEvent>

#include <random>
#include <sstream>

#include "DrawnNode.h"
#include "OpenedMapWindow.h"
#include "ScreenCheck.h"
#include "UiTestSupport.h"
#include "inspector/DocumentStyleInspector.h"
#include "inspector/NodeStyleInspector.h"

namespace velquine::test {

enum class Command {
    select,
    arrowKey,
    deselect,
    newChild,
    newSibling,
    newRootAtEmptySpot,
    typeTitle,
    commitTitle,
    deleteNodes,
    undo,
    redo,
    dragOntoAnother,
    switchLayout,
    changeTheme,
    changeFontSize,
    zoomIn,
    zoomOut,
    zoomDefault,
    scroll,
    resizeWindow,
};

struct Weighted {
    Command command;
    int weight;
};

// Commands while no title is being typed, and while one is.
const std::vector<Weighted> browsingCommands{
    {Command::select, 8},          {Command::arrowKey, 4},     {Command::deselect, 2},
    {Command::newChild, 7},        {Command::newSibling, 5},   {Command::newRootAtEmptySpot, 3},
    {Command::deleteNodes, 4},     {Command::undo, 6},         {Command::redo, 4},
    {Command::dragOntoAnother, 4}, {Command::switchLayout, 3}, {Command::changeTheme, 3},
    {Command::changeFontSize, 3},  {Command::zoomIn, 3},       {Command::zoomOut, 3},
    {Command::zoomDefault, 2},     {Command::scroll, 6},
};
const std::vector<Weighted> typingCommands{
    {Command::typeTitle, 6}, {Command::commitTitle, 5}, {Command::zoomIn, 1}, {Command::zoomOut, 1},
    {Command::scroll, 1},
};

const std::vector<std::string> titleWords{
    "Plan",      "Research the market", "Write a business plan", "Launch", "Party", "Find investors",
    "Hire a small team", "Edge", "Centre", "Tram 28", "A much longer title that wraps onto a second line"};

// Between a node that comes into view and the view's edges stand at least this many pixels.
constexpr double marginPixels = 12;

inline std::uint64_t environmentNumber(const char* name, std::uint64_t fallback)
{
    bool ok = false;
    const qulonglong value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// With resizes, the window is also made larger or smaller now and then, at once or as a drag of its corner
// does it (sessions without keep the commands their seeds always chose).
class RandomSession {
public:
    RandomSession(int nodeCount, std::uint64_t seed, bool resizes = false)
        : map_(nodeCount), seed_(seed), random_(seed), nodeCount_(nodeCount), resizes_(resizes)
    {
        QApplication::setCursorFlashTime(0); // the caret stays drawn: a blink is no stale pixel
        documentPane_ = map_.window->findChild<DocumentStyleInspector*>();
        nodePane_ = map_.window->findChild<NodeStyleInspector*>();
        EXPECT_TRUE(documentPane_ && nodePane_);
        documentPane_->loadViewIfNeeded();
        nodePane_->loadViewIfNeeded();
    }
    ~RandomSession() { QApplication::setCursorFlashTime(1000); }

    // Runs the steps and stops at the first failed check, which it reports.
    void run(int steps)
    {
        if (!checkOpened())
            return;
        for (step_ = 1; step_ <= steps; ++step_)
            if (!runStep(choose(commands())))
                return;
    }

    // A command with what the session would otherwise choose at random: the title of the node clicked (or "Home",
    // pressed instead, as when no node is wholly in view), the arrow key ("Up", "Down", "Left" or "Right"), the
    // font size.
    struct Step {
        Command command;
        std::string choice;
    };
    // Runs the steps given, checked as run() checks its own; true when every check held. The window is saved
    // as <name>.png in the artefacts folder at the end.
    bool replay(const std::vector<Step>& steps, const QString& name)
    {
        if (!checkOpened())
            return false;
        for (const Step& step : steps) {
            ++step_;
            choice_ = step.choice;
            if (!runStep(step.command))
                return false;
        }
        test::saveScreenshot(map_.window.get(), name);
        return true;
    }

private:
    struct State {
        Rect visible;
        Rect map;
        std::optional<Rect> selected;
        // The selected node as drawn, with its ring, handles and the hover button's stub.
        std::optional<Rect> drawn;
        double magnification = 1;
    };

    GraphView* canvas() const { return map_.canvas(); }
    ScrollView* scroll() const { return map_.scrollView(); }
    const VQProject& project() const { return map_.document->project(); }
    // The title editor while a title is typed: the canvas's child that has the keyboard.
    QWidget* titleEditor() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus != canvas() && canvas()->isAncestorOf(focus) ? focus : nullptr;
    }
    bool typing() const { return titleEditor() != nullptr; }

    State state() const
    {
        State now{scroll()->documentVisibleRect(), project().graph.boundingRect(), std::nullopt, std::nullopt,
                  scroll()->magnification()};
        if (project().selectedNodeUIDs.size() == 1)
            if (auto node = project().graph.node(project().selectedNodeUIDs.front())) {
                now.selected = test::frameOfNode(*node);
                // The ring and handles take their room also while they wait to be drawn or hide under the title
                // editor.
                now.drawn = now.selected->insetBy(-selectionReach, -selectionReach);
                if (const Rect drawn = test::drawnNode(map_.canvas(), node->uid); !drawn.isNull())
                    now.drawn = now.drawn->unionWith(drawn);
            }
        return now;
    }

    // The commands the session chooses from.
    std::vector<Weighted> commands() const
    {
        std::vector<Weighted> chosen = typing() ? typingCommands : browsingCommands;
        if (resizes_)
            chosen.push_back({Command::resizeWindow, typing() ? 1 : 5});
        return chosen;
    }
    Command choose(const std::vector<Weighted>& commands)
    {
        int total = 0;
        for (const Weighted& w : commands)
            total += w.weight;
        int pick = between(0, total - 1);
        for (const Weighted& w : commands) {
            if (pick < w.weight)
                return w.command;
            pick -= w.weight;
        }
        return commands.back().command;
    }
    template <typename T>
    const T& any(const std::vector<T>& items)
    {
        return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random_)];
    }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // The window opened and at rest, checked.
    bool checkOpened()
    {
        EXPECT_TRUE(test::waitForRest(map_.window.get(), canvas(), scroll()));
        return check(std::nullopt, state());
    }
    // The command run and the window at rest, checked.
    bool runStep(Command command)
    {
        const State before = state();
        log_ << "\n  " << step_ << ": " << perform(command);
        EXPECT_TRUE(test::waitForRest(map_.window.get(), canvas(), scroll())) << where();
        return check(command, before);
    }

    // ---- Checks ----

    std::string where() const
    {
        std::ostringstream text;
        text << "map of " << nodeCount_ << " nodes, seed " << seed_ << " (VELQUINE_SESSION_SEED=" << seed_
             << "), step " << step_ << ", magnification " << scroll()->magnification() << "; commands:" << log_.str();
        return text.str();
    }

    bool check(std::optional<Command> command, const State& before)
    {
        std::string problem;
        const QString name = QStringLiteral("session-%1-%2-step%3").arg(nodeCount_).arg(seed_).arg(step_);
        if (!test::screenShowsFreshPaint(scroll(), canvas(), name, problem)) {
            ADD_FAILURE() << "after the last command " << problem << "; " << where();
            return false;
        }
        problem = viewProblem(command, before);
        if (problem.empty())
            return true;
        test::saveScreenshot(map_.window.get(), name + QStringLiteral("-view"));
        ADD_FAILURE() << "after the last command " << problem << "; " << where();
        return false;
    }

    // What breaks the view's rule after the command, if anything; no command stands for the opening.
    std::string viewProblem(std::optional<Command> command, const State& before) const
    {
        const State now = state();
        const bool opened = !command;
        const bool scrolled = command == Command::scroll;
        const bool zoomed = command == Command::zoomIn || command == Command::zoomOut || command == Command::zoomDefault;
        // Scroll offsets are whole pixels (and a pixel's worth of points is worked out in floating point).
        const double pixel = 1.0 / scroll()->magnification() + 1e-9;
        const auto inside = [pixel](const Rect& inner, const Rect& outer) {
            return inner.minX() >= outer.minX() - pixel && inner.maxX() <= outer.maxX() + pixel
                && inner.minY() >= outer.minY() - pixel && inner.maxY() <= outer.maxY() + pixel;
        };
        const auto fits = [&now](const Rect& r) {
            return r.width() <= now.visible.width() && r.height() <= now.visible.height();
        };
        std::ostringstream problem;
        if (!scrolled && now.selected) {
            const Rect& node = *now.selected;
            // A node larger than the view shows as much of itself as the view holds.
            if (fits(node) ? !inside(node, now.visible) : !node.intersects(now.visible))
                problem << "the selected node " << test::describeRect(node) << " is not wholly in view "
                        << test::describeRect(now.visible) << ". ";
        }
        // An empty map has nothing to show.
        const bool hasMap = !project().graph.isEmpty();
        // An empty map has nothing out of view.
        const bool wasWhole = opened || before.map.isEmpty() || inside(before.map, before.visible);
        if (!scrolled && hasMap && wasWhole && fits(now.map) && !inside(now.map, now.visible))
            problem << "the map " << test::describeRect(now.map) << " fits but is not shown whole in "
                    << test::describeRect(now.visible) << ". ";
        if (!scrolled && hasMap && (opened || before.visible.intersects(before.map)) && !now.visible.intersects(now.map))
            problem << "the view " << test::describeRect(now.visible) << " lost the map " << test::describeRect(now.map)
                    << ". ";
        // Typing grows the node key by key, and the view follows it while it grows: where the finished title
        // stands says nothing of where its growth took the view.
        const bool typed = command == Command::typeTitle;
        // A resized window shows the view anew: a canvas that comes to be shorter than it stands in its middle, and
        // one that ends where the view ended keeps its end in view. What it kept is checked above.
        const bool resized = command == Command::resizeWindow;
        if (!opened && !scrolled && !zoomed && !typed && !resized) {
            // The view moves to show a map it showed whole, or a map that went elsewhere. Scroll bars that came
            // or went with the canvas's size resized the view: it moves when what it held falls out of it where
            // it stood.
            const Rect unmoved(before.visible.origin, now.visible.size);
            const bool mustShowMore = (wasWhole && fits(now.map) && !inside(now.map, unmoved))
                || (hasMap && !unmoved.intersects(now.map));
            const bool selectionInView = !now.drawn || inside(*now.drawn, unmoved);
            // A pixel is rounding: a node standing less than a pixel out of view is scrolled into it.
            const bool moved = std::abs(now.visible.minX() - before.visible.minX()) > pixel * 1.01
                || std::abs(now.visible.minY() - before.visible.minY()) > pixel * 1.01;
            if (selectionInView && !mustShowMore && moved)
                problem << "the view moved from " << test::describeRect(before.visible) << " to "
                        << test::describeRect(now.visible) << " though the selection was in view (map "
                        << test::describeRect(before.map) << " before, " << test::describeRect(now.map) << " after). ";
        }
        problem << comesWholeProblem(command, before, now);
        return problem.str();
    }

    // What breaks the rule that what comes into view comes whole, if anything.
    std::string comesWholeProblem(std::optional<Command> command, const State& before, const State& now) const
    {
        const bool opened = !command;
        const bool zoomed = now.magnification != before.magnification;
        const double pixel = 1.0 / now.magnification + 1e-9;
        const bool moved = std::abs(now.visible.minX() - before.visible.minX()) > pixel * 1.01
            || std::abs(now.visible.minY() - before.visible.minY()) > pixel * 1.01;
        // Typing grows the node key by key and the view follows it: the finished title may stand where an earlier
        // key took the view, in view without the margin a move would have given it.
        if (command == Command::scroll || command == Command::typeTitle || command == Command::resizeWindow
            || project().graph.isEmpty()
            || !(opened || zoomed || moved))
            return {};
        std::ostringstream problem;
        // Along x, or along y on the exchanged rectangles.
        const auto across = [&](const char* axis, auto minOf, auto maxOf) {
            const auto length = [&](const Rect& r) { return maxOf(r) - minOf(r); };
            const auto middle = [&](const Rect& r) { return (minOf(r) + maxOf(r)) / 2; };
            const double mapLength = length(now.map), viewLength = length(now.visible);
            const bool mapFits = mapLength <= viewLength;
            if (mapFits && (opened || zoomed)) {
                const double off = middle(now.map) - middle(now.visible);
                if (std::abs(off) > pixel)
                    problem << "the map " << test::describeRect(now.map) << " fits " << axis << " but stands "
                            << off * now.magnification << " px off the middle of the view "
                            << test::describeRect(now.visible) << ". ";
            }
            if (!now.drawn)
                return;
            const Rect& drawn = *now.drawn;
            // The margin where the map does not fit; where it fits, the room the map leaves beside what its nodes
            // draw; none for a node that the view cannot hold with it.
            double margin = marginPixels / now.magnification;
            if (mapFits)
                margin = std::min(margin, (viewLength - mapLength - (length(drawn) - length(*now.selected))) / 2);
            margin = std::min(margin, (viewLength - length(drawn)) / 2);
            if (margin < 0)
                return;
            if (minOf(drawn) - margin < minOf(now.visible) - pixel || maxOf(drawn) + margin > maxOf(now.visible) + pixel)
                problem << "the selected node as drawn " << test::describeRect(drawn) << " comes into view "
                        << test::describeRect(now.visible) << " without a margin of " << margin * now.magnification
                        << " px " << axis << ". ";
        };
        across("across", [](const Rect& r) { return r.minX(); }, [](const Rect& r) { return r.maxX(); });
        across("down", [](const Rect& r) { return r.minY(); }, [](const Rect& r) { return r.maxY(); });
        return problem.str();
    }

    // ---- Commands ----

    QPoint widgetPoint(Point p) const { return canvas()->widgetRectFromLayer(Rect(p.x, p.y, 0, 0)).topLeft().toPoint(); }
    std::vector<Node> nodesInView() const
    {
        const Rect visible = scroll()->documentVisibleRect();
        std::vector<Node> nodes;
        for (const auto& [uid, node] : project().graph.nodeBin())
            if (visible.contains(test::frameOfNode(node)))
                nodes.push_back(node);
        std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.uid < b.uid; });
        return nodes;
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        canvas()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(canvas(), Qt::Key(key), modifiers);
    }
    std::string selectSomeNode()
    {
        const std::vector<Node> shown = nodesInView();
        if (shown.empty() || choice_ == "Home") {
            key(Qt::Key_Home);
            return "Home";
        }
        const auto chosen = choice_.empty() ? shown.end()
                                            : std::find_if(shown.begin(), shown.end(),
                                                           [this](const Node& n) { return n.title == choice_; });
        EXPECT_TRUE(choice_.empty() || chosen != shown.end()) << "no node \"" << choice_ << "\" in view; " << where();
        const Node& node = chosen != shown.end() ? *chosen : any(shown);
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, widgetPoint(node.center));
        return "click \"" + node.title.str() + "\"";
    }

    std::string perform(Command command)
    {
        const std::size_t selected = project().selectedNodeUIDs.size();
        switch (command) {
        case Command::select:
            return selectSomeNode();
        case Command::arrowKey: {
            const std::vector<std::string> names{"Up", "Down", "Left", "Right"};
            const std::vector<int> keys{Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
            const auto named = std::find(names.begin(), names.end(), choice_);
            key(named != names.end() ? keys[std::size_t(named - names.begin())] : any(keys));
            return "arrow key";
        }
        case Command::deselect:
            key(Qt::Key_Escape);
            return "Escape";
        case Command::newChild:
            if (selected != 1)
                return selectSomeNode();
            key(Qt::Key_Tab);
            return "Tab (new child)";
        case Command::newSibling:
            key(Qt::Key_Return);
            return "Return (new sibling)";
        case Command::newRootAtEmptySpot:
            return newRootAtEmptySpot();
        case Command::typeTitle: {
            const std::string& title = any(titleWords);
            QTest::keyClicks(titleEditor(), QString::fromStdString(title));
            return "type \"" + title + "\"";
        }
        case Command::commitTitle:
            QTest::keyClick(titleEditor(), Qt::Key_Return);
            return "Return (commit the title)";
        case Command::deleteNodes:
            if (selected == 0)
                return selectSomeNode();
            key(Qt::Key_Delete);
            return "Delete";
        case Command::undo:
            key(Qt::Key_Z, Qt::ControlModifier);
            return "Ctrl+Z";
        case Command::redo:
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            return "Ctrl+Shift+Z";
        case Command::dragOntoAnother:
            return dragOntoAnother();
        case Command::switchLayout:
            return switchLayout();
        case Command::changeTheme: {
            const std::vector<ProjectStyle> styles = ProjectStyle::builtInStyles();
            const ProjectStyle& style = any(styles);
            documentPane_->applyTheme(style);
            return "apply the theme \"" + style.name + "\"";
        }
        case Command::changeFontSize: {
            if (selected == 0 || !nodePane_->isVisible())
                return selectSomeNode();
            const std::vector<int> sizes{10, 14, 24, 40};
            const int size = choice_.empty() ? any(sizes) : std::stoi(choice_);
            nodePane_->fontSizeTextField->setFocus();
            nodePane_->fontSizeTextField->selectAll();
            QTest::keyClicks(nodePane_->fontSizeTextField, QString::number(size));
            QTest::keyClick(nodePane_->fontSizeTextField, Qt::Key_Return);
            return "type the font size " + std::to_string(size);
        }
        case Command::zoomIn:
            map_.triggerMenuItem(QStringLiteral("Zoom &In"));
            return "Zoom In";
        case Command::zoomOut:
            map_.triggerMenuItem(QStringLiteral("Zoom &Out"));
            return "Zoom Out";
        case Command::zoomDefault:
            map_.triggerMenuItem(QStringLiteral("&Actual Size"));
            return "Actual Size";
        case Command::scroll: {
            const bool sideways = between(0, 2) == 0;
            const int amount = between(-400, 400);
            const QPoint pixels = sideways ? QPoint(amount, 0) : QPoint(0, amount);
            QWidget* viewport = scroll()->viewport();
            const QPoint at = canvas()->mapFrom(viewport, viewport->rect().center());
            QWheelEvent event(at, canvas()->mapToGlobal(at), pixels, pixels, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(canvas(), &event);
            return std::string("scroll ") + (sideways ? "sideways " : "") + std::to_string(amount);
        }
        case Command::resizeWindow:
            return resizeWindow();
        }
        return "?";
    }

    // The window made larger or smaller ("WIDTHxHEIGHT/STEPS" when replayed): at once, or in steps with the events of
    // each handled, as a drag of its corner does it.
    std::string resizeWindow()
    {
        QSize to(between(700, 1800), between(500, 1150));
        int steps = between(0, 2) == 0 ? between(2, 12) : 1;
        if (int w = 0, h = 0, n = 0; std::sscanf(choice_.c_str(), "%dx%d/%d", &w, &h, &n) == 3) {
            to = QSize(w, h);
            steps = n;
        }
        const QSize from = map_.window->size();
        for (int i = 1; i <= steps; ++i) {
            map_.window->resize(from + (to - from) * i / steps);
            QApplication::processEvents();
        }
        return "resize the window from " + std::to_string(from.width()) + "x" + std::to_string(from.height()) + " to "
            + std::to_string(to.width()) + "x" + std::to_string(to.height()) + " in " + std::to_string(steps)
            + " steps";
    }

    // A click at an empty spot near the right edge of the view, then Return: a new root there.
    std::string newRootAtEmptySpot()
    {
        const Rect visible = scroll()->documentVisibleRect();
        for (int attempt = 0; attempt < 20; ++attempt) {
            const Point spot{visible.maxX() - between(20, 120) / scroll()->magnification(),
                             visible.minY() + visible.height() * between(10, 90) / 100};
            const bool clear = std::none_of(project().graph.nodeBin().begin(), project().graph.nodeBin().end(),
                                            [&spot](const auto& entry) {
                                                return test::frameOfNode(entry.second).insetBy(-40, -40).contains(spot);
                                            });
            if (!clear)
                continue;
            QTest::mouseClick(canvas(), Qt::LeftButton, {}, widgetPoint(spot));
            RunLoop::drain();
            key(Qt::Key_Return);
            return "click an empty spot near the right edge, Return (new root)";
        }
        return "no empty spot";
    }

    std::string dragOntoAnother()
    {
        const std::vector<Node> shown = nodesInView();
        std::vector<std::pair<Node, Node>> pairs;
        for (const Node& dragged : shown) {
            if (!dragged.parentUID)
                continue;
            const std::vector<Node> subtree = project().graph.subtree(dragged);
            for (const Node& target : shown)
                if (target.uid != *dragged.parentUID
                    && std::none_of(subtree.begin(), subtree.end(), [&](const Node& n) { return n.uid == target.uid; }))
                    pairs.emplace_back(dragged, target);
        }
        if (pairs.empty())
            return "nothing to drag";
        const auto& [dragged, target] = any(pairs);
        const QPoint from = widgetPoint(dragged.center), to = widgetPoint(target.center);
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(canvas(), from + (to - from) * i / 6);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
        return "drag \"" + dragged.title.str() + "\" onto \"" + target.title.str() + "\"";
    }

    // The node pane switches the selected nodes' trees, the document pane the base layout.
    std::string switchLayout()
    {
        const bool nodes = !project().selectedNodeUIDs.empty() && nodePane_->isVisible();
        QComboBox* box = nodes ? nodePane_->layoutTypeSelector : documentPane_->layoutTypeSelector;
        const int next = box->findText(box->currentText() == QStringLiteral("Vertical") ? QStringLiteral("Horizontal")
                                                                                         : QStringLiteral("Vertical"));
        if (next < 0)
            return "no layout to switch to";
        box->setCurrentIndex(next);
        emit box->activated(next);
        return std::string(nodes ? "Node Style" : "Document Style") + " ▸ Layout " + box->itemText(next).toStdString();
    }

    test::OpenedMapWindow map_;
    std::uint64_t seed_;
    std::mt19937_64 random_;
    int nodeCount_;
    bool resizes_ = false;
    int step_ = 0;
    std::ostringstream log_;
    // What a replayed step chooses.
    std::string choice_;
    DocumentStyleInspector* documentPane_ = nullptr;
    NodeStyleInspector* nodePane_ = nullptr;
};

inline void runSession(int nodeCount, std::uint64_t defaultSeed, int defaultSteps, bool resizes = false)
{
    const std::uint64_t seed = environmentNumber("VELQUINE_SESSION_SEED", defaultSeed);
    const int steps = int(environmentNumber("VELQUINE_SESSION_STEPS", std::uint64_t(defaultSteps)));
    QElapsedTimer clock;
    clock.start();
    RandomSession(nodeCount, seed, resizes).run(steps);
    std::printf("random session on %d nodes, seed %llu, %d steps: %.1f s\n", nodeCount,
                static_cast<unsigned long long>(seed), steps, double(clock.elapsed()) / 1000);
}

} // namespace velquine::test
