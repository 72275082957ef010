// Keys typed while the program keeps the user waiting, sent through the X server as a keyboard sends them: Ctrl+W
// typed in a map's window while another map opens ends the open only, and the keys typed while an export runs are
// the map's once it ends.

#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/DocumentCommands.h"
#include "app/DocumentWindows.h"
#include "canvas/CanvasRenderer.h"
#include "document/GraphRenderer.h"
#include "document/VQDocument.h"
#include "editor/MindMapEditorWindowController.h"
#include "exportui/ExportWindowController.h"
#include "ExportWindowSupport.h"
#include "kit/HeldKeys.h"
#include "kit/InputInOrder.h"
#include "kit/ProgressWindow.h"
#include "platform/LongWork.h"
#include "platform/RunLoop.h"
#include "SmallMapWindow.h"
#include "support/WindowManager.h"
#include "support/XKeys.h"
#include "UiTestSupport.h"

using namespace velquine;
using velquine::testing::XKeys;

namespace {

// The program's windows, whose opens read their file only once let through (at most 10 s), or cancelled.
struct SlowOpens : DocumentWindows {
    std::atomic<bool> shut = false;
    std::atomic<bool> reading = false;
    std::shared_ptr<Document> makeDocument(const std::string& path) override
    {
        reading = true;
        for (int waited = 0; shut && !LongWork::cancelled() && waited < 1000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        reading = false;
        return DocumentWindows::makeDocument(path);
    }
};

void writeMap(const std::string& path, const std::string& title)
{
    VQDocument made;
    made.beginEditingSession("New Root Node");
    made.createRootNode(title, Point{0, 0}, true);
    made.commitEditingSession();
    std::optional<std::string> error;
    EXPECT_TRUE(made.writeToURL(path, std::string(VQDocument::documentType), &error)) << error.value_or("");
}

} // namespace

// Ctrl+W typed in the window of the map in front while another map opens cancels the open, as Escape does; the
// window it was typed in stays, with its map: the window being made was the one the key was for.
TEST(WaitKeys, CtrlWTypedInAMapsWindowDuringAnOpenEndsTheOpenOnly)
{
    XKeys keys;
    ASSERT_TRUE(keys.available()) << "the test needs an X server";
    ScopedStandardUserDefaults settings;
    QTemporaryDir dir;
    const std::string first = dir.filePath(QStringLiteral("First.radovudo")).toStdString();
    const std::string second = dir.filePath(QStringLiteral("Second.radovudo")).toStdString();
    writeMap(first, "First");
    writeMap(second, "Second");
    ProgressWindow::install();
    SlowOpens windows;
    windows.setWindowMaker([](const std::shared_ptr<VQDocument>& document, const QString& title, DocumentWindows& w) {
        return new MindMapEditorWindowController(document, title, std::make_unique<DocumentCommands>(document, w));
    });
    DocumentController& controller = windows.controller();
    const std::shared_ptr<Document> front = controller.openDocumentWithContentsOfURL(first);
    ASSERT_TRUE(front);
    const QPointer<QWidget> window = windows.windowFor(*front);
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, waitPatience));
    RunLoop::drain();

    windows.shut = true;
    bool typed = false;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (typed || !windows.reading || !LongWork::busy())
            return;
        typed = true;
        keys.type(xcb_window_t(window->winId()), {xcb_keysym_t('w')}, XCB_MOD_MASK_CONTROL);
    });
    typing.start(10);
    const std::shared_ptr<Document> opened = controller.openDocumentWithContentsOfURL(second);
    typing.stop();
    ASSERT_TRUE(typed);
    EXPECT_FALSE(opened) << "the open went on";
    // What the wait left for its end runs on the next turns.
    for (int turn = 0; turn < 5; ++turn) {
        RunLoop::drain();
        QApplication::processEvents();
    }
    EXPECT_TRUE(window && window->isVisible()) << "the window Ctrl+W was typed in closed";
    EXPECT_EQ(controller.documents().size(), 1u);
    windows.shut = false;
}

// Tab and a title typed on the display while a PDF export runs, to whichever window has the keyboard then, name a
// new child of the map's selected node once the export has ended and the map's window has the keyboard back.
TEST(WaitKeys, KeysTypedWhileAnExportRunsGoToTheMapsWindowAfterIt)
{
    // The window manager gives the keyboard back to the export window once the panel closes.
    velquine::testing::WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    const std::shared_ptr<const GraphRenderer> previous = GraphRenderer::installed();
    CanvasRenderer::install();
    InputInOrder::install(); // as the program does: each key finds the work posted before it done
    test::SmallMapWindow f;
    f.select({f.child});
    f.canvas()->setFocus();
    QTemporaryDir dir;
    showExportWindow(f.window.get(), f.document);
    auto* exportWindow = f.window->findChild<ExportWindowController*>();
    ASSERT_TRUE(exportWindow && QTest::qWaitForWindowExposed(exportWindow, waitPatience));
    QAction* pdf = exportWindow->toolbar->findChild<QAction*>(QStringLiteral("pdfToolbarItem"));
    ASSERT_TRUE(pdf);
    QTest::mouseClick(exportWindow->toolbar->widgetForAction(pdf), Qt::LeftButton);

    bool typed = false;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (typed || !LongWork::busy())
            return;
        typed = true;
        // As a user types: once the keyboard is in one of the program's windows again (the window manager gives it
        // back once the panel has gone, which takes long on a busy machine).
        const QStringList ours{QString::number(exportWindow->winId()), QString::number(f.window->winId())};
        QElapsedTimer waited;
        waited.start();
        while (!ours.contains(velquine::testing::xdotool({QStringLiteral("getwindowfocus")}).trimmed())
               && waited.elapsed() < 10000)
            QThread::msleep(20); // a poll of the X server's keyboard focus
        velquine::testing::xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Tab"),
                                    QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("space"),
                                    QStringLiteral("o"), QStringLiteral("n"), QStringLiteral("e")});
    });
    typing.start(1);
    test::answerSavePanel(dir.filePath(QStringLiteral("Map.pdf")));
    QTest::mouseClick(exportWindow->exportToFileButton, Qt::LeftButton);
    typing.stop();
    ASSERT_TRUE(typed) << "the export ended before the test could type";
    EXPECT_FALSE(exportWindow->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get(), waitPatience));
    const auto childTitle = [&]() -> std::string {
        const Node alpha = f.node(f.child.uid);
        return alpha.childrenUIDs.empty() ? std::string() : f.node(alpha.childrenUIDs.back()).title.str();
    };
    EXPECT_EVENTUALLY_EQ(childTitle(), std::string("day one"));
    EXPECT_FALSE(HeldKeys::holding());
    GraphRenderer::install(previous);
}
