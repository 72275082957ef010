// The real program under a window manager: a click into another map while a big map opens takes the keys typed
// after it there, whole.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "OpeningMaps.h"
#include "RunningApp.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

// Where the small map's root and the big map's root stand on the test's display, in their windows' coordinates:
// the small map shows its selected child in the middle of the canvas, the root to its left.
constexpr QPoint frontRoot(326, 404);
constexpr QPoint bigRoot(285, 91);

} // namespace

// Under a window manager, with a map in front, Ctrl+O of a big map; 0.4, 1.5 and 2.5 s into its open, a click on
// the first map's root (the big map's window is remembered beside it), then Tab, a title typed a letter at a
// time, and Return: the title is saved whole as a new child in the map clicked, whether the open was still
// running or had ended by then; the opened map keeps its file, and no other title changes.
TEST(EndToEnd, UnderAWindowManagerAClickIntoAnotherMapDuringAnOpenTakesTheTitleTypedAfterIt)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString front = home.filePath(QStringLiteral("Front.radovudo"));
    const QString big = home.filePath(QStringLiteral("Big.radovudo"));
    writeBigMap(big, 200000);
    const QByteArray bigBytes = bytesOf(big);
    rememberWindowFrame(home.path(), big, QRect(800, 40, 1100, 800));
    for (const int delay : {400, 1500, 2500}) {
        SCOPED_TRACE(delay);
        // Each time the first map as it was, its root where the click lands.
        writeSmallMap(front);
        const auto frontTitles = titlesWithParentsOf(front);
        RunningApp app(home.path());
        app.start({front});
        const QString frontWindow = app.waitForWindow(QStringLiteral("Front.radovudo"));
        ASSERT_FALSE(frontWindow.isEmpty()) << app.output().toStdString();
        const std::string title = "Zk typed " + std::to_string(delay) + " ms into the open";
        ASSERT_NO_FATAL_FAILURE(app.openWithThePanel(frontWindow, big));
        QThread::msleep(delay);
        RunningApp::click(frontWindow, frontRoot.x(), frontRoot.y());
        typeTitleAfterTab(title);
        // A big map's window takes long to make on a busy machine.
        const QString opened = app.waitForWindow(QStringLiteral("Big.radovudo"), 90000);
        RunningApp::screenshot(("end-to-end-click-" + std::to_string(delay) + "-ms-into-an-open.png").c_str());
        ASSERT_FALSE(opened.isEmpty()) << app.output().toStdString();
        EXPECT_TRUE(within(waitPatience, [&] { return titledIn(nodesOfFile(front), title); })) << "not saved whole in the map clicked";
        auto changed = titlesWithParentsOf(front);
        std::erase_if(changed, [&](const auto& node) { return node.first == title; });
        EXPECT_EQ(changed, frontTitles) << "another title of the first map changed";
        RunningApp::keys(opened, {QStringLiteral("ctrl+w")});
        ASSERT_TRUE(app.waitForWindowGone(QStringLiteral("Big.radovudo"))) << app.output().toStdString();
        EXPECT_TRUE(bytesOf(big) == bigBytes) << "the opened map changed";
        RunningApp::keys(frontWindow, {QStringLiteral("ctrl+q")});
        EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
    }
}

// A map whose window shows within the wait: a click on its root as soon as it shows, then the title typed the
// same way: saved whole in that map, none of it lost, nothing in the first map.
TEST(EndToEnd, UnderAWindowManagerAClickOnAMapJustOpenedTakesTheWholeTitle)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString front = home.filePath(QStringLiteral("Front.radovudo"));
    writeSmallMap(front);
    const QString big = home.filePath(QStringLiteral("Big.radovudo"));
    writeBigMap(big, 50000);
    const QByteArray frontBytes = bytesOf(front);
    RunningApp app(home.path());
    app.start({front});
    const QString frontWindow = app.waitForWindow(QStringLiteral("Front.radovudo"));
    ASSERT_FALSE(frontWindow.isEmpty()) << app.output().toStdString();
    const std::string title = "Zk typed on a map just opened";
    ASSERT_NO_FATAL_FAILURE(app.openWithThePanel(frontWindow, big));
    // Beside busy loops the open and the save of a 50,000-node map take longer than the usual bounds.
    const QString shown = app.waitForWindow(QStringLiteral("Big.radovudo"), 90000);
    ASSERT_FALSE(shown.isEmpty()) << app.output().toStdString();
    RunningApp::click(shown, bigRoot.x(), bigRoot.y());
    typeTitleAfterTab(title);
    RunningApp::screenshot("end-to-end-click-on-a-map-just-opened.png");
    EXPECT_TRUE(within(90000, [&] { return titledIn(nodesOfFile(big), title); })) << "not saved whole in the map clicked";
    EXPECT_EQ(bytesOf(front), frontBytes) << "the first map changed";
    RunningApp::keys(frontWindow, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
}
