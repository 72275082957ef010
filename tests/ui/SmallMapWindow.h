/*
 * Builds a small document in one editing session, clears its undo history, then opens a sized
 * editor window on it and waits until it is active, with queued work drained. Accessors reach the
 * canvas, scroll view and undo manager through the window's pane controllers. The settings scope
 * is declared first, so it exists before the constructor body runs and outlives both document and
 * window.
 */
#pragma once

// An editor window on a map of a root and one child ("Root", "Alpha"), shown and active, with private
// settings and an empty undo stack.

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "canvas/GraphView.h"
#include "document/DocumentFactory.h"
#include "document/VQDocument.h"
#include "editor/EditorPanes.h"
#include "editor/MindMapEditorWindowController.h"
#include "kit/ScrollView.h"
#include "model/project/FactorySettings.h"
#include "model/style/ProjectStyle.h"
#include "platform/RunLoop.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "support/QtWait.h"

namespace velquine::test {

struct SmallMapWindow {
    ScopedStandardUserDefaults scope;
    std::shared_ptr<VQDocument> document;
    std::unique_ptr<MindMapEditorWindowController> window;
    // These are placeholders that the constructor overwrites; use node() to read a node's current
    // state.
    Node root = Node(0, std::nullopt, NodeStyle());
    Node child = Node(0, std::nullopt, NodeStyle());

    // dark: the window in the dark appearance, the map in a dark theme.
    explicit SmallMapWindow(bool dark = false)
    {
        registerFactoryDefaults();
        if (dark)
            scope.defaults().set("userInterfaceStyle", "UserInterfaceStyleDark");
        document = DocumentFactory::makeUntitledDocument();
        document->beginEditingSession("Build");
        root = document->createRootNode("Root", {0, 0}, false);
        child = *document->createChildNode(root, "Alpha", std::nullopt, true, false);
        if (dark)
            document->applyStyleToDocument(ProjectStyle::cyber(), true, true, true);
        // Clearing the actions after the commit keeps the built map out of undo, so each test
        // starts with nothing to undo.
        document->commitEditingSession();
        document->undoManager()->removeAllActions();
        window = std::make_unique<MindMapEditorWindowController>(document, QStringLiteral("Untitled"));
        // The unique_ptr owns the window, so closing it must not also delete it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1200, 800);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), waitPatience));
        RunLoop::drain();
    }
    GraphView* canvas() const { return window->contentViewController()->editorContentViewController()->graphView(); }
    ScrollView* scrollView() const
    {
        return window->contentViewController()->editorContentViewController()->scrollView();
    }
    UndoManager& undo() const { return *document->undoManager(); }
    Node node(std::int64_t uid) const { return *document->project().graph.node(uid); }
    void select(const std::vector<Node>& nodes)
    {
        document->projectForLoading().setSelectedNodes(nodes);
        // The selection is written to the project directly, so listeners are told by hand.
        document->notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeSelection(); });
        RunLoop::drain();
    }
    // The canvas widget's pixel showing the canvas point.
    QPoint widgetPoint(Point point) const
    {
        // A zero-size rect maps just the point; its top-left, rounded, is the pixel.
        return canvas()->widgetRectFromLayer(Rect(point.x, point.y, 0, 0)).topLeft().toPoint();
    }
};

} // namespace velquine::test
