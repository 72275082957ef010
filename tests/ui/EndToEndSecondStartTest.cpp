// The real program under a window manager, started again as a file manager or a terminal starts it while it runs:
// the later start hands its files to the running program and ends, and the window with the map (for a copy kept
// for recovery, the map it keeps) comes forward over the window the user works in; a running program that does
// not answer does not hold a later start up; two programs on one map (one that could not find the other) tell the
// user at once; and the open panel naming a map already open brings its window forward.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "base/FilePaths.h"
#include "RunningApp.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

// Another program's window, which the user clicks into and works in, in a corner no map window covers.
class OtherProgram {
public:
    OtherProgram()
    {
        process_.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("400x150+1450+1020"),
                                                    QStringLiteral("Another program")});
        QElapsedTimer clock;
        clock.start();
        while (window_.isEmpty() && clock.elapsed() < waitPatience && process_.state() != QProcess::NotRunning) {
            window_ = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                               QStringLiteral("^xmessage$")})
                          .section(u'\n', 0, 0);
            QThread::msleep(100); // a poll of another process's windows
        }
    }
    ~OtherProgram()
    {
        process_.kill();
        process_.waitForFinished(waitPatience);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Turned to as from a task bar and clicked into: the window manager gives it the keyboard, and has the user's
    // click there.
    bool turnTo() const
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_});
        RunningApp::click(window_, 20, 20);
        return within(waitPatience, [&] { return WindowManager::activeWindow() == window_; });
    }
    const QString& window() const { return window_; }

private:
    QProcess process_;
    QString window_;
};

// The program's visible windows whose title the regular expression finds.
QStringList windowsTitledLike(const RunningApp& app, const QString& pattern)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"), pattern})
        .split(u'\n', Qt::SkipEmptyParts);
}

// The program's visible windows with the whole title.
QStringList windowsTitled(const RunningApp& app, const QString& title)
{
    return windowsTitledLike(app, u'^' + QRegularExpression::escape(title) + u'$');
}

// Whether the window manager gives the window the keyboard within the patience.
bool comesForward(const QString& window)
{
    return within(waitPatience, [&] { return WindowManager::activeWindow() == window; });
}

// A later start of the program in the folder, naming the files as given there (none: no name).
void startIn(RunningApp& later, const QString& folder, const QStringList& files)
{
    later.startProgram(QStringLiteral("/bin/sh"),
                       QStringList{QStringLiteral("-c"), QStringLiteral("cd \"$1\" && shift && exec \"$0\" \"$@\""),
                                   QStringLiteral(VELQUINE_APP_PATH), folder}
                           + files);
}

} // namespace

// The program runs with two maps while the user works in another program. `velquine A.radovudo` (a name relative to
// the later start's folder) ends at once and leaves no program or window of its own; the running program's window
// of A comes forward over the other program's and takes the keyboard, and no second window of A opens. A later
// start naming a new map, one whose name is not UTF-8 text, opens it in the running program; one naming none brings
// forward the window used last.
TEST(EndToEndSecondStart, ALaterStartHandsItsMapsToTheRunningProgramAndEnds)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const struct RemovedByBytes {
        std::string folder;
        ~RemovedByBytes()
        {
            std::error_code error;
            std::filesystem::remove_all(toPath(folder + "/maps"), error);
        }
    } removed{home.path().toStdString()};
    const QString maps = home.filePath(QStringLiteral("maps"));
    ASSERT_TRUE(QDir().mkpath(maps));
    for (const char* name : {"A.radovudo", "B.radovudo", "C.radovudo"})
        writeSmallMap(maps + u'/' + QLatin1String(name));
    RunningApp app(home.path());
    app.start({maps + QStringLiteral("/A.radovudo"), maps + QStringLiteral("/B.radovudo")});
    const QString a = app.waitForWindow(QStringLiteral("A.radovudo"));
    const QString b = app.waitForWindow(QStringLiteral("B.radovudo"));
    ASSERT_FALSE(a.isEmpty() || b.isEmpty()) << app.output().toStdString();
    OtherProgram other;
    ASSERT_FALSE(other.window().isEmpty()) << "xmessage did not show";
    ASSERT_TRUE(other.turnTo());

    RunningApp later(home.path());
    QElapsedTimer clock;
    clock.start();
    startIn(later, maps, {QStringLiteral("A.radovudo")});
    EXPECT_TRUE(later.waitForExit()) << later.output().toStdString();
    EXPECT_LT(clock.elapsed(), 20000) << "a start that hands over ends at once";
    EXPECT_TRUE(comesForward(a)) << "active: " << WindowManager::activeWindow().toStdString() << ", A: "
                                 << a.toStdString() << ", other: " << other.window().toStdString();
    RunningApp::screenshot("end-to-end-second-start-brought-forward.png");
    EXPECT_EQ(windowsTitled(app, QStringLiteral("A.radovudo")).size(), 1);
    EXPECT_FALSE(later.output().contains(QStringLiteral("Welcome to Velquine"))) << later.output().toStdString();

    // A new map, from another folder, by a name that is not text.
    const std::string odd = maps.toStdString() + "/caf\xE9.radovudo";
    std::filesystem::copy_file(toPath((maps + QStringLiteral("/C.radovudo")).toStdString()), toPath(odd));
    ASSERT_TRUE(other.turnTo());
    RunningApp naming(home.path());
    naming.startNaming({odd});
    EXPECT_TRUE(naming.waitForExit()) << naming.output().toStdString();
    const QString cafe = app.waitForWindow(QStringLiteral("caf\uFFFD.radovudo"));
    ASSERT_FALSE(cafe.isEmpty()) << app.output().toStdString();
    EXPECT_TRUE(comesForward(cafe)) << "active: " << WindowManager::activeWindow().toStdString();

    // No name: the window used last, no new map.
    ASSERT_TRUE(other.turnTo());
    RunningApp bare(home.path());
    startIn(bare, home.path(), {});
    EXPECT_TRUE(bare.waitForExit()) << bare.output().toStdString();
    EXPECT_TRUE(comesForward(cafe)) << "active: " << WindowManager::activeWindow().toStdString();
    EXPECT_TRUE(windowsTitled(app, QStringLiteral("Untitled")).isEmpty());
    EXPECT_TRUE(app.running());
    app.stop();
}

// A running program that does not answer (stopped) holds a later start up only for a few seconds: the start then
// runs as a program of its own and shows the map; the stopped program, woken, leaves the map to it.
TEST(EndToEndSecondStart, AStoppedProgramDoesNotHoldALaterStartUp)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString first = home.filePath(QStringLiteral("First.radovudo"));
    const QString second = home.filePath(QStringLiteral("Second.radovudo"));
    writeSmallMap(first);
    writeSmallMap(second);
    RunningApp app(home.path());
    app.start({first});
    ASSERT_FALSE(app.waitForWindow(QStringLiteral("First.radovudo")).isEmpty()) << app.output().toStdString();
    ASSERT_EQ(::kill(pid_t(app.processId()), SIGSTOP), 0);
    RunningApp later(home.path());
    later.start({second});
    const QString own = later.waitForWindow(QStringLiteral("Second.radovudo"));
    ::kill(pid_t(app.processId()), SIGCONT);
    ASSERT_FALSE(own.isEmpty()) << later.output().toStdString();
    EXPECT_TRUE(later.output().contains(QStringLiteral("the running program did not answer")))
        << later.output().toStdString();
    // Awake, the first program answers later starts again: one naming its own map ends, and the map stays in one
    // window there. The map the stopped program was asked for in vain never opens there.
    RunningApp again(home.path());
    again.start({first});
    EXPECT_TRUE(again.waitForExit()) << again.output().toStdString();
    EXPECT_EQ(windowsTitled(app, QStringLiteral("First.radovudo")).size(), 1);
    EXPECT_TRUE(windowsTitled(app, QStringLiteral("Second.radovudo")).isEmpty()) << app.whyNoWindow().toStdString();
    later.stop();
    app.stop();
}

// Two programs on one map (the second started where it cannot find the first): once the second has saved the map,
// the first's next automatic save tells in its window that another program changed the file, its title keeps its
// "*", the file keeps the other program's version, and the first's edit is kept in a copy for recovery.
TEST(EndToEndSecondStart, TwoProgramsOnOneMapTellTheFirstAtItsNextAutomaticSave)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString map = home.filePath(QStringLiteral("Shared.radovudo"));
    writeSmallMap(map);
    RunningApp first(home.path());
    first.start({map});
    const QString mine = first.waitForWindow(QStringLiteral("Shared.radovudo"));
    ASSERT_FALSE(mine.isEmpty()) << first.output().toStdString();
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    RunningApp second(home.path());
    second.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), elsewhere);
    second.start({map});
    const QString theirs = second.waitForWindow(QStringLiteral("Shared.radovudo"));
    ASSERT_FALSE(theirs.isEmpty()) << second.output().toStdString();

    RunningApp::keys(theirs, {QStringLiteral("Tab")});
    RunningApp::settle();
    RunningApp::type(theirs, QStringLiteral("From the second"));
    RunningApp::keys(theirs, {QStringLiteral("Return"), QStringLiteral("ctrl+s")});
    ASSERT_TRUE(within(waitPatience, [&] { return titledIn(nodesOfFile(map), "From the second"); }))
        << second.output().toStdString();

    RunningApp::keys(mine, {QStringLiteral("Tab")});
    RunningApp::settle();
    RunningApp::type(mine, QStringLiteral("From the first"));
    RunningApp::keys(mine, {QStringLiteral("Return")});
    EXPECT_TRUE(first.waitForOutput(QStringLiteral("shown in the window of Shared.radovudo: The file of the document "
                                                   "\u201cShared.radovudo\u201d was changed by another application.")))
        << first.output().toStdString();
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-two-programs-on-one-map.png");
    EXPECT_FALSE(first.waitForWindow(QStringLiteral("Shared.radovudo*")).isEmpty());
    EXPECT_TRUE(within(waitPatience, [&] { return contains(recoveredTitles(home.path()), "From the first"); }));
    EXPECT_TRUE(titledIn(nodesOfFile(map), "From the second"));
    EXPECT_FALSE(titledIn(nodesOfFile(map), "From the first"));
    second.stop();
    first.stop();
}

// With two maps open, Ctrl+O in one naming the other's file brings the other's window forward, with the keyboard,
// and opens no second window.
TEST(EndToEndSecondStart, OpeningAMapAlreadyOpenBringsItsWindowForward)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString a = home.filePath(QStringLiteral("A.radovudo"));
    const QString b = home.filePath(QStringLiteral("B.radovudo"));
    writeSmallMap(a);
    writeSmallMap(b);
    RunningApp app(home.path());
    app.start({a, b});
    const QString windowA = app.waitForWindow(QStringLiteral("A.radovudo"));
    const QString windowB = app.waitForWindow(QStringLiteral("B.radovudo"));
    ASSERT_FALSE(windowA.isEmpty() || windowB.isEmpty()) << app.output().toStdString();
    // B, opened last, is in front with the keyboard.
    app.openWithThePanel(windowB, a);
    EXPECT_TRUE(comesForward(windowA)) << "active: " << WindowManager::activeWindow().toStdString() << ", A: "
                                       << windowA.toStdString() << ", B: " << windowB.toStdString();
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-open-panel-brought-forward.png");
    EXPECT_EQ(windowsTitled(app, QStringLiteral("A.radovudo")).size(), 1);
    app.stop();
}

// A later start naming a copy kept for recovery that waits for a later start (more were kept than a start reopens)
// hands it to the running program, which shows it as the map it keeps, named as before: that map's window comes
// forward over the window the user works in, not the window used last; so it does when the copy is named again.
TEST(EndToEndSecondStart, ALaterStartNamingAWaitingRecoveryCopyBringsItsMapForward)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString left = home.filePath(QStringLiteral("xdg_data_home/io.kelvarn.velquine/Recovery/"
                                                      "0A4E8C16-1F52-4E43-9C35-3A8E2A1B7D00"));
    ASSERT_TRUE(QDir().mkpath(left));
    const QString map = home.filePath(QStringLiteral("copy.radovudo"));
    writeSmallMap(map);
    for (int number = 1; number <= 11; ++number) {
        const QString id = QStringLiteral("6B0C3D0E-5A43-4E7F-8B7C-2C7C8D0F1A%1").arg(number, 2, 10, QChar(u'0'));
        ASSERT_TRUE(QFile::copy(map, left + u'/' + id + QStringLiteral(".radovudo")));
        QFile description(left + u'/' + id + QStringLiteral(".json"));
        ASSERT_TRUE(description.open(QIODevice::WriteOnly));
        description.write(QStringLiteral("{\"untitled\": %1}").arg(number).toUtf8());
    }
    RunningApp app(home.path());
    app.start({});
    // Told once the ten maps are shown, when no progress window, also titled "Velquine", is left.
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("shown: 1 more map with unsaved changes"))) << app.output().toStdString();
    const QString report = app.waitForWindow(QStringLiteral("Velquine"));
    ASSERT_FALSE(report.isEmpty()) << app.output().toStdString();
    RunningApp::keys(report, {QStringLiteral("Return")});
    ASSERT_TRUE(app.waitForWindowGone(QStringLiteral("Velquine")));
    const QString untitled = QStringLiteral("^Untitled( [0-9]+)?\\*$");
    const QStringList shown = windowsTitledLike(app, untitled);
    ASSERT_EQ(shown.size(), 10);
    QStringList waiting;
    for (QDirIterator copies(left, {QStringLiteral("*.radovudo")}, QDir::Files); copies.hasNext();)
        waiting << copies.next();
    ASSERT_EQ(waiting.size(), 1);
    OtherProgram other;
    ASSERT_FALSE(other.window().isEmpty()) << "xmessage did not show";
    ASSERT_TRUE(other.turnTo());

    RunningApp later(home.path());
    later.start(waiting);
    EXPECT_TRUE(later.waitForExit()) << later.output().toStdString();
    QStringList added;
    EXPECT_TRUE(within(waitPatience, [&] {
        added = windowsTitledLike(app, untitled);
        for (const QString& window : shown)
            added.removeAll(window);
        return added.size() == 1;
    })) << app.output().toStdString();
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(comesForward(added[0])) << "active: " << WindowManager::activeWindow().toStdString() << ", added: "
                                        << added[0].toStdString() << ", other: " << other.window().toStdString();
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-second-start-recovery-copy.png");
    EXPECT_FALSE(QFileInfo::exists(waiting[0]));

    // Named again, where the program keeps it now, while the user had another map and then the other program: the
    // copy's map comes forward again, and no second window of it opens.
    QString taken;
    for (QDirIterator copies(home.filePath(QStringLiteral("xdg_data_home/io.kelvarn.velquine/Recovery")),
                             {QFileInfo(waiting[0]).fileName()}, QDir::Files, QDirIterator::Subdirectories);
         copies.hasNext();)
        taken = copies.next();
    ASSERT_FALSE(taken.isEmpty());
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown[0]});
    ASSERT_TRUE(comesForward(shown[0]));
    ASSERT_TRUE(other.turnTo());
    RunningApp again(home.path());
    again.start({taken});
    EXPECT_TRUE(again.waitForExit()) << again.output().toStdString();
    EXPECT_TRUE(comesForward(added[0])) << "active: " << WindowManager::activeWindow().toStdString() << ", added: "
                                        << added[0].toStdString() << ", other: " << other.window().toStdString();
    EXPECT_EQ(windowsTitledLike(app, untitled).size(), 11);
    app.stop();
}
