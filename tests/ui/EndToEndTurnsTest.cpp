// The real program under a window manager with two to four maps' windows: a big map opened from one of them, and
// at a random moment the user turns to a window (a click into the one the open started from, another or the new
// one, or Alt+Tab) and types a title after Tab, a letter at a time. Every letter reaches one map only, in order:
// the map turned to; no other map changes.
//
// VELQUINE_TURN_SEED runs one other seed, VELQUINE_TURN_SEEDS=first:count a run of them.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "OpeningMaps.h"
#include "RunningApp.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

// The big map's nodes: its open takes a few seconds on a calm machine, as the window it makes comes up while the
// user types elsewhere.
constexpr int bigMapNodes = 60000;
// A node large enough to fill any window's canvas, so that a click near the middle of the canvas lands on it.
constexpr Size largeNode{3000, 3000};

// Each small map's window: two side by side, more in a grid, none over another (the window made active is raised);
// the big map's window over the right of them, where it comes up while the user types in a window it covers in part.
QRect smallFrame(int index, int windows)
{
    return windows == 2 ? QRect(index * 805, 0, 790, 900) : QRect(index % 2 * 960, index / 2 * 600, 950, 590);
}
const QRect bigFrame(1100, 100, 800, 1000);
// Where a click lands on the map of a window of that size: left in its canvas, below the progress window an open
// shows over the middle of the window it started from.
QPoint clickPoint(QSize size)
{
    return {60, size.height() - 200};
}

struct Plan {
    int windows = 2;
    int opener = 0;
    bool altTab = false;
    int target = 0; // the window clicked: a small map's index, or `windows` for the new one
    int delay = 0;  // from Return in the open panel to the turn, in milliseconds
    int letterDelay = 100;

    std::string describe() const
    {
        char text[200];
        std::snprintf(text, sizeof text, "%d windows, open from %d, %s %d ms after Return, a letter every %d ms",
                      windows, opener, altTab ? "Alt+Tab" : ("click into " + std::to_string(target)).c_str(), delay,
                      letterDelay);
        return text;
    }
};

Plan planOf(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Plan plan;
    plan.windows = between(2, 4);
    plan.opener = between(0, plan.windows - 1);
    plan.altTab = between(0, 3) == 0;
    // The window opened from, another one, or the new one, alike.
    switch (between(0, 2)) {
    case 0: plan.target = plan.opener; break;
    case 1: plan.target = (plan.opener + between(1, plan.windows - 1)) % plan.windows; break;
    default: plan.target = plan.windows; break;
    }
    plan.delay = between(0, 3000);
    plan.letterDelay = between(50, 150);
    return plan;
}

// The big map, written once for every run of the test program; each run opens a copy.
const QString& bigMap()
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("Big.radovudo"));
    if (!QFile::exists(path))
        writeBigMap(path, bigMapNodes, largeNode);
    return path;
}

// The id of the map's visible window, titled with the map's name and "*" or not.
QString visibleWindow(RunningApp& app, const QString& name, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"),
                                       u'^' + QRegularExpression::escape(name) + QStringLiteral("\\*?$")});
        if (!found.isEmpty())
            return found.section(u'\n', 0, 0);
        QThread::msleep(50); // a poll of another process's windows
    } while (clock.elapsed() < milliseconds && app.running());
    return {};
}

void runTurn(const Plan& plan, const std::string& name)
{
    SCOPED_TRACE(name + ": " + plan.describe());
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString big = home.filePath(QStringLiteral("Big.radovudo"));
    ASSERT_TRUE(QFile::copy(bigMap(), big)) << "the big map was not written";
    const QByteArray bigBytes = bytesOf(big);
    QStringList paths;
    std::vector<std::vector<std::pair<std::string, std::string>>> before;
    for (int i = 0; i < plan.windows; ++i) {
        paths << home.filePath(QStringLiteral("Map%1.radovudo").arg(i));
        writeOneRootMap(paths.back(), "Root " + std::to_string(i), largeNode);
        rememberWindowFrame(home.path(), paths.back(), smallFrame(i, plan.windows));
        before.push_back(titlesWithParentsOf(paths.back()));
    }
    rememberWindowFrame(home.path(), big, bigFrame);
    RunningApp app(home.path());
    app.start(paths);
    QStringList windows;
    for (int i = 0; i < plan.windows; ++i) {
        windows << app.waitForWindow(QStringLiteral("Map%1.radovudo").arg(i));
        ASSERT_FALSE(windows.back().isEmpty()) << app.output().toStdString();
    }
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows[plan.opener]});
    ASSERT_NO_FATAL_FAILURE(app.openWithThePanel(windows[plan.opener], big));
    QElapsedTimer sinceReturn;
    sinceReturn.start();

    // The turn, at its moment: the new window can be clicked only once it shows.
    std::string title = "Zq turn " + name + " typed whole"; // letters, digits and blanks: xdotool's key names
    std::replace(title.begin(), title.end(), '-', ' ');
    QString opened;
    int expected = -1; // the map turned to: a small map's index, `windows` for the big one, -1 for any one map
    bool covered = false;
    QThread::msleep(ulong(plan.delay));
    if (plan.altTab) {
        const QString activeBefore = WindowManager::activeWindow();
        RunningApp::typeKeys({QStringLiteral("alt+Tab")});
        QElapsedTimer clock;
        clock.start();
        while (WindowManager::activeWindow() == activeBefore && clock.elapsed() < 3000)
            QThread::msleep(20); // a poll of the window manager's choice
        const QString turnedTo = WindowManager::activeWindow();
        expected = int(windows.indexOf(turnedTo));
        if (expected < 0 && turnedTo == visibleWindow(app, QStringLiteral("Big.radovudo"), 0))
            expected = plan.windows;
    } else if (plan.target == plan.windows) {
        opened = visibleWindow(app, QStringLiteral("Big.radovudo"), 120000);
        ASSERT_FALSE(opened.isEmpty()) << app.output().toStdString();
        const QPoint point = clickPoint(RunningApp::size(opened));
        RunningApp::click(opened, point.x(), point.y());
        expected = plan.windows;
    } else {
        const QRect frame = RunningApp::frame(windows[plan.target]);
        const QPoint point = clickPoint(frame.size());
        RunningApp::click(windows[plan.target], point.x(), point.y());
        expected = plan.target;
        // The big map's window come up over the point by the click may have taken it, as the user would see: such
        // a run says nothing.
        const QString shown = visibleWindow(app, QStringLiteral("Big.radovudo"), 0);
        covered = !shown.isEmpty() && RunningApp::frame(shown).contains(frame.topLeft() + point);
    }
    std::printf("%s: %s; turned %.1f s after Return\n", name.c_str(), plan.describe().c_str(),
                double(sinceReturn.elapsed()) / 1000);
    typeTitleAfterTab(title, plan.letterDelay);

    // Every map saved as the program quits.
    if (opened.isEmpty())
        opened = visibleWindow(app, QStringLiteral("Big.radovudo"), 120000);
    RunningApp::screenshot(("end-to-end-turn-" + name + ".png").c_str());
    ASSERT_FALSE(opened.isEmpty()) << app.output().toStdString();
    RunningApp::keys(opened, {QStringLiteral("ctrl+q")});
    ASSERT_TRUE(app.waitForExit(120000)) << app.output().toStdString();

    if (covered) {
        std::printf("%s: the big map's window covered the point clicked\n", name.c_str());
        return;
    }
    std::vector<int> holding;
    for (int i = 0; i < plan.windows; ++i) {
        auto after = titlesWithParentsOf(paths[i]);
        if (std::erase(after, std::pair<std::string, std::string>(title, "Root " + std::to_string(i))) == 1)
            holding.push_back(i);
        EXPECT_EQ(after, before[std::size_t(i)]) << "map " << i << " changed otherwise";
    }
    if (bytesOf(big) != bigBytes) {
        auto nodes = nodesOfFile(big);
        const auto typed = std::erase_if(nodes, [&](const Node& node) { return node.title == title; });
        if (typed == 1)
            holding.push_back(plan.windows);
        EXPECT_EQ(nodes.size(), std::size_t(bigMapNodes)) << "the big map changed otherwise";
        EXPECT_TRUE(titledIn(nodes, "Big root")) << "the big map's root was typed over";
    }
    ASSERT_EQ(holding.size(), 1u) << "the title whole in " << holding.size() << " maps";
    if (expected >= 0) {
        EXPECT_EQ(holding.front(), expected) << "the title went to another map than the one turned to";
    }
}

// The seeds the environment asks for, if any.
std::vector<std::uint64_t> seedsAskedFor()
{
    if (const char* one = std::getenv("VELQUINE_TURN_SEED"))
        return {std::strtoull(one, nullptr, 10)};
    std::vector<std::uint64_t> all;
    if (const char* run = std::getenv("VELQUINE_TURN_SEEDS")) {
        const std::string text = run;
        const std::uint64_t first = std::strtoull(text.c_str(), nullptr, 10);
        const std::uint64_t count = std::strtoull(text.substr(text.find(':') + 1).c_str(), nullptr, 10);
        for (std::uint64_t i = 0; i < count; ++i)
            all.push_back(first + i);
    }
    return all;
}

void runSeed(std::uint64_t seed)
{
    runTurn(planOf(seed), "seed-" + std::to_string(seed));
}

constexpr std::uint64_t keptSeeds[] = {13};

} // namespace

// Random turns, on the seeds kept (each once made the keys go astray), or those the environment asks for.
class KeptSeedsOfTurns : public ::testing::TestWithParam<std::uint64_t> {};
TEST_P(KeptSeedsOfTurns, KeysTypedAfterATurnDuringAnOpenGoWholeToTheWindowTurnedTo)
{
    const std::vector<std::uint64_t> asked = seedsAskedFor();
    if (asked.empty())
        return runSeed(GetParam());
    if (GetParam() != keptSeeds[0])
        GTEST_SKIP() << "the seeds asked for run once";
    for (const std::uint64_t seed : asked)
        runSeed(seed);
}
INSTANTIATE_TEST_SUITE_P(EndToEnd, KeptSeedsOfTurns, ::testing::ValuesIn(keptSeeds));

// Two maps side by side; in the left one, Ctrl+O of a big map; 1.0, 1.5 and 2.0 s later a click on the right one's
// root, then Tab and a title: the title is the right map's, whole, whether the big map's window came up before,
// while or after it was typed.
TEST(EndToEndTurns, AClickIntoAMapBesideTakesTheTitleTypedWhileABigMapOpens)
{
    for (const int delay : {1000, 1500, 2000}) {
        Plan plan;
        plan.windows = 2;
        plan.opener = 0;
        plan.target = 1;
        plan.delay = delay;
        runTurn(plan, "beside-" + std::to_string(delay));
    }
}
