// The real program with a map of 50,000 nodes, its address space limited once the map is open to what an edit and
// its save need, and far less than drawing the whole map again, copying or pasting it takes: its PDF export, its
// image export, its print, a copy and a paste of all its nodes each end with the report of memory running out. The
// program answers after (a child typed then is saved with the rest, and nothing pasted), the map's file is as it was
// until then, and no file is left half written. An import of a long outline into the program limited alike ends so
// too.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "exportui/ExportWindowController.h"
#include "platform/UserDefaults.h"
#include "OpeningMaps.h"
#include "RunningApp.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

constexpr int mapNodes = 50000;
// What the open program may take beyond what it holds, whatever the machine's speed. Measured on this map: an edit
// and its save took 80 MB more; a print or a PDF export 650 MB, an image export 1.5 GB, a copy of every node
// 450 MB, their paste 1 GB and more; the import of the outline below 900 MB into an empty map.
constexpr rlim_t room = rlim_t(300) << 20;
// The work fails as soon as its canvas cannot be built, but a busy machine is slow to open the map and to get there.
constexpr int workPatience = 5 * waitPatience;

// A map of 50,000 nodes on a grid 250 nodes wide: 16,000 × 9,000 points with the margin an export adds, fewer pixels
// than an image may have. Its root, "Big root", is selected.
void writeGridMap(const QString& path)
{
    writeBigMap(path, mapNodes, std::nullopt, MapGrid{250, {50.0, 36.0}, {42.0, 28.0}, true});
}

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// The program's visible windows with the whole title, newest last.
QStringList windowsTitled(const RunningApp& app, const QString& title)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"),
                    u'^' + QRegularExpression::escape(title) + u'$'})
        .split(u'\n', Qt::SkipEmptyParts);
}

// Whether the clipboard offers the format.
bool clipboardOffers(const QString& format)
{
    QProcess targets;
    targets.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                            QStringLiteral("TARGETS"), QStringLiteral("-o")});
    targets.waitForFinished(waitPatience);
    return QString::fromUtf8(targets.readAllStandardOutput()).split(u'\n').contains(format);
}

// Whether the program runs (its end noticed at once).
bool alive(RunningApp& app)
{
    (void)app.waitForExit(0);
    return app.running();
}

// Whether the program's mapped memory stayed the same for 2 s (its open, first paint and settings done) within
// the patience of a window.
bool settled(RunningApp& app)
{
    std::uint64_t last = 0;
    int steady = 0;
    return within(workPatience, [&] {
        const std::uint64_t now = AddressSpaceLimit::mappedBytes(std::to_string(app.processId()));
        steady = now == last ? steady + 1 : 0;
        last = now;
        return steady >= 10;
    });
}

// Once the program has settled, limits it to the room.
bool limited(RunningApp& app)
{
    return settled(app) && app.limitAddressSpaceFromNow(room);
}

// Waits for the report of memory running out, and answers it; true when it came and went. False at once when the
// program ended instead.
bool reportAnswered(RunningApp& app, const char* screenshot)
{
    QString report;
    within(workPatience, [&] {
        report = windowsTitled(app, QStringLiteral("Not Enough Memory")).value(0);
        return !report.isEmpty() || !alive(app);
    });
    if (report.isEmpty())
        return false;
    RunningApp::screenshot(screenshot);
    RunningApp::keys(report, {QStringLiteral("Return")});
    return app.waitForWindowGone(QStringLiteral("Not Enough Memory"));
}

// The program with its settings, its map and what the test reads of them.
class BigMapSession {
public:
    // exportModule: the module the export window shows first (its place in the window's toolbar).
    explicit BigMapSession(std::int64_t exportModule) : app_(home_.path())
    {
        writeGridMap(map_);
        digest_ = digestOf(map_);
        std::unique_ptr<UserDefaults> previous = UserDefaults::replaceStandard(UserDefaults::settingsFile(
            home_.filePath(QStringLiteral("xdg_config_home/Velquine/Velquine.ini")).toStdString()));
        UserDefaults::standard().set(ExportWindowController::lastShownModuleIndexKey, exportModule);
        UserDefaults::replaceStandard(std::move(previous));
    }

    RunningApp& app() { return app_; }
    QString file(const char* name) const { return home_.filePath(QString::fromLatin1(name)); }
    bool mapAsItWas() const { return digestOf(map_) == digest_; }

    // Starts the program on the map; its window, once it has opened it.
    QString opened()
    {
        app_.start({map_});
        return app_.waitForWindow(QStringLiteral("Big.radovudo"), workPatience);
    }
    QString openedAndLimited()
    {
        const QString window = opened();
        return !window.isEmpty() && limited(app_) ? window : QString();
    }

    // A child typed under the root, and Ctrl+S: true once the file holds it beside every other node.
    bool editSaved(const QString& window)
    {
        RunningApp::keys(window, {QStringLiteral("Tab")});
        RunningApp::settle();
        RunningApp::type(window, QStringLiteral("Kept after the report"));
        RunningApp::keys(window, {QStringLiteral("Return"), QStringLiteral("ctrl+s")});
        return within(workPatience, [&] {
            const std::vector<Node> nodes = nodesOfFile(map_);
            return (nodes.size() == std::size_t(mapNodes) + 1 && titledIn(nodes, "Kept after the report")) || !alive(app_);
        }) && alive(app_);
    }

private:
    QTemporaryDir home_;
    QString map_ = home_.filePath(QStringLiteral("Big.radovudo"));
    QByteArray digest_;
    RunningApp app_;
};

// The export window's module chosen in the settings exported to the file through the save panel: the report of
// memory running out follows, and once answered the export window is closed.
void exportRunsOutOfMemory(BigMapSession& session, const QString& window, const QString& path, const char* screenshot)
{
    RunningApp& app = session.app();
    RunningApp::keys(window, {QStringLiteral("ctrl+e")});
    const QString exportWindow = app.waitForWindow(QStringLiteral("Export"));
    ASSERT_FALSE(exportWindow.isEmpty()) << app.output().toStdString();
    RunningApp::keys(exportWindow, {QStringLiteral("Return")});
    ASSERT_TRUE(within(waitPatience, [&] { return windowsTitled(app, QStringLiteral("Export")).size() == 2; }))
        << app.whyNoWindow().toStdString();
    const QString panel = windowsTitled(app, QStringLiteral("Export")).constLast();
    RunningApp::keys(panel, {QStringLiteral("ctrl+a")});
    RunningApp::type(panel, path);
    RunningApp::keys(panel, {QStringLiteral("Return")});
    ASSERT_TRUE(reportAnswered(session.app(), screenshot)) << app.whyNoWindow().toStdString() << app.output().toStdString();
    RunningApp::keys(exportWindow, {QStringLiteral("Escape")});
    ASSERT_TRUE(app.waitForWindowGone(QStringLiteral("Export"))) << app.whyNoWindow().toStdString();
}

// The program answers after the report, and the map's file was as it was until its own save.
void answersAfterTheReport(BigMapSession& session, const QString& window)
{
    EXPECT_TRUE(session.mapAsItWas());
    EXPECT_TRUE(session.editSaved(window)) << session.app().whyNoWindow().toStdString();
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(session.app().waitForExit()) << session.app().output().toStdString();
}

} // namespace

TEST(EndToEndMemory, APDFExportOfFiftyThousandNodesWithoutTheMemoryEndsWithTheReport)
{
    if (!AddressSpaceLimit::applies)
        GTEST_SKIP() << "The sanitizers' allocators end the program at an address-space limit";
    BigMapSession session(5);
    const QString window = session.openedAndLimited();
    ASSERT_FALSE(window.isEmpty()) << session.app().output().toStdString();
    exportRunsOutOfMemory(session, window, session.file("Big.pdf"), "end-to-end-pdf-out-of-memory.png");
    EXPECT_FALSE(QFile::exists(session.file("Big.pdf")));
    answersAfterTheReport(session, window);
}

TEST(EndToEndMemory, AnImageExportOfFiftyThousandNodesWithoutTheMemoryEndsWithTheReport)
{
    if (!AddressSpaceLimit::applies)
        GTEST_SKIP() << "The sanitizers' allocators end the program at an address-space limit";
    BigMapSession session(6);
    const QString window = session.openedAndLimited();
    ASSERT_FALSE(window.isEmpty()) << session.app().output().toStdString();
    exportRunsOutOfMemory(session, window, session.file("Big.png"), "end-to-end-image-out-of-memory.png");
    EXPECT_FALSE(QFile::exists(session.file("Big.png")));
    answersAfterTheReport(session, window);
}

// Every node copied, and pasted once the program is limited: the report comes, and the map is as it was.
TEST(EndToEndMemory, APasteOfFiftyThousandNodesWithoutTheMemoryEndsWithTheReport)
{
    if (!AddressSpaceLimit::applies)
        GTEST_SKIP() << "The sanitizers' allocators end the program at an address-space limit";
    BigMapSession session(0);
    RunningApp& app = session.app();
    const QString window = session.opened();
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    RunningApp::keys(window, {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
    ASSERT_TRUE(within(workPatience, [] { return clipboardOffers(QStringLiteral("io.kelvarn.velquine.pb.nodes.plist")); }));
    RunningApp::keys(window, {QStringLiteral("Home")}); // the root alone selected again
    ASSERT_TRUE(limited(app));
    RunningApp::keys(window, {QStringLiteral("ctrl+v")});
    ASSERT_TRUE(reportAnswered(app, "end-to-end-paste-out-of-memory.png")) << app.whyNoWindow().toStdString();
    answersAfterTheReport(session, window);
}

// Every node copied once the program is limited (the copy encodes them in every form the clipboard offers): the
// report comes, the clipboard offers none of them, and the program quits as asked, the map as it was.
TEST(EndToEndMemory, ACopyOfFiftyThousandNodesWithoutTheMemoryEndsWithTheReport)
{
    if (!AddressSpaceLimit::applies)
        GTEST_SKIP() << "The sanitizers' allocators end the program at an address-space limit";
    BigMapSession session(0);
    RunningApp& app = session.app();
    const QString window = session.openedAndLimited();
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    RunningApp::keys(window, {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
    ASSERT_TRUE(reportAnswered(app, "end-to-end-copy-out-of-memory.png")) << app.whyNoWindow().toStdString();
    EXPECT_FALSE(clipboardOffers(QStringLiteral("io.kelvarn.velquine.pb.nodes.plist")));
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
    EXPECT_TRUE(session.mapAsItWas());
}

// An outline of 200,000 lines opened into the program limited once it has settled with an empty map: the import ends
// with the report, leaving no window of its own, and the program goes on (it quits as asked).
TEST(EndToEndMemory, AnImportOfTwoHundredThousandLinesWithoutTheMemoryEndsWithTheReport)
{
    if (!AddressSpaceLimit::applies)
        GTEST_SKIP() << "The sanitizers' allocators end the program at an address-space limit";
    QTemporaryDir home;
    const QString outline = home.filePath(QStringLiteral("Outline.txt"));
    {
        QFile file(outline);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int line = 0; line < 200000; ++line)
            file.write(QByteArray(line % 1000 == 0 ? 0 : line % 10 == 0 ? 1 : 2, '\t') + "Item " + QByteArray::number(line)
                       + " of the outline\n");
    }
    RunningApp app(home.path());
    app.start({});
    const QString window = app.waitForWindow(QStringLiteral("Untitled"), workPatience);
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    ASSERT_TRUE(limited(app));
    app.openWithThePanel(window, outline);
    ASSERT_TRUE(reportAnswered(app, "end-to-end-import-out-of-memory.png")) << app.whyNoWindow().toStdString();
    EXPECT_TRUE(windowsTitled(app, QStringLiteral("Untitled 2")).isEmpty()) << app.whyNoWindow().toStdString();
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
}

// Printed to the PDF file the print dialog offers (no printer is installed): the file the print began is gone.
TEST(EndToEndMemory, APrintOfFiftyThousandNodesWithoutTheMemoryEndsWithTheReport)
{
    if (!AddressSpaceLimit::applies)
        GTEST_SKIP() << "The sanitizers' allocators end the program at an address-space limit";
    BigMapSession session(0);
    const QString window = session.openedAndLimited();
    ASSERT_FALSE(window.isEmpty()) << session.app().output().toStdString();
    RunningApp& app = session.app();
    RunningApp::keys(window, {QStringLiteral("ctrl+p")});
    const QString dialog = app.waitForWindow(QStringLiteral("Print"));
    ASSERT_FALSE(dialog.isEmpty()) << app.output().toStdString();
    RunningApp::keys(dialog, {QStringLiteral("Return")});
    ASSERT_TRUE(reportAnswered(session.app(), "end-to-end-print-out-of-memory.png"))
        << app.whyNoWindow().toStdString() << app.output().toStdString();
    EXPECT_FALSE(QFile::exists(session.file("Big.pdf")));
    answersAfterTheReport(session, window);
}
