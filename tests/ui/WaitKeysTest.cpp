// Keys typed while the program keeps the user waiting, sent through the X server as a keyboard sends them: Ctrl+W
// typed in a map's window while another map opens ends the open only, and the keys typed while an export runs are
// the map's once it ends.

#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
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
