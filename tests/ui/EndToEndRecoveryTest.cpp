// The real program killed, ended by a signal or short of disk room while the user works: the next start shows
// the work again. Driven as in EndToEndTest, with every wait bounded.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "document/DocumentFactory.h"
#include "document/VQDocument.h"
#include "document/VQDocumentFiles.h"
#include "RunningApp.h"
#include "support/Required.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

// What the window of the map recovered from the one copy kept under the home folder tells in its bar, as logged.
QString recoveredReport(const QString& home, const QString& name)
{
    QDirIterator copies(home + QStringLiteral("/xdg_data_home/io.kelvarn.velquine/Recovery"),
                        {QStringLiteral("*.radovudo")}, QDir::Files, QDirIterator::Subdirectories);
    const QDateTime written = copies.hasNext() ? QFileInfo(copies.next()).lastModified() : QDateTime();
    return QStringLiteral("shown in the window of %1: \u201c%1\u201d was recovered with its unsaved changes.\n"
                          "Velquine ended before they were saved. They are as they were kept on %2.")
        .arg(name, QLocale().toString(written.toLocalTime(), QLocale::ShortFormat));
}

// A new map's root "Trip" typed and entered, then its child's title "Tickets" typed, the editor left open.
void typeTripAndTickets(const QString& window)
{
    typeRootNode(window, QStringLiteral("Trip"));
    RunningApp::keys(window, {QStringLiteral("Tab")});
    RunningApp::settle();
    RunningApp::type(window, QStringLiteral("Tickets"));
}

} // namespace

// Killed 8 s after typing into a new map, the next start shows the map again; edited every 3 s for 30 s and
// killed, no more than the last 10 s of work are lost; ended with SIGTERM 1 s after an edit, the file holds the
// edit and a new map is kept. The delays are the program's own (5 s after the last change, 10 s after the first).
TEST(EndToEnd, WorkSurvivesKillsAndTerminationSignals)
{
    QTemporaryDir home;
    RunningApp app(home.path());
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    typeTripAndTickets(untitled);
    RunningApp::keys(untitled, {QStringLiteral("Return")});
    QThread::sleep(8); // the scenario: killed 8 s after the last key
    EXPECT_FALSE(app.endWith(SIGKILL));
    const std::vector<std::string> kept = recoveredTitles(home.path());
    EXPECT_TRUE(contains(kept, "Trip") && contains(kept, "Tickets")) << kept.size();

    // The window tells that the map was recovered, and from when.
    const QString told = recoveredReport(home.path(), QStringLiteral("Untitled"));
    app.start({});
    const QString recovered = app.waitForWindow(QStringLiteral("Untitled*"));
    ASSERT_FALSE(recovered.isEmpty()) << app.output().toStdString();
    EXPECT_TRUE(app.waitForOutput(told)) << told.toStdString() << " in:\n" << app.output().toStdString();
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-recovered.png");

    // Steady work: a node every 3 s for 30 s, then killed.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> entered;
    for (int step = 0; step <= 10; ++step) {
        QThread::msleep(std::max<qint64>(0, step * 3000 - clock.elapsed())); // the pace of the work, not a wait
        typeRootNode(recovered, QStringLiteral("Step %1").arg(step));
        entered.push_back(clock.elapsed());
    }
    const qint64 killed = clock.elapsed();
    EXPECT_FALSE(app.endWith(SIGKILL));
    const std::vector<std::string> steady = recoveredTitles(home.path());
    for (int step = 0; step <= 10; ++step) {
        if (killed - entered[std::size_t(step)] > 11000) { // 10 s, and 1 s for a loaded machine
            EXPECT_TRUE(contains(steady, "Step " + std::to_string(step))) << step << " of " << steady.size();
        }
    }

    // Saved, the map's copy goes; SIGTERM 1 s after an edit ends the program as Quit does.
    app.start({});
    const QString again = app.waitForWindow(QStringLiteral("Untitled*"));
    ASSERT_FALSE(again.isEmpty()) << app.output().toStdString();
    const QString map = home.filePath(QStringLiteral("Trip.radovudo"));
    const QString saved = app.saveWithCtrlS(again, home.filePath(QStringLiteral("Trip")), nullptr);
    ASSERT_FALSE(saved.isEmpty()) << app.output().toStdString();
    EXPECT_TRUE(recoveredTitles(home.path()).empty());
    typeRootNode(saved, QStringLiteral("Last"));
    RunningApp::keys(saved, {QStringLiteral("ctrl+n")});
    const QString fresh = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(fresh.isEmpty()) << app.output().toStdString();
    typeRootNode(fresh, QStringLiteral("Loose"));
    QThread::sleep(1); // the scenario: 1 s after the edit
    EXPECT_TRUE(app.endWith(SIGTERM)) << app.output().toStdString();
    const auto document = DocumentFactory::makeDocumentForURL(map.toStdString(), std::string(VQDocument::documentType));
    for (const char* title : {"Trip", "Tickets", "Step 0", "Last"})
        EXPECT_TRUE(titled(*document, title)) << title;
    EXPECT_EQ(recoveredTitles(home.path()), std::vector<std::string>{"Loose"});
}

namespace {

// How the work is left under way after a committed edit.
enum class UnderWay { titleEditor, newChildEditor, inspectorNote };

// In a saved map: a child named "Zcommitted" (Tab and the title in one batch, Return), then work left under
// way: the root's title typed as "Typed" without Return, a new child's title "Child typed", or "Noted" in the
// inspector's note box. Once the program has kept it, it is killed: the file holds the committed edit, the
// recovery copy the work under way too, and the next start shows it.
void killedWhileTyping(RunningApp& app, const QString& home, UnderWay underWay, const char* screenshot)
{
    const QString map = home + QStringLiteral("/Map.radovudo");
    writeSmallMap(map);
    app.start({map});
    const QString window = app.waitForWindow(QStringLiteral("Map.radovudo"));
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    // The new child marks the map edited once it is there; its title editor opens on the turn after, and the
    // title typed at once, before that turn, goes into it.
    RunningApp::keysAtOnce(window, QStringList{QStringLiteral("Tab"), QStringLiteral("shift+z")}
                                       + QStringLiteral("committed").split(QString(), Qt::SkipEmptyParts));
    ASSERT_FALSE(app.waitForWindow(QStringLiteral("Map.radovudo*")).isEmpty()) << app.output().toStdString();
    RunningApp::keys(window, {QStringLiteral("Return")});
    RunningApp::settle();
    std::function<bool(const Node&)> typed;
    switch (underWay) {
    case UnderWay::titleEditor:
        // Up to the child's parent and the root, whose title a printable key starts to edit.
        RunningApp::keys(window, {QStringLiteral("Left"), QStringLiteral("Left")});
        RunningApp::settle();
        RunningApp::type(window, QStringLiteral("Typed"));
        typed = [](const Node& node) { return node.title == "Typed"; };
        break;
    case UnderWay::newChildEditor:
        RunningApp::keys(window, {QStringLiteral("Tab")});
        RunningApp::settle();
        RunningApp::type(window, QStringLiteral("Child typed"));
        typed = [](const Node& node) { return node.title == "Child typed"; };
        break;
    case UnderWay::inspectorNote: {
        // The inspector's content tab, at the right edge, then its note box.
        const QSize size = RunningApp::size(window);
        RunningApp::click(window, size.width() - 17, 101);
        RunningApp::settle();
        RunningApp::click(window, size.width() - 210, 400);
        RunningApp::type(window, QStringLiteral("Noted"));
        typed = [](const Node& node) { return node.title == "Zcommitted" && node.note == "Noted"; };
        break;
    }
    }
    RunningApp::screenshot(screenshot);
    // Within the program's own delays: 5 s after the last key, 10 s after the first change at the latest.
    EXPECT_TRUE(within(waitPatience, [&] { return titledIn(nodesOfFile(map), "Zcommitted"); }))
        << app.output().toStdString();
    EXPECT_TRUE(within(waitPatience, [&] { return anyNode(recoveredNodes(home), typed); })) << app.output().toStdString();
    EXPECT_FALSE(app.endWith(SIGKILL));
    const std::vector<Node> saved = nodesOfFile(map);
    EXPECT_TRUE(titledIn(saved, "Zcommitted") && titledIn(saved, "Alpha") && titledIn(saved, "Root")
                && !anyNode(saved, typed));

    app.start({});
    const QString recovered = app.waitForWindow(QStringLiteral("Map.radovudo*"));
    EXPECT_FALSE(recovered.isEmpty()) << app.output().toStdString();
    app.stop();
}

} // namespace

// Work left under way in an editor is kept like any other: the title editor, a new child's editor and the
// inspector's note box, each in a saved map killed once the program has kept it.
TEST(EndToEnd, WorkUnderWayInAnEditorSurvivesAKill)
{
    for (const auto& [underWay, screenshot] :
         {std::pair{UnderWay::titleEditor, "end-to-end-typing-title.png"},
          std::pair{UnderWay::newChildEditor, "end-to-end-typing-new-child.png"},
          std::pair{UnderWay::inspectorNote, "end-to-end-typing-inspector-note.png"}}) {
        QTemporaryDir home;
        RunningApp app(home.path());
        killedWhileTyping(app, home.path(), underWay, screenshot);
    }
}

// A map with a name that is not plain ASCII: a child committed, then a second child's title typed and left open,
// both kept by one automatic save (the file and the copy); killed, the next start shows the map, and Ctrl+S saves
// it without asking about another program (none touched the file), the recovered title in the file, and the
// window no longer tells that the map was recovered.
TEST(EndToEnd, ARecoveredMapIsSavedWithoutAskingAboutAnotherProgram)
{
    QTemporaryDir home;
    RunningApp app(home.path());
    const QString name = QStringLiteral("Gr\u00f6\u00dfe.radovudo");
    const QString map = home.filePath(name);
    writeSmallMap(map);
    app.start({map});
    const QString window = app.waitForWindow(name);
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    RunningApp::keysAtOnce(window, QStringList{QStringLiteral("Tab"), QStringLiteral("shift+z")}
                                       + QStringLiteral("committed").split(QString(), Qt::SkipEmptyParts));
    ASSERT_FALSE(app.waitForWindow(name + u'*').isEmpty()) << app.output().toStdString();
    RunningApp::keys(window, {QStringLiteral("Return")});
    RunningApp::settle();
    RunningApp::keys(window, {QStringLiteral("Tab")});
    RunningApp::settle();
    RunningApp::type(window, QStringLiteral("Child typed"));
    EXPECT_TRUE(within(waitPatience, [&] {
        return titledIn(nodesOfFile(map), "Zcommitted") && titledIn(recoveredNodes(home.path()), "Child typed");
    })) << app.output().toStdString();
    EXPECT_FALSE(app.endWith(SIGKILL));

    app.start({});
    const QString recovered = app.waitForWindow(name + u'*');
    ASSERT_FALSE(recovered.isEmpty()) << app.output().toStdString();
    RunningApp::settle();
    RunningApp::keys(recovered, {QStringLiteral("ctrl+s")});
    EXPECT_FALSE(app.waitForWindow(name).isEmpty()) << app.output().toStdString();
    RunningApp::screenshot("end-to-end-recovered-saved.png");
    // Saved, the map is no longer told to be recovered.
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("withdrawn, no longer so: \u201c") + name
                                  + QStringLiteral("\u201d was recovered with its unsaved changes.")))
        << app.output().toStdString();
    const std::vector<Node> saved = nodesOfFile(map);
    EXPECT_TRUE(titledIn(saved, "Zcommitted") && titledIn(saved, "Child typed"));
    app.stop();
}

// A new map: a committed title, then a child's title editor left open; killed, the next start shows both.
TEST(EndToEnd, ANewMapWithAnOpenTitleEditorSurvivesAKill)
{
    QTemporaryDir home;
    RunningApp app(home.path());
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    typeTripAndTickets(untitled);
    EXPECT_TRUE(within(waitPatience, [&] {
        const std::vector<Node> kept = recoveredNodes(home.path());
        return titledIn(kept, "Trip") && titledIn(kept, "Tickets");
    })) << app.output().toStdString();
    EXPECT_FALSE(app.endWith(SIGKILL));
    app.start({});
    EXPECT_FALSE(app.waitForWindow(QStringLiteral("Untitled*")).isEmpty()) << app.output().toStdString();
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-recovered-open-editor.png");
}

// The same under a window manager, which places, frames and focuses the windows itself.
TEST(EndToEnd, WorkUnderWayInAnEditorSurvivesAKillUnderAWindowManager)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    RunningApp app(home.path());
    killedWhileTyping(app, home.path(), UnderWay::titleEditor, "end-to-end-typing-title-window-manager.png");
}

// With too little room in the cache folder to unpack a map while keeping the 100 MB reserve, the map is not
// called damaged: the program says how much room it needs, where; the copy of a map kept from a killed session
// stays where it is and opens at the next start that has the room.
TEST(EndToEnd, WithoutRoomToOpenNothingIsCalledDamagedAndTheRecoveryCopyWaits)
{
    VQ_REQUIRE_TOOL(RunningApp::mountsOfItsOwnPossible(), "A mount namespace of its own for the program");
    QTemporaryDir home;
    RunningApp app(home.path());
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    typeRootNode(untitled, QStringLiteral("Kept"));
    ASSERT_TRUE(within(waitPatience, [&] { return titledIn(recoveredNodes(home.path()), "Kept"); }));
    EXPECT_FALSE(app.endWith(SIGKILL));

    const QString map = home.filePath(QStringLiteral("Map.radovudo"));
    writeSmallMap(map);
    app.mountSmallDisk(QStringLiteral("xdg_cache_home"), 8 << 20);
    app.start({map});
    EXPECT_FALSE(app.waitForWindow(QStringLiteral("Velquine")).isEmpty()) << app.output().toStdString();
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("cannot open ") + map
                                  + QStringLiteral(": There is not enough free space to open the document")));
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("cannot read the copy of Untitled now: There is not enough free "
                                                 "space to open the document")));
    RunningApp::screenshot("end-to-end-no-room-to-open.png");
    EXPECT_FALSE(app.output().contains(QStringLiteral("damaged"))) << app.output().toStdString();
    app.stop();
    EXPECT_TRUE(titledIn(recoveredNodes(home.path()), "Kept"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("xdg_data_home/io.kelvarn.velquine/Recovery/Unreadable"))));

    // Room again: both open.
    app.start({map});
    EXPECT_FALSE(app.waitForWindow(QStringLiteral("Map.radovudo")).isEmpty()) << app.output().toStdString();
    EXPECT_FALSE(app.waitForWindow(QStringLiteral("Untitled*")).isEmpty()) << app.output().toStdString();
}

// With the data folder full, a map is saved all the same where the user chose, and the copy that could not be
// kept for recovery meanwhile is told, not only logged.
TEST(EndToEnd, AFullDataFolderCostsNoSaveAndAFailedRecoveryCopyIsShown)
{
    VQ_REQUIRE_TOOL(RunningApp::mountsOfItsOwnPossible(), "A mount namespace of its own for the program");
    QTemporaryDir home;
    RunningApp app(home.path());
    app.mountSmallDisk(QStringLiteral("xdg_data_home"), 4096);
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    typeRootNode(untitled, QStringLiteral("Plan"));
    // In the window's message bar: it came by itself.
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("the unsaved changes of Untitled could not be copied")));
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("shown in the window of Untitled: The unsaved changes of "
                                                 "\u201cUntitled\u201d could not be kept for recovery.")))
        << app.output().toStdString();
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-recovery-copy-failed.png");

    const QString saved = app.saveWithCtrlS(untitled, home.filePath(QStringLiteral("Plan")), nullptr);
    ASSERT_FALSE(saved.isEmpty()) << app.output().toStdString();
    EXPECT_TRUE(titledIn(nodesOfFile(home.filePath(QStringLiteral("Plan.radovudo"))), "Plan"));
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".Plan*")}, QDir::Hidden | QDir::AllEntries), QStringList{});
}

// Thirty maps left unsaved by killed sessions: a start shows ten of them and tells once how many more are
// kept and where; they all stay on disk.
TEST(EndToEnd, ManyRecoveryCopiesOpenTenAtATimeAndTheRestAreTold)
{
    QTemporaryDir home;
    const QString recovery = home.filePath(QStringLiteral("xdg_data_home/io.kelvarn.velquine/Recovery"));
    const QString left = recovery + QStringLiteral("/0A4E8C16-1F52-4E43-9C35-3A8E2A1B7D00");
    ASSERT_TRUE(QDir().mkpath(left));
    auto document = DocumentFactory::makeUntitledDocument();
    document->createRootNode("Kept", {0, 0}, false);
    const QString copy = home.filePath(QStringLiteral("copy.radovudo"));
    ASSERT_TRUE(document->writeToURL(copy.toStdString(), std::string(VQDocument::documentType), nullptr));
    for (int number = 1; number <= 30; ++number) {
        const QString id = QStringLiteral("6B0C3D0E-5A43-4E7F-8B7C-2C7C8D0F1A%1").arg(number, 2, 10, QChar(u'0'));
        ASSERT_TRUE(QFile::copy(copy, left + u'/' + id + QStringLiteral(".radovudo")));
        QFile description(left + u'/' + id + QStringLiteral(".json"));
        ASSERT_TRUE(description.open(QIODevice::WriteOnly));
        description.write(QStringLiteral("{\"untitled\": %1}").arg(number).toUtf8());
    }
    RunningApp app(home.path());
    app.start({});
    const QString notice = app.waitForWindow(QStringLiteral("Velquine"));
    ASSERT_FALSE(notice.isEmpty()) << app.output().toStdString();
    // Windows just mapped are still black until their first paint.
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-many-recovery-copies.png");
    const QStringList windows = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral("^Untitled( [0-9]+)?\\*$")})
                                    .split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(windows.size(), 10);
    QDirIterator copies(recovery, {QStringLiteral("*.radovudo")}, QDir::Files, QDirIterator::Subdirectories);
    int kept = 0;
    while (copies.hasNext() && !copies.next().isEmpty())
        ++kept;
    EXPECT_EQ(kept, 30);
}

namespace {

// The titles of the visible windows of recovered new maps ("Untitled*", "Untitled 2*", ...), sorted.
QStringList recoveredWindowTitles()
{
    QStringList titles;
    for (const QString& window : xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--name"), QStringLiteral("^Untitled( [0-9]+)?\\*$")})
                                     .split(u'\n', Qt::SkipEmptyParts))
        titles << xdotool({QStringLiteral("getwindowname"), window});
    titles.sort();
    return titles;
}

// The folders of the programs keeping copies under the home folder.
QStringList programFolders(const QString& home)
{
    const QDir recovery(home + QStringLiteral("/xdg_data_home/io.kelvarn.velquine/Recovery"));
    QStringList folders;
    for (const QString& name : recovery.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name != QLatin1String("Unreadable"))
            folders << recovery.filePath(name);
    return folders;
}

// What a start that reopened ten copies tells of the ten more waiting in the folder, as logged.
QString tenMoreWaitIn(const QString& folder)
{
    return QStringLiteral("shown: 10 more maps with unsaved changes from earlier sessions wait.\n"
                          "Velquine opened the 10 that waited longest. The others open, 10 at a time, the next times "
                          "Velquine starts, those that waited longest first. To open them now, choose File > Open\u2026 "
                          "and select them in \u201c%1\u201d. Each stays until its map is saved or closed without "
                          "saving.")
        .arg(folder);
}

// A start after one that left copies: the ten recovered windows, once the report of the ten waiting in the folder
// is up (told once the maps are shown, when no progress window, also titled "Velquine", is left) and closed with
// Return.
QStringList tenRecoveredWindows(RunningApp& app, const QString& waitingIn, const char* screenshot)
{
    EXPECT_TRUE(app.waitForOutput(tenMoreWaitIn(waitingIn))) << app.output().toStdString();
    const QString report = app.waitForWindow(QStringLiteral("Velquine"));
    EXPECT_FALSE(report.isEmpty()) << app.output().toStdString();
    QStringList titles;
    EXPECT_TRUE(within(waitPatience, [&] { return (titles = recoveredWindowTitles()).size() == 10; }))
        << titles.join(u',').toStdString();
    RunningApp::settle();
    RunningApp::screenshot(screenshot);
    RunningApp::keys(report, {QStringLiteral("Return")});
    EXPECT_TRUE(app.waitForWindowGone(QStringLiteral("Velquine")));
    return titles;
}

} // namespace

// Twenty new maps left unsaved by a killed program all come back over two starts: ten at the first, whose report
// says that ten more wait, where, and how to open them now; ended by SIGTERM, as a logout ends it, with those ten
// still unsaved (one edited again), the next start shows the other ten. One of the ten waiting then, chosen in the
// Open panel, opens as the map it keeps, not as a file of the recovery folder.
TEST(EndToEnd, TwentyKilledMapsAllComeBackOverTwoStarts)
{
    QTemporaryDir home;
    RunningApp app(home.path());
    app.start({});
    QString window = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    QStringList all;
    for (int number = 1; number <= 20; ++number) {
        const QString name = number == 1 ? QStringLiteral("Untitled") : QStringLiteral("Untitled %1").arg(number);
        if (number > 1) {
            RunningApp::keys(window, {QStringLiteral("ctrl+n")});
            window = app.waitForWindow(name);
            ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
        }
        typeRootNode(window, QStringLiteral("Map %1").arg(number));
        all << name + u'*';
    }
    all.sort();
    ASSERT_TRUE(within(waitPatience, [&] {
        const std::vector<std::string> kept = recoveredTitles(home.path());
        return std::ranges::all_of(std::views::iota(1, 21),
                                   [&](int number) { return contains(kept, "Map " + std::to_string(number)); });
    })) << app.output().toStdString();
    EXPECT_FALSE(app.endWith(SIGKILL));
    const QStringList killed = programFolders(home.path());
    ASSERT_EQ(killed.size(), 1);

    app.start({});
    const QStringList first = tenRecoveredWindows(app, killed[0], "end-to-end-twenty-copies-first-start.png");
    const QString edited = app.waitForWindow(first.value(0));
    ASSERT_FALSE(edited.isEmpty()) << app.output().toStdString();
    typeRootNode(edited, QStringLiteral("Again"));
    ASSERT_TRUE(within(waitPatience, [&] { return contains(recoveredTitles(home.path()), "Again"); }));
    EXPECT_TRUE(app.endWith(SIGTERM)) << app.output().toStdString();
    QStringList ended = programFolders(home.path());
    ended.removeAll(killed[0]);
    ASSERT_EQ(ended.size(), 1);

    app.start({});
    const QStringList second = tenRecoveredWindows(app, ended[0], "end-to-end-twenty-copies-second-start.png");
    QStringList both = first + second;
    both.sort();
    EXPECT_EQ(both.join(u',').toStdString(), all.join(u',').toStdString())
        << first.join(u',').toStdString() << " then " << second.join(u',').toStdString();

    // The copy edited again, waiting now, chosen by hand.
    QString copy;
    QDirIterator copies(ended[0], {QStringLiteral("*.radovudo")}, QDir::Files);
    while (copies.hasNext())
        if (const QString path = copies.next(); titledIn(nodesOfFile(path), "Again"))
            copy = path;
    ASSERT_FALSE(copy.isEmpty());
    const QString chosen = first.value(0);
    const QString told = QStringLiteral("shown in the window of %1: \u201c%1\u201d was recovered with its unsaved "
                                        "changes.")
                             .arg(chosen.chopped(1));
    const qsizetype toldBefore = app.output().count(told); // at the start before
    app.openWithThePanel(app.waitForWindow(second.value(0)), copy);
    EXPECT_FALSE(app.waitForWindow(chosen).isEmpty()) << app.output().toStdString();
    EXPECT_TRUE(within(waitPatience, [&] { return app.output().count(told) > toldBefore; }))
        << app.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(recoveredWindowTitles().size(), 11);
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-copy-opened-by-hand.png");
    app.stop();
}

// A folder that can be read and entered, not written.
constexpr QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// The folder of a map can only be read while the map is edited: the automatic save fails, is told once in the
// window and is tried again by itself. Once the folder can be written again, a try saves the map without a key
// pressed, the "*" goes from the title and the report from the window.
TEST(EndToEnd, AFailedSaveIsTriedAgainByItselfOnceTheFolderCanBeWritten)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Maps"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString map = folder + QStringLiteral("/Map.radovudo");
    writeSmallMap(map);
    RunningApp app(home.path());
    app.keepToFilePermissions();
    app.start({map});
    const QString window = app.waitForWindow(QStringLiteral("Map.radovudo"));
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly));
    typeRootNode(window, QStringLiteral("Kept"));
    const QString report =
        QStringLiteral("shown in the window of Map.radovudo: The document \u201cMap.radovudo\u201d could not be saved.");
    EXPECT_TRUE(app.waitForOutput(report, 60000)) << app.output().toStdString();
    // A try after the first has failed too, and is not told again.
    const QString failure = QStringLiteral("Map.radovudo not saved: ");
    EXPECT_TRUE(within(60000, [&] { return app.output().count(failure) >= 2; })) << app.output().toStdString();
    EXPECT_EQ(app.output().count(report), 1) << app.output().toStdString();
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-save-failed.png");

    ASSERT_TRUE(QFile::setPermissions(folder, readOnly | QFileDevice::WriteOwner));
    EXPECT_FALSE(app.waitForWindow(QStringLiteral("Map.radovudo"), 120000).isEmpty()) << app.output().toStdString();
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("withdrawn, no longer so: The document \u201cMap.radovudo\u201d "
                                                 "could not be saved.")))
        << app.output().toStdString();
    EXPECT_TRUE(titledIn(nodesOfFile(map), "Kept"));
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-save-retried.png");
    app.stop();
}

// Quitting while the folder of a map refuses every save: the failure is told first, then the question offers to
// keep the changes for the next start. Alt+K on it ends the program with the map's file as it was; the next start
// reopens the map with the change, and Ctrl+S saves it once the folder takes it again.
TEST(EndToEnd, AQuitWhileTheFolderRefusesSavesKeepsTheChangesForTheNextStart)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Maps"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString map = folder + QStringLiteral("/Map.radovudo");
    writeSmallMap(map);
    RunningApp app(home.path());
    app.keepToFilePermissions();
    app.start({map});
    const QString window = app.waitForWindow(QStringLiteral("Map.radovudo"));
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly));
    typeRootNode(window, QStringLiteral("Kept"));
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    const QString report = app.waitForWindow(QStringLiteral("Velquine"));
    ASSERT_FALSE(report.isEmpty()) << app.output().toStdString();
    RunningApp::keys(report, {QStringLiteral("Return")});
    QString question;
    EXPECT_TRUE(within(waitPatience, [&] {
        question = app.waitForWindow(QStringLiteral("Velquine"), 1000);
        return !question.isEmpty() && question != report;
    })) << app.output().toStdString();
    RunningApp::screenshot("end-to-end-quit-keep-question.png");
    RunningApp::keys(question, {QStringLiteral("alt+k")});
    ASSERT_TRUE(app.waitForExit()) << app.output().toStdString();
    EXPECT_EQ(sortedTitlesOf(map), (std::vector<std::string>{"Alpha", "Root"}));
    EXPECT_TRUE(contains(recoveredTitles(home.path()), "Kept"));

    ASSERT_TRUE(QFile::setPermissions(folder, readOnly | QFileDevice::WriteOwner));
    app.start({});
    const QString reopened = app.waitForWindow(QStringLiteral("Map.radovudo*"));
    ASSERT_FALSE(reopened.isEmpty()) << app.output().toStdString();
    RunningApp::keys(reopened, {QStringLiteral("ctrl+s")});
    EXPECT_TRUE(within(waitPatience, [&] { return contains(sortedTitlesOf(map), "Kept"); })) << app.output().toStdString();
    app.stop();
}
