// The real program under a window manager, driven by the keyboard as a user does: a key with Alt, Ctrl or Super
// types nothing on a node while Shift and AltGr do; Ctrl+Q ends the program from a popup of ours; a launch naming
// several files that cannot be opened tells of them in one report, from which Ctrl+Q ends the program.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "RunningApp.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

// The X server's keyboard layout is the German one, whose AltGr (ISO_Level3_Shift) with Q gives "@", while this
// lives; the US one again after.
class GermanKeyboard {
public:
    GermanKeyboard() { set = layout(QStringLiteral("de")); }
    ~GermanKeyboard() { layout(QStringLiteral("us")); }
    GermanKeyboard(const GermanKeyboard&) = delete;
    GermanKeyboard& operator=(const GermanKeyboard&) = delete;
    bool set = false;

private:
    static bool layout(const QString& name)
    {
        QProcess tool;
        tool.start(QStringLiteral("setxkbmap"), {name});
        return tool.waitForFinished(waitPatience) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
};

// The program's visible windows, whatever their title (a popup has none).
QStringList visibleWindows(const RunningApp& app)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"), QString()})
        .split(u'\n', Qt::SkipEmptyParts);
}

// The program's visible windows with the whole title.
QStringList windowsTitled(const RunningApp& app, const QString& title)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"),
                    u'^' + QRegularExpression::escape(title) + u'$'})
        .split(u'\n', Qt::SkipEmptyParts);
}

// Starts the program on a saved map of "Root" and its child "Alpha", the child selected; the map's window.
QString startedOnSmallMap(RunningApp& app, const QString& map)
{
    writeSmallMap(map);
    app.start({map});
    return app.waitForWindow(QFileInfo(map).fileName());
}

} // namespace

// Alt, Ctrl or Super with a letter never starts the selected node's title editor, Alt+D, the access key of a
// question's "Don't Save", among them; Shift with a letter does, and so does AltGr. Ctrl+Q then saves what was typed.
TEST(EndToEndKeys, OnlyTextWithShiftOrAltGrStartsANodesTitleEditor)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    GermanKeyboard keyboard;
    ASSERT_TRUE(keyboard.set);
    QTemporaryDir home;
    const QString map = home.filePath(QStringLiteral("Keys.radovudo"));
    RunningApp app(home.path());
    const QString window = startedOnSmallMap(app, map);
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    // On "Alpha": a title editor opened by any of these would take the "B" typed next into the title.
    RunningApp::keys(window, {QStringLiteral("alt+x"), QStringLiteral("alt+k"), QStringLiteral("alt+d"),
                              QStringLiteral("ctrl+k"), QStringLiteral("super+x"), QStringLiteral("super+k")});
    RunningApp::keys(window, {QStringLiteral("shift+b"), QStringLiteral("Return")});
    // On the root: AltGr+Q is "@".
    RunningApp::keys(window, {QStringLiteral("Home"), QStringLiteral("ISO_Level3_Shift+q"), QStringLiteral("Return")});
    RunningApp::screenshot("end-to-end-keys-typing.png");
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
    EXPECT_EQ(sortedTitlesOf(map), (std::vector<std::string>{"@", "B"}));
}

// With the emoji palette up over a title being typed, Ctrl+Q ends the program, and the title is in the map's file.
TEST(EndToEndKeys, CtrlQWithTheEmojiPaletteUpEndsTheProgramWithTheEdit)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString map = home.filePath(QStringLiteral("Emoji.radovudo"));
    RunningApp app(home.path());
    const QString window = startedOnSmallMap(app, map);
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    RunningApp::type(window, QStringLiteral("Kept"));
    const QStringList before = visibleWindows(app);
    RunningApp::keys(window, {QStringLiteral("ctrl+period")});
    ASSERT_TRUE(within(waitPatience, [&] { return visibleWindows(app).size() > before.size(); }))
        << app.whyNoWindow().toStdString();
    RunningApp::screenshot("end-to-end-keys-emoji-palette.png");
    // Wherever the X server sends it: the palette holds the keyboard.
    RunningApp::typeKeys({QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.whyNoWindow().toStdString();
    EXPECT_EQ(sortedTitlesOf(map), (std::vector<std::string>{"Kept", "Root"}));
}

// A launch naming two maps and three files that cannot be opened, with a copy of unsaved changes that cannot be
// read, shows the maps and one report; Ctrl+Q on the report ends the program.
TEST(EndToEndKeys, ALaunchOfManyFilesSomeBadShowsOneReportAndCtrlQEndsTheProgram)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString first = home.filePath(QStringLiteral("First.radovudo"));
    const QString second = home.filePath(QStringLiteral("Second.radovudo"));
    writeSmallMap(first);
    writeSmallMap(second);
    const QString damaged = home.filePath(QStringLiteral("Damaged.radovudo"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    ASSERT_TRUE(QDir().mkdir(home.filePath(QStringLiteral("Folder.radovudo"))));
    const QString copies = home.filePath(QStringLiteral("xdg_data_home/io.kelvarn.velquine/Recovery/"
                                                         "0A4E8C16-1F52-4E43-9C35-3A8E2A1B7D00"));
    ASSERT_TRUE(QDir().mkpath(copies));
    QFile copy(copies + QStringLiteral("/6B0C3D0E-5A43-4E7F-8B7C-2C7C8D0F1A2B.radovudo"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("broken");
    copy.close();

    RunningApp app(home.path());
    app.start({first, damaged, home.filePath(QStringLiteral("Missing.radovudo")), second,
               home.filePath(QStringLiteral("Folder.radovudo"))});
    ASSERT_FALSE(app.waitForWindow(QStringLiteral("Second.radovudo")).isEmpty()) << app.output().toStdString();
    const QString report = app.waitForWindow(QStringLiteral("Velquine"));
    ASSERT_FALSE(report.isEmpty()) << app.output().toStdString();
    // Shown once every file was tried: the maps' windows are up, and no other report follows.
    EXPECT_FALSE(app.waitForWindow(QStringLiteral("First.radovudo")).isEmpty());
    RunningApp::screenshot("end-to-end-keys-one-report.png");
    EXPECT_EQ(windowsTitled(app, QStringLiteral("Velquine")).size(), 1);
    RunningApp::keys(report, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.whyNoWindow().toStdString();
}
