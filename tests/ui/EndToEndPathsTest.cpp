// The real program under a window manager keeps each map by the path the kernel read it from: a map opened through
// a linked folder is reopened from Open Recent, and its window's place kept, as that file; and Save As of a map
// whose name is not UTF-8 text offers a name that replaces no other map.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

#include "base/FilePaths.h"
#include "platform/RecentDocuments.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "RunningApp.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings the program run with the home folder wrote, as the standard ones while it lives.
class ProgramSettings {
public:
    explicit ProgramSettings(const QString& home)
        : previous_(UserDefaults::replaceStandard(UserDefaults::settingsFile(
              (home + QStringLiteral("/xdg_config_home/Velquine/Velquine.ini")).toStdString())))
    {
    }
    ~ProgramSettings() { UserDefaults::replaceStandard(std::move(previous_)); }
    ProgramSettings(const ProgramSettings&) = delete;
    ProgramSettings& operator=(const ProgramSettings&) = delete;

private:
    std::unique_ptr<UserDefaults> previous_;
};

// A child titled so added to the selected node, Ctrl+S, and the map's window closed with Ctrl+W (the last window:
// the program ends).
void addChildSaveAndClose(RunningApp& app, const QString& window, const QString& title)
{
    RunningApp::keys(window, {QStringLiteral("Tab")});
    RunningApp::settle();
    RunningApp::type(window, title);
    RunningApp::keys(window, {QStringLiteral("Return"), QStringLiteral("ctrl+s"), QStringLiteral("ctrl+w")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
}

} // namespace

// In a folder holding jump -> realdir/deep, `velquine jump/../m.radovudo` reads realdir/m.radovudo; a map of the
// same name stands where the path leads by its names alone. The edit goes into the map read, Open Recent names it
// and reopens it in a later run, its window's frame is kept for it, and the other map is never touched.
TEST(EndToEnd, AMapOpenedThroughALinkedFolderIsReopenedFromOpenRecentAsTheFileRead)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString top = home.filePath(QStringLiteral("top"));
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/realdir/deep")));
    std::filesystem::create_symlink("realdir/deep", (top + QStringLiteral("/jump")).toStdString());
    const QString read = top + QStringLiteral("/realdir/m.radovudo");
    const QString byNames = top + QStringLiteral("/m.radovudo");
    writeSmallMap(read);
    writeSmallMap(byNames);
    const QByteArray byNamesBytes = bytesOf(byNames);

    RunningApp first(home.path());
    first.startProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && exec \"$0\" jump/../m.radovudo"),
                                                    QStringLiteral(VELQUINE_APP_PATH), top});
    const QString window = first.waitForWindow(QStringLiteral("m.radovudo"));
    ASSERT_FALSE(window.isEmpty()) << first.output().toStdString();
    addChildSaveAndClose(first, window, QStringLiteral("Typed at start"));
    EXPECT_TRUE(titledIn(nodesOfFile(read), "Typed at start"));
    {
        const ProgramSettings settings(home.path());
        const std::vector<std::string> recent = RecentDocuments::paths();
        ASSERT_EQ(recent.size(), 1u);
        EXPECT_EQ(recent.front(), canonicalPath(read.toStdString()));
        EXPECT_TRUE(WindowFrames::frame(read.toStdString())) << "the window's frame is not kept for the map read";
        EXPECT_FALSE(WindowFrames::frame(byNames.toStdString()));
    }

    // A later run: File, Open Recent, its first item.
    RunningApp later(home.path());
    later.start({});
    const QString untitled = later.waitForWindow(QStringLiteral("Untitled"));
    ASSERT_FALSE(untitled.isEmpty()) << later.output().toStdString();
    RunningApp::keys(untitled, {QStringLiteral("alt+f")});
    RunningApp::settle();
    RunningApp::typeKeys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right")});
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-open-recent-after-a-linked-folder.png");
    RunningApp::typeKeys({QStringLiteral("Return")});
    const QString reopened = later.waitForWindow(QStringLiteral("m.radovudo"));
    ASSERT_FALSE(reopened.isEmpty()) << later.output().toStdString();
    RunningApp::keys(untitled, {QStringLiteral("ctrl+w")});
    ASSERT_TRUE(later.waitForWindowGone(QStringLiteral("Untitled"))) << later.output().toStdString();
    addChildSaveAndClose(later, reopened, QStringLiteral("Typed after Open Recent"));
    EXPECT_TRUE(titledIn(nodesOfFile(read), "Typed after Open Recent"));
    EXPECT_EQ(bytesOf(byNames), byNamesBytes) << "the map of the same name by the path's names was changed";
}

// Save As of caf\xE9.radovudo beside caf\uFFFD.radovudo (another map, whose name is what the panel shows for the
// first): Return saves the map under a name of its own, and the other map is left as it was, nothing asked.
TEST(EndToEnd, SaveAsOfAMapNamedInBytesThatAreNotTextNeverReplacesAnotherMapWithReturn)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    // QTemporaryDir removes only files whose names are text.
    const struct RemovedByBytes {
        std::string folder;
        ~RemovedByBytes()
        {
            std::error_code error;
            std::filesystem::remove_all(toPath(folder), error);
        }
    } removed{home.path().toStdString()};
    const std::string map = home.path().toStdString() + "/caf\xE9.radovudo";
    writeSmallMap(home.filePath(QStringLiteral("written.radovudo")));
    std::filesystem::rename(toPath(home.filePath(QStringLiteral("written.radovudo")).toStdString()), toPath(map));
    const QString other = home.filePath(QStringLiteral("caf\uFFFD.radovudo"));
    writeSmallMap(other);
    const QByteArray otherBytes = bytesOf(other);

    RunningApp app(home.path());
    app.startNaming({map});
    QString window;
    ASSERT_TRUE(within(waitPatience, [&] {
        window = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(app.processId()), QStringLiteral("--name"),
                          QStringLiteral("^caf.*\\.radovudo$")})
                     .section(u'\n', 0, 0);
        return !window.isEmpty() || !app.running();
    }));
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    RunningApp::keys(window, {QStringLiteral("ctrl+shift+s")});
    const QString panel = app.waitForWindow(QStringLiteral("Save As"));
    ASSERT_FALSE(panel.isEmpty()) << app.output().toStdString();
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-save-as-of-a-name-not-text.png");
    RunningApp::keys(panel, {QStringLiteral("Return")});
    const QString saved = app.waitForWindow(QStringLiteral("caf_.radovudo"));
    RunningApp::screenshot("end-to-end-save-as-of-a-name-not-text-after-return.png");
    EXPECT_FALSE(saved.isEmpty()) << "the map was not saved under a name of its own";
    EXPECT_TRUE(titledIn(nodesOfFile(home.filePath(QStringLiteral("caf_.radovudo"))), "Alpha"));
    EXPECT_EQ(bytesOf(other), otherBytes) << "another map was replaced";
    EXPECT_TRUE(std::filesystem::exists(toPath(map)));
}
