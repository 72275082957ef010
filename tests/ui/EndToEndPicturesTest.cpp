// The real program reading pictures apart from the editor: of the maps it opens and of another program's
// clipboard, the window answering meanwhile. Driven as in EndToEndTest, with every wait bounded.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <optional>
#include <utility>

#include "document/DocumentFactory.h"
#include "document/DocumentPictures.h"
#include "document/VQDocument.h"
#include "document/VQDocumentFiles.h"
#include "files/Database.h"
#include "files/NodeGraphLoader.h"
#include "files/QXZipArchive.h"
#include "picture/CraftedPictures.h"
#include "picture/PictureReader.h"
#include "picture/PictureSandbox.h"
#include "PictureFiles.h"
#include "RunningApp.h"
#include "support/WindowManager.h"

#include <csignal>

using namespace velquine;
using namespace velquine::testing;
using namespace velquine::test;

namespace {

// The bytes of the pictures the map's file holds, by the titles of their nodes, every one as its database stores
// it. (A document opened here would have its own readers decode the pictures they can in the time the open waits,
// and keep the bytes of the others alone: which, on a busy machine, is chance.)
std::map<std::string, QByteArray> picturesOfFile(const QString& path)
{
    QTemporaryDir folder;
    const std::string entry(VQDocumentFiles::databaseFileName), into = folder.path().toStdString();
    if (!QXZipArchive::unzipEntryAtPath(path.toStdString(), entry, into, nullptr))
        return {};
    Graph graph;
    loadNodeGraphFrom(graph, ProjectStyle::omaha(), Database::openForReading(into + '/' + entry));
    std::map<std::string, QByteArray> pictures;
    for (const Node& node : graph.storedNodes())
        if (const Bytes* kept = node.keptPictureBytes())
            pictures[node.title.str()] = QByteArray(reinterpret_cast<const char*>(kept->data()), qsizetype(kept->size()));
    return pictures;
}

// How long the program takes to show the map's window, and the window; an empty one after 20 s.
std::pair<qint64, QString> timeToWindow(RunningApp& app, const QString& map)
{
    QElapsedTimer clock;
    clock.start();
    app.start({map});
    const QString window = app.waitForWindow(QFileInfo(map).fileName());
    return {clock.elapsed(), window};
}

// The line the program logs as a report that came by itself shows in the message bar of the map's window.
QString barReportOf(const QString& map)
{
    return QStringLiteral("shown in the window of ") + QFileInfo(map).fileName();
}

// Waits up to 20 s for the report of the map's pictures not shown: a dialog when the open knew it before the
// window showed (answered with Return), else the window's message bar, whose reports the program logged `before`
// times until this start. Whether one came.
bool waitForPicturesReport(RunningApp& app, const QString& map, qsizetype before)
{
    QElapsedTimer clock;
    clock.start();
    QString dialog;
    const auto inBar = [&] { return app.output().count(barReportOf(map)) > before; };
    while (clock.elapsed() < 20000 && !inBar() && dialog.isEmpty()) {
        QThread::msleep(100); // a poll of another process's windows and output
        dialog = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^Velquine$")});
    }
    if (!dialog.isEmpty())
        RunningApp::keys(dialog.section(u'\n', 0, 0), {QStringLiteral("Return")});
    return !dialog.isEmpty() || inBar();
}

} // namespace

// A map whose pictures each take Qt's rasterizer tens of seconds (a filled path of a thousand edges across a
// 2,000-point picture) beside an MNG animation looping for ever over nothing: each is read in the picture
// reader, bounded by its processor time, while the window is up as soon as for a map of ordinary pictures and
// answers Ctrl+Q and SIGTERM at once; an edit saved keeps every picture's bytes in the file.
TEST(EndToEnd, PicturesThatNeverEndToReadLeaveTheWindowAnsweringAndStayInTheMap)
{
    QTemporaryDir home;
    std::vector<QByteArray> slow(5, zigzagSvg(1000));
    slow.push_back(mng(16, 16, {loop(0x7fffffff), endOfLoop()}));
    const QString map = home.filePath(QStringLiteral("Slow.radovudo"));
    const QString plain = home.filePath(QStringLiteral("Plain.radovudo"));
    writeMapOfPictures(map, slow);
    writeMapOfPictures(plain, {encoded(QImage(40, 30, QImage::Format_RGB32), "PNG")});
    const std::map<std::string, QByteArray> stored = picturesOfFile(map);
    ASSERT_EQ(stored.size(), 6u);
    RunningApp app(home.path());
    // The program built with the sanitizers starts, reads and ends a few times slower.
    const int slowdown = PictureSandbox::slowdown();

    // The window of a map of one ordinary picture, then of the slow one, each ended with Ctrl+Q at once.
    std::pair<qint64, QString> shown[2];
    for (int which : {0, 1}) {
        shown[which] = timeToWindow(app, which == 0 ? plain : map);
        ASSERT_FALSE(shown[which].second.isEmpty()) << app.output().toStdString();
        QElapsedTimer clock;
        clock.start();
        RunningApp::keys(shown[which].second, {QStringLiteral("ctrl+q")});
        EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
        EXPECT_LT(clock.elapsed(), 2000 * slowdown) << "Ctrl+Q while the pictures are read";
    }
    // The open waits for its pictures a moment at most, however long they take.
    EXPECT_LT(shown[1].first, shown[0].first + 3000 * slowdown) << shown[0].first;

    // SIGTERM a second into the open ends the program, the file as it was.
    app.start({map});
    // The banner is logged once the program takes up termination signals, right before the open; a signal that
    // came before would end it as it ends any program, however long a busy machine takes to get there.
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Welcome to Velquine"))) << app.output().toStdString();
    QThread::msleep(1000 * slowdown); // the scenario: the open is under way
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(app.endWith(SIGTERM)) << app.output().toStdString();
    EXPECT_LT(clock.elapsed(), 3000 * slowdown) << "SIGTERM during the open";
    EXPECT_EQ(picturesOfFile(map), stored);

    // Read beside the window, the pictures are named in one report once all are answered, in the window's message
    // bar; an edit saved keeps every picture.
    const QString window = timeToWindow(app, map).second;
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    // Each picture takes its reader its 3 s of processor time, however long the machine takes to give them.
    EXPECT_TRUE(app.waitForOutput(barReportOf(map), 120000 * slowdown)) << "the report of the pictures not shown";
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-pictures-not-shown.png");
    typeRootNode(window, QStringLiteral("Edited"));
    RunningApp::keys(window, {QStringLiteral("ctrl+s")});
    EXPECT_FALSE(app.waitForWindow(QStringLiteral("Slow.radovudo")).isEmpty()) << "saved";
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
    // Each drawing is refused for its processor time, however busy the machine, and the animation by its check of
    // what its loops set out (the log is read once the program has ended and flushed it).
    const QStringList refusals = app.output().split(u'\n').filter(QStringLiteral("is not shown: "));
    EXPECT_EQ(refusals.size(), 6) << app.output().toStdString();
    EXPECT_EQ(refusals.filter(QString::fromStdString(PictureReader::tookTooLong(3))).size(), 5)
        << app.output().toStdString();
    EXPECT_EQ(refusals.filter(QStringLiteral("The MNG picture's loops set out more than")).size(), 1);
    EXPECT_EQ(picturesOfFile(map), stored);
    EXPECT_TRUE(contains([&] {
        std::vector<std::string> titles;
        for (const Node& node : nodesOfFile(map))
            titles.push_back(node.title.str());
        return titles;
    }(), "Edited"));
}

// Pictures past the reader's memory bound (here set low, so that an ordinary photo passes it) and pictures whose
// decoder crashes are refused, each with its reason in the report, and the map opens with them kept.
TEST(EndToEnd, PicturesPastTheMemoryBoundOrWhoseDecoderCrashesAreReportedAndKept)
{
    QTemporaryDir home;
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    const QString map = home.filePath(QStringLiteral("Photos.radovudo"));
    writeMapOfPictures(map, {encoded(photo, "PNG"), encoded(photo, "JPEG")});
    const std::map<std::string, QByteArray> stored = picturesOfFile(map);
    ASSERT_EQ(stored.size(), 2u);
    const QString reader = home.filePath(QStringLiteral("reader"));
    RunningApp app(home.path());
    app.setEnvironment(QStringLiteral("VELQUINE_PICTURE_READER"), reader);
    const std::pair<QString, const char*> readers[] = {
        {QStringLiteral("exec '" VELQUINE_PICTURE_READER_PATH "' \"$@\" --memory-megabytes 20"), "needed more than 20 MB"},
        {QStringLiteral("head -c 100 >/dev/null; kill -SEGV $$"), "its decoder failed on it"}};
    for (const auto& [script, reason] : readers) {
        if (PictureSandbox::underSanitizer() && script.contains(QStringLiteral("--memory-megabytes")))
            continue; // the sanitizers' shadow memory leaves the reader without a memory bound
        writeReader(reader, script);
        const qsizetype before = app.output().count(barReportOf(map));
        const QString window = timeToWindow(app, map).second;
        ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
        ASSERT_TRUE(waitForPicturesReport(app, map, before)) << reason;
        RunningApp::keys(window, {QStringLiteral("ctrl+q")});
        EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
        EXPECT_TRUE(app.output().contains(QString::fromLatin1(reason))) << app.output().toStdString();
        EXPECT_EQ(picturesOfFile(map), stored) << reason;
    }
}

// A report that comes by itself, once the last of a map's pictures read beside its window is answered, shows in the
// window's message bar and leaves the keys where they go: a child's title typed letter by letter across its
// arrival is saved whole, and Ctrl+Q then ends the program.
TEST(EndToEnd, AReportThatComesByItselfLeavesTheKeysToTheTitleBeingTyped)
{
    QTemporaryDir home;
    const QString map = home.filePath(QStringLiteral("Refused.radovudo"));
    writeMapOfPictures(map, std::vector<QByteArray>(20, encoded(QImage(8, 8, QImage::Format_RGB32), "PNG")));
    // The reader fails on each picture once the test lets it go, a while after the typing began: the report comes
    // after the window.
    const QString reader = home.filePath(QStringLiteral("reader")), go = home.filePath(QStringLiteral("go"));
    writeReader(reader, QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done; head -c 100 >/dev/null; "
                                       "sleep 0.1; kill -SEGV $$").arg(go));
    RunningApp app(home.path());
    app.setEnvironment(QStringLiteral("VELQUINE_PICTURE_READER"), reader);
    const QString window = timeToWindow(app, map).second;
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    RunningApp::keys(window, {QStringLiteral("Home"), QStringLiteral("Tab")});
    RunningApp::settle();
    // Letter by letter, as a keyboard sends them, until every picture is answered (and so the report has come) and
    // eight letters more.
    QString title;
    int after = -1;
    while (after < 8 && title.size() < 500 && app.running()) {
        const QString letter(QChar(char16_t(u'a' + title.size() % 26)));
        RunningApp::typeKeys({letter});
        title += letter;
        if (title.size() == 5)
            QFile(go).open(QIODevice::WriteOnly);
        if (after >= 0)
            ++after;
        else if (app.output().count(QStringLiteral("is not shown: ")) == 20)
            after = 0;
    }
    ASSERT_GE(after, 0) << app.output().toStdString();
    EXPECT_TRUE(app.waitForOutput(barReportOf(map))) << app.output().toStdString();
    RunningApp::screenshot("end-to-end-message-bar.png");
    RunningApp::typeKeys({QStringLiteral("Return"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(app.waitForExit()) << app.output().toStdString();
    std::vector<std::string> titles;
    for (const Node& node : nodesOfFile(map))
        titles.push_back(node.title.str());
    EXPECT_TRUE(contains(titles, title.toStdString())) << title.toStdString();
}

// With a map in front, Ctrl+O of another, then Return in the open panel and at once, in the same batch, Tab and a
// title: the title is saved whole as a new child of the opened map's selected root, and no other title changes.
// Twice: a map whose pictures are refused at once (told in its window's message bar), then a map of no pictures.
TEST(EndToEnd, ATitleTypedAtOnceAfterAnOpenIsTheOpenedMapsNewChild)
{
    QTemporaryDir home;
    const QString front = home.filePath(QStringLiteral("Front.radovudo"));
    const QString refused = home.filePath(QStringLiteral("Refused.radovudo"));
    const QString plain = home.filePath(QStringLiteral("Plain.radovudo"));
    writeSmallMap(front);
    writeMapOfPictures(refused, std::vector<QByteArray>(3, QByteArray("no picture")), {}, true);
    writeMapOfPictures(plain, {}, {}, true);
    const auto frontTitles = titlesWithParentsOf(front);
    RunningApp app(home.path());
    app.start({front});
    const QString frontWindow = app.waitForWindow(QStringLiteral("Front.radovudo"));
    ASSERT_FALSE(frontWindow.isEmpty()) << app.output().toStdString();
    QStringList title{QStringLiteral("shift+t")};
    for (const QChar letter : QStringLiteral("yped at once"))
        title << (letter == u' ' ? QStringLiteral("space") : QString(letter));
    for (const QString& map : {refused, plain}) {
        auto expected = titlesWithParentsOf(map);
        expected.emplace_back("Typed at once", "Pictures");
        std::sort(expected.begin(), expected.end());
        RunningApp::keys(frontWindow, {QStringLiteral("ctrl+o")});
        const QString panel = app.waitForWindow(QStringLiteral("Open"));
        ASSERT_FALSE(panel.isEmpty()) << app.output().toStdString();
        RunningApp::type(panel, map);
        RunningApp::keysAtOnce(panel, QStringList{QStringLiteral("Return"), QStringLiteral("Tab")} + title);
        const QString name = QFileInfo(map).fileName();
        const QString opened = app.waitForWindow(name + u'*'); // the new child is there
        ASSERT_FALSE(opened.isEmpty()) << app.output().toStdString();
        if (map == refused) {
            EXPECT_TRUE(app.waitForOutput(barReportOf(map))) << app.output().toStdString();
            RunningApp::settle();
            RunningApp::screenshot("end-to-end-keys-after-an-open.png");
        }
        RunningApp::keys(opened, {QStringLiteral("Return")});
        EXPECT_TRUE(app.waitForWindowGone(name + u'*')) << "saved automatically";
        EXPECT_EQ(titlesWithParentsOf(map), expected) << name.toStdString();
        EXPECT_EQ(titlesWithParentsOf(front), frontTitles);
    }
    RunningApp::keys(frontWindow, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
    EXPECT_EQ(titlesWithParentsOf(front), frontTitles);
}

namespace {

// Processor time the process has taken so far, in seconds.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the name in parentheses: utime and stime are the 12th and 13th.
    const QStringList fields = QString::fromLatin1(stat.readAll()).section(u')', -1).split(u' ', Qt::SkipEmptyParts);
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

// Another program owning the clipboard, offering the bytes under the one format (xclip, in the foreground).
class ClipboardOwner {
public:
    ClipboardOwner(const QString& file, const QString& format)
    {
        owner_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                               QStringLiteral("clipboard"), QStringLiteral("-t"), format,
                                               QStringLiteral("-i"), file});
        owner_.waitForStarted(10000);
        // It owns the selection once it answers for it.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && !offered(format))
            QThread::msleep(100);
    }
    ~ClipboardOwner()
    {
        owner_.kill();
        owner_.waitForFinished(5000);
    }
    static bool offered(const QString& format)
    {
        QProcess targets;
        targets.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                QStringLiteral("-t"), QStringLiteral("TARGETS"), QStringLiteral("-o")});
        targets.waitForFinished(10000);
        return QString::fromUtf8(targets.readAllStandardOutput()).contains(format);
    }

private:
    QProcess owner_;
};

} // namespace

// Another program's clipboard offering an MNG animation that loops for ever as Qt's own image format: pasted on a
// node, the picture reader reads it and refuses it, which costs the editor nothing, and the user is told. With a
// reader that never answers, Ctrl+Q on the wait's window and SIGTERM each end the program.
TEST(EndToEnd, APictureFromAnotherProgramsClipboardIsReadApartAndItsWaitEndsOnAQuit)
{
    QTemporaryDir home;
    const QString picture = home.filePath(QStringLiteral("loop.mng"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(mng(16, 16, {loop(0x7fffffff), endOfLoop()}));
    file.close();
    const QString format = QStringLiteral("application/x-qt-image");
    const ClipboardOwner owner(picture, format);
    ASSERT_TRUE(ClipboardOwner::offered(format));
    const int slowdown = PictureSandbox::slowdown();
    // A saved map with a node selected: a paste that brings nothing leaves it unchanged, and Ctrl+Q asks nothing.
    const QString map = home.filePath(QStringLiteral("Map.radovudo"));
    writeSmallMap(map);
    const auto pasteOnANode = [&map](RunningApp& app) {
        app.start({map});
        const QString window = app.waitForWindow(QStringLiteral("Map.radovudo"));
        if (!window.isEmpty())
            RunningApp::keys(window, {QStringLiteral("ctrl+v")});
        return window;
    };

    RunningApp app(home.path());
    const QString window = pasteOnANode(app);
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    const double before = processorSeconds(app.processId());
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("a picture cannot be used: The MNG picture")))
        << app.output().toStdString();
    EXPECT_LT(processorSeconds(app.processId()) - before, 1.5 * slowdown) << "the editor's own processor time";
    // The report comes once the wait (whose window, had it shown, has the same title) has ended.
    RunningApp::settle();
    const QString report = app.waitForWindow(QStringLiteral("Velquine"));
    ASSERT_FALSE(report.isEmpty());
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-pasted-picture-refused.png");
    RunningApp::keys(report, {QStringLiteral("Return")});
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();

    // A reader that never answers: the wait's window takes Ctrl+Q, and SIGTERM ends the wait too, each long before
    // the reader's time is up (which would refuse the picture).
    const QString reader = home.filePath(QStringLiteral("reader"));
    writeReader(reader, QStringLiteral("exec sleep 60"));
    for (const bool quit : {true, false}) {
        RunningApp waiting(home.path());
        waiting.setEnvironment(QStringLiteral("VELQUINE_PICTURE_READER"), reader);
        ASSERT_FALSE(pasteOnANode(waiting).isEmpty()) << waiting.output().toStdString();
        const QString progress = waiting.waitForWindow(QStringLiteral("Velquine"));
        ASSERT_FALSE(progress.isEmpty()) << "the wait's window";
        QElapsedTimer clock;
        clock.start();
        if (quit)
            RunningApp::keys(progress, {QStringLiteral("ctrl+q")});
        EXPECT_TRUE(quit ? waiting.waitForExit() : waiting.endWith(SIGTERM)) << waiting.output().toStdString();
        EXPECT_LT(clock.elapsed(), 10000) << quit;
        EXPECT_FALSE(waiting.output().contains(QStringLiteral("cannot be used"))) << waiting.output().toStdString();
    }

    // Ctrl+Q typed in the map's window while the picture is read, before the wait's window shows, is not lost:
    // the reading stops and the program ends.
    RunningApp early(home.path());
    early.setEnvironment(QStringLiteral("VELQUINE_PICTURE_READER"), reader);
    const QString mapWindow = pasteOnANode(early);
    ASSERT_FALSE(mapWindow.isEmpty()) << early.output().toStdString();
    QThread::msleep(300);
    QElapsedTimer clock;
    clock.start();
    RunningApp::keys(mapWindow, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(early.waitForExit()) << early.output().toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(early.output().contains(QStringLiteral("cannot be used"))) << early.output().toStdString();
}
