// The real program, started with private settings folders and driven with real input events (xdotool) on the
// test's X display. Every wait is bounded and ends on something the program shows.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <optional>

#include "document/DocumentFactory.h"
#include "document/VQDocument.h"
#include "files/Database.h"
#include "files/NodeGraphLoader.h"
#include "files/QXZipArchive.h"
#include "RunningApp.h"
#include "support/TempFiles.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::testing;

TEST(EndToEnd, ANewMapSavedThroughTheSaveDialogOpensAgainAfterQuitting)
{
    QTemporaryDir home;
    const QString map = home.filePath(QStringLiteral("Plan.radovudo"));
    RunningApp app(home.path());
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();

    const QString saved = app.saveWithCtrlS(untitled, home.filePath(QStringLiteral("Plan")), "end-to-end-save-dialog.png");
    ASSERT_FALSE(saved.isEmpty()) << app.output().toStdString();
    ASSERT_TRUE(QFile::exists(map)) << QDir(home.path()).entryList().join(u' ').toStdString() << " " << xdotool({QStringLiteral("getwindowname"), saved}).toStdString();

    RunningApp::keys(saved, {QStringLiteral("ctrl+q")});
    ASSERT_TRUE(app.waitForExit()) << app.output().toStdString();

    app.start({map});
    const QString reopened = app.waitForWindow(QStringLiteral("Plan.radovudo"));
    ASSERT_FALSE(reopened.isEmpty()) << app.output().toStdString();
    const auto document = DocumentFactory::makeDocumentForURL(map.toStdString(), std::string(VQDocument::documentType));
    EXPECT_EQ(document->project().graph.count(), 0u);
    RunningApp::keys(reopened, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
}

// A Markdown file named at the start opens in a window as a new map: the lists under each heading are its
// children, numbered items too, and a heading after a list is the child of the heading above the list.
TEST(EndToEnd, AMarkdownFileOpensWithItsListsUnderTheirHeadings)
{
    QTemporaryDir home;
    const QString notes = home.filePath(QStringLiteral("Trip.md"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Trip\n## Day 1\n- Museum\n- Dinner\n## Day 2\n1. Hike\n   - Boots\n");
    }
    RunningApp app(home.path());
    app.start({notes});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-markdown-opened.png");
    const QString saved = app.saveWithCtrlS(untitled, home.filePath(QStringLiteral("Trip")), nullptr);
    ASSERT_FALSE(saved.isEmpty()) << app.output().toStdString();
    using Titles = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(titlesWithParentsOf(home.filePath(QStringLiteral("Trip.radovudo"))),
              (Titles{{"Boots", "Hike"}, {"Day 1", "Trip"}, {"Day 2", "Trip"}, {"Dinner", "Day 1"}, {"Hike", "Day 2"},
                      {"Museum", "Day 1"}, {"Trip", ""}}));
    RunningApp::keys(saved, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
}

// A save that meets the file size limit is reported with its cause, and the program goes on.
TEST(EndToEnd, ASaveBeyondTheFileSizeLimitIsReportedAndTheProgramGoesOn)
{
    QTemporaryDir home;
    RunningApp app(home.path());
    // Less than the tables of an empty map take.
    app.limitFileSize(8192);
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    RunningApp::keys(untitled, {QStringLiteral("ctrl+s")});
    const QString dialog = app.waitForWindow(QStringLiteral("Save As"));
    ASSERT_FALSE(dialog.isEmpty()) << app.output().toStdString();
    RunningApp::keys(dialog, {QStringLiteral("ctrl+a")});
    RunningApp::type(dialog, home.filePath(QStringLiteral("Limited")));
    RunningApp::keys(dialog, {QStringLiteral("Return")});

    const QString report = app.waitForWindow(QStringLiteral("Velquine"));
    RunningApp::screenshot("end-to-end-save-beyond-file-size-limit.png");
    EXPECT_FALSE(report.isEmpty()) << app.output().toStdString();
    EXPECT_TRUE(app.running());
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*Limited*")}, QDir::Files | QDir::Hidden), QStringList{});
}

// Starting with the settings as they come writes none of them: every write of the settings waits for the disk,
// and the window would wait with it.
TEST(EndToEnd, StartingWritesNoSettings)
{
    QTemporaryDir home;
    RunningApp app(home.path());
    app.start({});
    ASSERT_FALSE(app.waitForWindow(QStringLiteral("Untitled")).isEmpty()) << app.output().toStdString();
    // The check for updates reports itself once the start has stored what it stores.
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("No update source is configured"))) << app.output().toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("xdg_config_home/Velquine/Velquine.ini"))));
}

// With no window manager to hand the keyboard on, Ctrl+O and Escape, the preferences and Ctrl+W or Escape, and
// the export window and Escape each leave the map's window with the keyboard: the next command's keys work.
TEST(EndToEnd, WithoutAWindowManagerTheMapWindowGetsTheKeyboardBackWhenADialogCloses)
{
    QTemporaryDir home;
    RunningApp app(home.path());
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    const QSize size = RunningApp::size(untitled);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), untitled, QString::number(size.width() / 2),
             QString::number(size.height() / 2)});

    // Each dialog and window is opened and closed with keys alone; once the map's window has the keyboard back,
    // the next command's keys work.
    RunningApp::keys(untitled, {QStringLiteral("ctrl+o")});
    const struct {
        const char* opened;
        const char* closeKeys;
        const char* nextKeys;
    } steps[] = {{"Open", "Escape", "ctrl+o"}, {"Open", "Escape", "ctrl+comma"}, {"Preferences", "ctrl+w", "ctrl+e"},
                 {"Export", "Escape", "ctrl+comma"}, {"Preferences", "Escape", "ctrl+o"}, {"Open", "Escape", nullptr}};
    for (const auto& step : steps) {
        const QString opened = QString::fromLatin1(step.opened);
        const QString window = app.waitForWindow(opened);
        ASSERT_FALSE(window.isEmpty()) << step.opened << " did not open";
        ASSERT_TRUE(RunningApp::waitForKeyboard(window)) << step.opened << " did not take the keyboard";
        RunningApp::typeKeys({QString::fromLatin1(step.closeKeys)});
        ASSERT_TRUE(app.waitForWindowGone(opened)) << step.opened << " did not close with " << step.closeKeys;
        ASSERT_TRUE(RunningApp::waitForKeyboard(untitled)) << "the map's window did not get the keyboard back from "
                                                           << step.opened;
        if (step.nextKeys)
            RunningApp::typeKeys({QString::fromLatin1(step.nextKeys)});
    }
    // The map took no key meant for a dialog: it is as it started.
    EXPECT_FALSE(app.waitForWindow(QStringLiteral("Untitled")).isEmpty());
    EXPECT_TRUE(app.waitForWindowGone(QStringLiteral("Untitled*")));
}

// Tab names a child, Return a sibling; undo and redo; a note typed into the note pane; Ctrl+S through the save
// dialog; quit; the same map when the file is opened again.
TEST(EndToEnd, AMapTypedWithTheKeyboardIsTheMapThatOpensAgain)
{
    QTemporaryDir home;
    const QString map = home.filePath(QStringLiteral("Trip.radovudo"));
    RunningApp app(home.path());
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();

    RunningApp::keys(untitled, {QStringLiteral("ctrl+Return")});
    RunningApp::settle();
    RunningApp::type(untitled, QStringLiteral("Trip"));
    RunningApp::keys(untitled, {QStringLiteral("Return")});
    ASSERT_FALSE(app.waitForWindow(QStringLiteral("Untitled*")).isEmpty()) << app.output().toStdString();
    RunningApp::keys(untitled, {QStringLiteral("Tab")});
    RunningApp::settle();
    RunningApp::type(untitled, QStringLiteral("Tickets"));
    RunningApp::keys(untitled, {QStringLiteral("Return")});
    RunningApp::settle();
    RunningApp::keys(untitled, {QStringLiteral("Return")});
    RunningApp::settle();
    RunningApp::type(untitled, QStringLiteral("Hotel"));
    RunningApp::keys(untitled, {QStringLiteral("Return")});
    RunningApp::settle();
    // Undo takes the sibling away, redo brings it back.
    RunningApp::keys(untitled, {QStringLiteral("ctrl+z")});
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-undone.png");
    RunningApp::keys(untitled, {QStringLiteral("ctrl+shift+z")});
    RunningApp::settle();

    // The note pane opens below the map; a click puts the caret in it, a click on the map ends the note.
    RunningApp::keys(untitled, {QStringLiteral("ctrl+alt+2")});
    RunningApp::settle();
    const QSize window = RunningApp::size(untitled);
    ASSERT_GT(window.height(), 300);
    RunningApp::click(untitled, window.width() / 4, window.height() - 100);
    RunningApp::type(untitled, QStringLiteral("Passport"));
    RunningApp::screenshot("end-to-end-note.png");
    RunningApp::click(untitled, 30, 110);
    RunningApp::settle();

    const QString saved = app.saveWithCtrlS(untitled, home.filePath(QStringLiteral("Trip")), nullptr);
    ASSERT_FALSE(saved.isEmpty()) << app.output().toStdString();
    RunningApp::keys(saved, {QStringLiteral("ctrl+q")});
    ASSERT_TRUE(app.waitForExit()) << app.output().toStdString();

    app.start({map});
    const QString reopened = app.waitForWindow(QStringLiteral("Trip.radovudo"));
    ASSERT_FALSE(reopened.isEmpty()) << app.output().toStdString();
    // A window just mapped is still black until its first paint.
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-reopened.png");
    const auto document = DocumentFactory::makeDocumentForURL(map.toStdString(), std::string(VQDocument::documentType));
    EXPECT_EQ(document->project().graph.count(), 3u);
    const auto trip = titled(*document, "Trip");
    const auto tickets = titled(*document, "Tickets");
    const auto hotel = titled(*document, "Hotel");
    ASSERT_TRUE(trip && tickets && hotel) << app.output().toStdString();
    EXPECT_FALSE(trip->parentUID);
    EXPECT_EQ(tickets->parentUID, trip->uid);
    EXPECT_EQ(hotel->parentUID, trip->uid);
    EXPECT_EQ(trip->childrenUIDs, (std::vector<std::int64_t>{tickets->uid, hotel->uid}));
    EXPECT_EQ(hotel->note, "Passport");
    RunningApp::keys(reopened, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
}

// A map whose file name is not UTF-8 text (Latin-1 "caf\xE9", as an old archive or a network share gives it: a
// legal name) named on the command line, as a desktop's "open with" passes it, opens; an edit is saved into that
// very file, and no file of another name is made beside it. The title shows the name, its odd byte replaced.
TEST(EndToEnd, AMapWhoseNameIsNotUtf8TextOpensFromTheCommandLineAndIsSavedInPlace)
{
    QTemporaryDir home;
    const std::string folder = home.filePath(QStringLiteral("maps")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string map = folder + "/caf\xE9.radovudo";
    ASSERT_NO_FATAL_FAILURE(writeSmallMap(QString::fromStdString(folder + "/plain.radovudo")));
    ASSERT_EQ(::rename((folder + "/plain.radovudo").c_str(), map.c_str()), 0);

    RunningApp app(home.path());
    app.startNaming({map});
    const QString window = app.waitForWindow(QStringLiteral("caf\uFFFD.radovudo"));
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    RunningApp::keys(window, {QStringLiteral("Tab")});
    RunningApp::settle();
    RunningApp::type(window, QStringLiteral("Kept"));
    RunningApp::keys(window, {QStringLiteral("Return"), QStringLiteral("ctrl+s")});
    const auto saved = [&map] {
        try {
            return titled(*DocumentFactory::makeDocumentForURL(map, std::string(VQDocument::documentType)), "Kept")
                .has_value();
        } catch (const std::exception&) {
            return false; // not yet in place
        }
    };
    EXPECT_TRUE(within(waitPatience, saved)) << app.output().toStdString();
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
    EXPECT_TRUE(saved());
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"caf\xE9.radovudo"}));
}

// Under a window manager the keyboard shortcuts panel opens with its frame wholly on the screen, has the
// keyboard, and closes on Escape and on Ctrl+/ again.
// A report that a map could not be opened holds nothing up: Ctrl+Q typed while it is up ends the program, and the
// edit of the map open beside it is in that map's file.
// Ctrl+Q typed with the report up ends the program, the edit saved, whichever window has the keyboard: the report,
// or the map's window, clicked as the report stays up over it.
TEST(EndToEnd, UnderAWindowManagerCtrlQTypedWhileAFailedOpenIsReportedEndsTheProgramWithTheEdit)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    for (const bool mapClicked : {false, true}) {
        SCOPED_TRACE(mapClicked ? "the map's window clicked" : "the report has the keyboard");
        QTemporaryDir home;
        const QString map = home.filePath(QStringLiteral("Plan.radovudo"));
        ASSERT_NO_FATAL_FAILURE(writeSmallMap(map));
        const QString damaged = home.filePath(QStringLiteral("Damaged.radovudo"));
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();

        RunningApp app(home.path());
        app.start({map});
        const QString window = app.waitForWindow(QStringLiteral("Plan.radovudo"));
        ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
        RunningApp::keys(window, {QStringLiteral("Tab")});
        RunningApp::settle();
        RunningApp::type(window, QStringLiteral("Kept"));
        RunningApp::keys(window, {QStringLiteral("Return")});
        ASSERT_NO_FATAL_FAILURE(app.openWithThePanel(window, damaged));
        const QString report = app.waitForWindow(QStringLiteral("Velquine"));
        ASSERT_FALSE(report.isEmpty()) << app.output().toStdString();
        if (mapClicked) {
            RunningApp::click(window, 30, RunningApp::size(window).height() - 40);
            // The window manager gives the map the keyboard, and the program passes it on to the report.
            EXPECT_TRUE(within(waitPatience, [&] { return WindowManager::activeWindow() == report; }))
                << "the keyboard stays with " << xdotool({QStringLiteral("getwindowname"), WindowManager::activeWindow()}).toStdString();
            RunningApp::screenshot("end-to-end-quit-over-a-report-map-clicked.png");
            // Typed wherever the keyboard is; again if the first came while it was on its way.
            for (int attempt = 0; attempt < 3 && app.running(); ++attempt) {
                RunningApp::typeKeys({QStringLiteral("ctrl+q")});
                app.waitForExit(5000);
            }
        } else {
            RunningApp::screenshot("end-to-end-quit-over-a-report.png");
            RunningApp::keys(report, {QStringLiteral("ctrl+q")});
        }
        EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
        EXPECT_TRUE(titledIn(nodesOfFile(map), "Kept"));
    }
}

TEST(EndToEnd, UnderAWindowManagerTheShortcutsPanelOpensOnTheScreenAndClosesWithItsKeys)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    RunningApp app(home.path());
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    const QString title = QStringLiteral("Keyboard Shortcuts");
    for (const QString& closeKey : {QStringLiteral("Escape"), QStringLiteral("ctrl+slash")}) {
        RunningApp::keys(untitled, {QStringLiteral("ctrl+slash")});
        const QString panel = app.waitForWindow(title);
        ASSERT_FALSE(panel.isEmpty()) << app.output().toStdString();
        RunningApp::settle();
        // The panel's inner top edge on the screen and the frame's margins (left, right, top, bottom).
        const QString geometry = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), panel});
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), panel, QStringLiteral("_NET_FRAME_EXTENTS")});
        xprop.waitForFinished(waitPatience);
        const QString frame = QString::fromLocal8Bit(xprop.readAllStandardOutput());
        const QRegularExpressionMatch top = QRegularExpression(QStringLiteral("Y=(-?\\d+)")).match(geometry);
        const QRegularExpressionMatch margins = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(frame);
        ASSERT_TRUE(top.hasMatch() && margins.hasMatch()) << geometry.toStdString() << frame.toStdString();
        EXPECT_GT(margins.captured(3).toInt(), 0) << "no title bar";
        EXPECT_GE(top.captured(1).toInt() - margins.captured(3).toInt(), 0) << "the title bar is above the screen";
        RunningApp::screenshot("end-to-end-shortcuts-panel-window-manager.png");
        // The window manager gives the panel the keyboard, a moment after it shows on a busy machine.
        ASSERT_TRUE(RunningApp::waitForKeyboard(panel)) << "the panel did not take the keyboard";
        RunningApp::typeKeys({closeKey}); // wherever the keyboard is
        EXPECT_TRUE(app.waitForWindowGone(title)) << closeKey.toStdString();
    }
    EXPECT_FALSE(app.waitForWindow(QStringLiteral("Untitled")).isEmpty()); // the map stays open
}
