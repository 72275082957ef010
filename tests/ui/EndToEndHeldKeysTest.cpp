// The real program under a window manager: a click into another map while a big map opens takes the keys typed
// after it there, whole.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

#include "document/DocumentFactory.h"
#include "document/VQDocument.h"
#include "RunningApp.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

// A saved map of the given number of nodes, ten children to a node, its root "Big root" selected; big enough,
// at 200,000 nodes, that its open shows the progress window for some seconds.
void writeBigMap(const QString& path, int count)
{
    auto document = DocumentFactory::makeUntitledDocument();
    VQProject& project = document->projectForLoading();
    for (int i = 1; i <= count; ++i) {
        const std::optional<std::int64_t> parent = i > 1 ? std::optional<std::int64_t>((i - 2) / 10 + 1) : std::nullopt;
        Node node(i, parent, i == 1 ? project.projectStyle.current.rootNodeStyle : project.projectStyle.current.subNodeStyle);
        node.title = i == 1 ? std::string("Big root") : "Node " + std::to_string(i);
        node.center = {double(i % 1000) * 200.0, double(i / 1000) * 44.0};
        node.size = {120.0, 32.0};
        for (std::int64_t child = std::int64_t(i - 1) * 10 + 2; child <= std::min<std::int64_t>(std::int64_t(i) * 10 + 1, count); ++child)
            node.childrenUIDs.push_back(child);
        project.graph.setNode(node, i);
    }
    std::optional<std::string> error;
    ASSERT_TRUE(document->writeToURL(path.toStdString(), std::string(VQDocument::documentType), &error))
        << error.value_or("");
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Under a window manager, with a map in front, Ctrl+O of a big map; while it opens, a click into the first map,
// then Tab and a title typed a letter at a time, and Return: the title is saved whole as a new child in the map
// clicked, the opened map gets none of it and keeps its file, and no other title changes.
TEST(EndToEnd, UnderAWindowManagerAClickIntoAnotherMapDuringAnOpenTakesTheTitleTypedAfterIt)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString front = home.filePath(QStringLiteral("Front.radovudo"));
    writeSmallMap(front);
    RunningApp app(home.path());
    app.start({front});
    const QString frontWindow = app.waitForWindow(QStringLiteral("Front.radovudo"));
    ASSERT_FALSE(frontWindow.isEmpty()) << app.output().toStdString();
    const QString big = home.filePath(QStringLiteral("Big.radovudo"));
    writeBigMap(big, 200000);
    const QByteArray bigBytes = bytesOf(big);
    const auto frontTitles = titlesWithParentsOf(front);
    const std::string title = "Zk typed while waiting";
    RunningApp::keys(frontWindow, {QStringLiteral("ctrl+o")});
    const QString panel = app.waitForWindow(QStringLiteral("Open"));
    ASSERT_FALSE(panel.isEmpty()) << app.output().toStdString();
    RunningApp::type(panel, big);
    RunningApp::keys(panel, {QStringLiteral("Return")});
    ASSERT_FALSE(app.waitForWindow(QStringLiteral("Velquine")).isEmpty()) << app.output().toStdString();
    RunningApp::click(frontWindow, 40, 140); // on the canvas, clear of the progress window in the middle
    QStringList keys{QStringLiteral("Tab")};
    for (const char letter : title)
        keys << (letter == ' ' ? QStringLiteral("space") : QString(QChar(letter)));
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + keys);
    RunningApp::typeKeys({QStringLiteral("Return")});
    const QString opened = app.waitForWindow(QStringLiteral("Big.radovudo"));
    ASSERT_FALSE(opened.isEmpty()) << app.output().toStdString();
    RunningApp::screenshot("end-to-end-click-during-an-open.png");
    EXPECT_TRUE(within(30000, [&] { return titledIn(nodesOfFile(front), title); })) << "not saved whole in the map clicked";
    EXPECT_EQ(bytesOf(big), bigBytes) << "the opened map changed";
    auto changed = titlesWithParentsOf(front);
    std::erase_if(changed, [&](const auto& node) { return node.first == title; });
    EXPECT_EQ(changed, frontTitles) << "another title of the first map changed";
    RunningApp::keys(opened, {QStringLiteral("ctrl+w")});
    ASSERT_TRUE(app.waitForWindowGone(QStringLiteral("Big.radovudo"))) << app.output().toStdString();
    RunningApp::keys(frontWindow, {QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForExit()) << app.output().toStdString();
}
