#pragma once

// What the end-to-end tests of keys typed while a map opens share: a big map whose open takes seconds, a window's
// frame remembered for a map, a map's bytes, and a title typed after Tab a letter at a time.

#include <gtest/gtest.h>

#include <QFile>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "document/DocumentFactory.h"
#include "document/VQDocument.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "RunningApp.h"

namespace velquine::testing {

// How a big map's nodes lie: in rows of so many, so far apart, each of one size.
struct MapGrid {
    int columns = 1000;
    Size pitch{200.0, 44.0};
    Size nodeSize{120.0, 32.0};
    bool rootSelected = false;
};

// A saved map of the given number of nodes, ten children to a node, its root "Big root"; big enough, at 120,000
// nodes and more, that its open shows the progress window for some seconds. A root given a size is selected and
// that large, so that a click anywhere near the middle of a window showing it lands on it.
inline void writeBigMap(const QString& path, int count, std::optional<Size> rootSize = std::nullopt, MapGrid grid = {})
{
    auto document = DocumentFactory::makeUntitledDocument();
    VQProject& project = document->projectForLoading();
    for (int i = 1; i <= count; ++i) {
        const std::optional<std::int64_t> parent = i > 1 ? std::optional<std::int64_t>((i - 2) / 10 + 1) : std::nullopt;
        Node node(i, parent, i == 1 ? project.projectStyle.current.rootNodeStyle : project.projectStyle.current.subNodeStyle);
        node.title = i == 1 ? std::string("Big root") : "Node " + std::to_string(i);
        node.center = {double(i % grid.columns) * grid.pitch.width, double(i / grid.columns) * grid.pitch.height};
        node.size = grid.nodeSize;
        if (i == 1 && rootSize) {
            node.center = {-rootSize->width, -rootSize->height};
            node.size = *rootSize;
            node.autoSize = false;
        }
        for (std::int64_t child = std::int64_t(i - 1) * 10 + 2; child <= std::min<std::int64_t>(std::int64_t(i) * 10 + 1, count); ++child)
            node.childrenUIDs.push_back(child);
        project.graph.setNode(node, i);
    }
    if (rootSize || grid.rootSelected)
        project.selectedNodeUIDs = {1};
    std::optional<std::string> error;
    ASSERT_TRUE(document->writeToURL(path.toStdString(), std::string(VQDocument::documentType), &error))
        << error.value_or("");
}

// A saved map of one root, titled so and selected, as large as asked: a click anywhere in the middle of its window's
// canvas lands on it.
inline void writeOneRootMap(const QString& path, const std::string& title, Size size)
{
    auto document = DocumentFactory::makeUntitledDocument();
    Node root = document->createRootNode(title, {0, 0}, false);
    root.size = size;
    root.autoSize = false;
    document->projectForLoading().graph.setNode(root, root.uid);
    document->projectForLoading().setSelectedNodes({root});
    std::optional<std::string> error;
    ASSERT_TRUE(document->writeToURL(path.toStdString(), std::string(VQDocument::documentType), &error))
        << error.value_or("");
}

inline QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tab, then the title typed a letter every letterDelay milliseconds, and Return, wherever the X server sends them.
inline void typeTitleAfterTab(const std::string& title, int letterDelay = 100)
{
    QStringList keys{QStringLiteral("Tab")};
    for (const char letter : title)
        keys << (letter == ' ' ? QStringLiteral("space") : QString(QChar(letter)));
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(letterDelay)} + keys);
    RunningApp::typeKeys({QStringLiteral("Return")});
}

// The map's window will show at the place and size given (its outer frame's), as if it had been closed there.
inline void rememberWindowFrame(const QString& home, const QString& map, const QRect& geometry)
{
    QWidget window;
    window.setGeometry(geometry);
    std::unique_ptr<UserDefaults> previous = UserDefaults::replaceStandard(
        UserDefaults::settingsFile((home + QStringLiteral("/xdg_config_home/Velquine/Velquine.ini")).toStdString()));
    WindowFrames::note(map.toStdString(), window.saveGeometry().toBase64().toStdString());
    UserDefaults::replaceStandard(std::move(previous));
}

} // namespace velquine::testing
