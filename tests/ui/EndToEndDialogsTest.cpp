// The real program's dialogs driven as a user does (xdotool on the test's X display): printing a map whose name
// holds markup asks its questions at once and opens nothing the name names, a file name typed into the Open panel
// is reported as it is, and the question on closing an unsaved map answers to its access keys.

#include "support/MarkupShown.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "RunningApp.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

// The program's visible windows with the whole title, newest last.
QStringList windowsTitled(const RunningApp& app, const QString& title)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"),
                    u'^' + QRegularExpression::escape(title) + u'$'})
        .split(u'\n', Qt::SkipEmptyParts);
}

// Whether the program shows that many windows with the title within 20 s.
bool showsWindows(const RunningApp& app, const QString& title, qsizetype count)
{
    return within(waitPatience, [&] { return windowsTitled(app, title).size() == count; });
}

// A map of a root and a child named with markup that reads /dev/zero and a picture of the disk, and the picture.
struct MarkupNamedMap {
    QTemporaryDir home;
    QString picture = home.filePath(QStringLiteral("secret.png"));
    QString name = QStringLiteral("<img src=%2Fdev%2Fzero width=50> ") + test::namingPicture(picture, QStringLiteral("z"));
    QString map = home.filePath(name + QStringLiteral(".radovudo"));
    // The PDF the print dialog offers: in the home folder, named after the map, its brackets look-alikes.
    QString pdf = home.filePath(QString(name).replace(u'<', u'\u2039').replace(u'>', u'\u203A') + QStringLiteral(".pdf"));

    MarkupNamedMap()
    {
        EXPECT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(picture));
        writeSmallMap(map);
    }
};

// Starts the program on the map, with an address space small enough that reading /dev/zero fails it at once; the
// map's window (found by the end of its title, the rest being no pattern xdotool reads as it is).
QString started(RunningApp& app, const MarkupNamedMap& named)
{
    app.limitAddressSpace(rlim_t(1) << 30);
    app.start({named.map});
    QString window;
    within(waitPatience, [&] {
        window = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"),
                          QStringLiteral(" z\\.radovudo$")})
                     .section(u'\n', 0, 0);
        return !window.isEmpty() || !app.running();
    });
    return window;
}

// Ctrl+P, and Return on the print dialog; true once the dialog has gone.
bool printedWithReturn(RunningApp& app, const QString& window)
{
    RunningApp::keys(window, {QStringLiteral("ctrl+p")});
    const QString dialog = app.waitForWindow(QStringLiteral("Print"));
    if (dialog.isEmpty())
        return false;
    RunningApp::keys(dialog, {QStringLiteral("Return")});
    return app.waitForWindowGone(QStringLiteral("Print"));
}

// Ctrl+P, Return on the print dialog, and the question it asks of the PDF file answered with Return (its default,
// No, or OK); the print dialog is then cancelled. True when each came.
bool printAskedAndCancelled(RunningApp& app, const QString& window, const char* screenshot)
{
    RunningApp::keys(window, {QStringLiteral("ctrl+p")});
    const QString dialog = app.waitForWindow(QStringLiteral("Print"));
    if (dialog.isEmpty())
        return false;
    RunningApp::keys(dialog, {QStringLiteral("Return")});
    if (!showsWindows(app, QStringLiteral("Print"), 2))
        return false;
    RunningApp::screenshot(screenshot);
    RunningApp::keys(windowsTitled(app, QStringLiteral("Print")).constLast(), {QStringLiteral("Return")});
    if (!showsWindows(app, QStringLiteral("Print"), 1))
        return false;
    RunningApp::keys(dialog, {QStringLiteral("Escape")});
    return app.waitForWindowGone(QStringLiteral("Print"));
}

// A child typed under the root, left unsaved.
void typeChild(const QString& window, const QString& title)
{
    RunningApp::keys(window, {QStringLiteral("Tab")});
    RunningApp::settle();
    RunningApp::type(window, title);
    RunningApp::keys(window, {QStringLiteral("Return")});
}

} // namespace

// Printed, edited, printed again: the print dialog asks whether to replace the PDF of the first print, the program
// answering all along; Ctrl+Q then ends it with the edit saved.
TEST(EndToEnd, PrintingTwiceAMapNamedWithMarkupAsksAtOnceAndKeepsTheEdit)
{
    MarkupNamedMap named;
    test::FileOpens opens(named.picture);
    RunningApp app(named.home.path());
    const QString window = started(app, named);
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    ASSERT_TRUE(printedWithReturn(app, window)) << app.output().toStdString();
    EXPECT_TRUE(within(waitPatience, [&] { return QFile::exists(named.pdf); }))
        << QDir(named.home.path()).entryList().join(u'\n').toStdString();

    typeChild(window, QStringLiteral("Kept"));
    EXPECT_TRUE(printAskedAndCancelled(app, window, "end-to-end-print-replace-question.png"))
        << app.whyNoWindow().toStdString();
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
    EXPECT_TRUE(titledIn(nodesOfFile(named.map), "Kept"));
    EXPECT_EQ(opens.count(), 0) << "the picture the name holds was read";
}

// A folder where the PDF would go: the print dialog says so at once, and the edit made before is kept.
TEST(EndToEnd, PrintingAMapNamedWithMarkupWhereAFolderIsSaysSoAndKeepsTheEdit)
{
    MarkupNamedMap named;
    ASSERT_TRUE(QDir().mkdir(named.pdf));
    test::FileOpens opens(named.picture);
    RunningApp app(named.home.path());
    const QString window = started(app, named);
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    typeChild(window, QStringLiteral("Kept"));
    EXPECT_TRUE(printAskedAndCancelled(app, window, "end-to-end-print-folder-warning.png"))
        << app.whyNoWindow().toStdString();
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
    EXPECT_TRUE(titledIn(nodesOfFile(named.map), "Kept"));
    EXPECT_EQ(opens.count(), 0) << "the picture the name holds was read";
}

// A name that reads a device and a picture, typed into the Open panel for a file that is not there: the panel's
// own report of it (a message box of Qt's, which the program does not make) shows the name as it is, and
// nothing it names is opened. The program's start-up alone makes that report plain.
TEST(EndToEnd, AMissingFileNamedWithMarkupInTheOpenPanelIsReportedAsItIs)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("named")));
    const QString picture = home.filePath(QStringLiteral("named/secret.png"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(picture));
    test::FileOpens opens(picture);
    test::PipeOpens device(home.filePath(QStringLiteral("named/endless")));
    const QString name = test::namingPicture(home.filePath(QStringLiteral("named/endless")), QStringLiteral(""))
        + test::namingPicture(picture, QStringLiteral("z"));
    RunningApp app(home.path());
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    ASSERT_NO_FATAL_FAILURE(app.openWithThePanel(untitled, home.filePath(name)));
    // The report comes over the panel, with the panel's title.
    ASSERT_TRUE(showsWindows(app, QStringLiteral("Open"), 2)) << app.whyNoWindow().toStdString();
    RunningApp::screenshot("end-to-end-open-missing-markup-name.png");
    const QStringList open = windowsTitled(app, QStringLiteral("Open"));
    RunningApp::keys(open.constLast(), {QStringLiteral("Return")});
    ASSERT_TRUE(showsWindows(app, QStringLiteral("Open"), 1)) << app.whyNoWindow().toStdString();
    RunningApp::keys(windowsTitled(app, QStringLiteral("Open")).constFirst(), {QStringLiteral("Escape")});
    EXPECT_TRUE(app.waitForWindowGone(QStringLiteral("Open")));
    EXPECT_EQ(device.count(), 0) << "the device the name names was read";
    EXPECT_EQ(opens.count(), 0) << "the picture the name names was read";
    RunningApp::keys(untitled, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
}

// Alt+D on the question that closing an unsaved map asks is "Don't Save": the map closes, and nothing of it is kept.
TEST(EndToEnd, TheQuestionOnClosingAnUnsavedMapAnswersDontSaveToItsAccessKey)
{
    QTemporaryDir home;
    RunningApp app(home.path());
    app.start({});
    const QString untitled = app.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << app.output().toStdString();
    typeRootNode(untitled, QStringLiteral("Dropped"));
    EXPECT_TRUE(within(waitPatience, [&] { return contains(recoveredTitles(home.path()), "Dropped"); }));
    RunningApp::keys(untitled, {QStringLiteral("ctrl+w")});
    const QString question = app.waitForWindow(QStringLiteral("Velquine"));
    ASSERT_FALSE(question.isEmpty()) << app.output().toStdString();
    RunningApp::screenshot("end-to-end-save-question-access-keys.png");
    RunningApp::keys(question, {QStringLiteral("alt+d")});
    EXPECT_TRUE(within(waitPatience, [&] {
        const QString shown = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"),
                                       QStringLiteral(".")});
        return !app.running() || !shown.split(u'\n').contains(untitled);
    })) << "the map's window stays";
    EXPECT_TRUE(within(waitPatience, [&] { return !contains(recoveredTitles(home.path()), "Dropped"); }))
        << "the map was kept for recovery";
}
