// A quit asked for during a map's open stops that open's pictures at once; cancelled, it leaves the other maps
// reading, and the report of their pictures, come by itself, shows in their message bar. The stand-in reader
// waits until the test lets it go, then fails on each picture. The report known at the open shows in the bar too,
// and the keys typed while a map opens go to it, the progress window taking none but its own.

#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/DocumentCommands.h"
#include "app/DocumentWindows.h"
#include "editor/EditorPanes.h"
#include "editor/MindMapEditorWindowController.h"
#include "kit/HeldKeys.h"
#include "kit/MessageBar.h"
#include "kit/ProgressWindow.h"
#include "kit/SystemColors.h"
#include "platform/PictureReading.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "PictureFiles.h"
#include "support/DisplayKeys.h"
#include "support/WindowManager.h"
#include "UiTestSupport.h"

using namespace velquine;

struct CancellingDialogs : DocumentDialogs {
    int asked = 0;
    SaveChangesAnswer askToSaveChanges(QWidget*, const QString&, bool) override
    {
        ++asked;
        return SaveChangesAnswer::cancel;
    }
};

namespace {

// A stand-in picture reader, in use from now on with the progress window, that waits until the file it returns is
// made, then ends as a crash: each picture waits, then is refused.
QString useReaderWaitingFor(const QTemporaryDir& dir)
{
    const QString reader = dir.filePath(QStringLiteral("reader")), go = dir.filePath(QStringLiteral("go"));
    test::writeReader(reader, QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done; head -c 100 >/dev/null; "
                                             "kill -SEGV $$").arg(go));
    PictureReading::setReaderPath(reader.toStdString());
    ProgressWindow::install();
    return go;
}

} // namespace

TEST(ReadWarningBar, ACancelledQuitLeavesTheOtherMapsReadingAndTheirReportComesToTheirBar)
{
    ScopedStandardUserDefaults settings;
    QTemporaryDir dir;
    const QString go = useReaderWaitingFor(dir);
    DocumentWindows windows;
    auto* dialogs = new CancellingDialogs;
    windows.setDialogs(std::unique_ptr<DocumentDialogs>(dialogs));
    windows.setWindowMaker([](const std::shared_ptr<VQDocument>& document, const QString& title, DocumentWindows& w) {
        return new MindMapEditorWindowController(document, title, std::make_unique<DocumentCommands>(document, w));
    });
    // A saved map of a root with a child holding each picture, opened in its window.
    const auto openMap = [&](const char* name, int pictures) -> VQDocument& {
        const QString path = dir.filePath(QString::fromUtf8(name));
        test::writeMapOfPictures(path, std::vector<QByteArray>(pictures, test::pngOfSize(8, 8)));
        return static_cast<VQDocument&>(*windows.controller().openDocumentWithContentsOfURL(path.toStdString()));
    };
    windows.controller().newDocument()->updateChangeCount(DocumentChange::done);
    VQDocument& first = openMap("First.radovudo", 4);
    // Ctrl+Q typed while the progress window of the second map's open shows; the question it leads to is cancelled.
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (ProgressWindow::shownWindow() && quit.isActive()) {
            quit.stop();
            QTest::keyClick(windows.windowFor(first), Qt::Key_Q, Qt::ControlModifier);
        }
    });
    quit.start(20);
    VQDocument& second = openMap("Second.radovudo", 2);
    EXPECT_FALSE(second.pictures().isReadingPictures()) << "the open's own pictures go on being read";
    EXPECT_EVENTUALLY(dialogs->asked == 1);
    QFile(go).open(QIODevice::WriteOnly);
    auto* window = static_cast<MindMapEditorWindowController*>(windows.windowFor(first));
    MessageBar* bar = window->contentViewController()->editorContentViewController()->messageBar();
    EXPECT_EVENTUALLY(bar->isVisible());
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Part of the file \u201cFirst.radovudo\u201d could not be read.\n"
                                                      "4 pictures are not shown.")))
        << bar->text().toStdString();
    test::saveScreenshot(window, QStringLiteral("message-bar-light"));
    setUserInterfaceStyle(UserInterfaceStyle::dark);
    EXPECT_EVENTUALLY(SystemColors::isDark(bar));
    test::saveScreenshot(window, QStringLiteral("message-bar-dark"));
    bar->closeButton()->click();
    EXPECT_FALSE(bar->isVisible());
    PictureReading::setReaderPath({});
}

namespace {

// The program's windows, whose opens wait on the worker until the test lets them go (at most 20 s).
struct HeldOpenWindows : DocumentWindows {
    std::atomic<bool> open = true;
    std::shared_ptr<Document> makeDocument(const std::string& path) override
    {
        for (int waited = 0; !open && waited < 2000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the worker's wait for the test
        return DocumentWindows::makeDocument(path);
    }
};

std::vector<std::string> titles(const VQDocument& document)
{
    std::vector<std::string> all;
    for (const auto& [uid, node] : document.project().graph.nodeBin())
        all.push_back(node.title.str());
    std::sort(all.begin(), all.end());
    return all;
}

// Types into whatever has the keyboard, as a keyboard does.
void typeToFocus(QWidget* fallback, const QString& keys)
{
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    for (const QChar key : keys)
        if (key == u'\t')
            QTest::keyClick(focus, Qt::Key_Tab);
        else
            QTest::keyClick(focus, key.toLatin1());
}

} // namespace

// With a map in front, a map whose pictures are refused at once is opened; while its progress window shows, Tab and
// a title are typed at the front map, then at the progress window given the keyboard. The progress window takes
// none of them (its Cancel has no focus, and the space does not press it): they make the new child of the opened map once its window shows, the report of its pictures is in its message bar, and the
// front map is unchanged. Escape typed during the next open cancels it, and the keys typed meanwhile are dropped.
TEST(ReadWarningBar, KeysTypedWhileAMapOpensGoToItAndTheReportKnownAtTheOpenIsInItsBar)
{
    ScopedStandardUserDefaults settings;
    QTemporaryDir dir;
    ProgressWindow::install();
    HeldOpenWindows windows;
    windows.setDialogs(std::make_unique<DocumentDialogs>());
    windows.setWindowMaker([](const std::shared_ptr<VQDocument>& document, const QString& title, DocumentWindows& w) {
        return new MindMapEditorWindowController(document, title, std::make_unique<DocumentCommands>(document, w));
    });
    const auto openMap = [&](const char* name, std::vector<QByteArray> pictures) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        test::writeMapOfPictures(path, pictures, {}, true);
        return std::static_pointer_cast<VQDocument>(windows.controller().openDocumentWithContentsOfURL(path.toStdString()));
    };
    const std::shared_ptr<VQDocument> front = openMap("Front.radovudo", {});
    ASSERT_TRUE(front);
    QWidget* frontWindow = windows.windowFor(*front);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frontWindow, waitPatience));
    const std::vector<std::string> frontTitles = titles(*front);

    // Keys typed once the progress window shows, then the open let go.
    QString typed;
    QWidget* active = frontWindow;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (!ProgressWindow::shownWindow() || !typing.isActive())
            return;
        typing.stop();
        EXPECT_EQ(QApplication::activeWindow(), active) << "the progress window took the keyboard";
        typeToFocus(active, typed.left(6));
        // Given the keyboard (by a window manager, or a click), it leaves no button with the focus.
        QWidget* progress = ProgressWindow::shownWindow();
        progress->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(progress, waitPatience));
        typeToFocus(progress, typed.mid(6));
        windows.open = true;
    });
    windows.open = false;
    typed = QStringLiteral("\tTyped at once");
    typing.start(20);
    const std::shared_ptr<VQDocument> refused = openMap("Refused.radovudo", std::vector<QByteArray>(3, "no picture"));
    ASSERT_TRUE(refused) << "the open was cancelled";
    QWidget* window = windows.windowFor(*refused);
    EXPECT_EVENTUALLY(!HeldKeys::holding());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EVENTUALLY(std::ranges::count(titles(*refused), "Typed at once") == 1);
    EXPECT_EQ(titles(*refused).size(), 5u);
    EXPECT_EQ(titles(*front), frontTitles);
    MessageBar* bar = window->findChild<MessageBar*>();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Part of the file \u201cRefused.radovudo\u201d could not be read.")))
        << bar->text().toStdString();
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) && widget->isVisible()) << widget->objectName().toStdString();
    test::saveScreenshot(window, QStringLiteral("message-bar-at-the-open"));

    // Escape cancels the next open; the letters typed before it go nowhere.
    const std::vector<std::string> refusedTitles = titles(*refused);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, waitPatience));
    active = window;
    windows.open = false;
    typed = QStringLiteral(" x\t");
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (!typing.isActive())
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : active, Qt::Key_Escape);
    });
    typing.start(20);
    EXPECT_FALSE(openMap("Cancelled.radovudo", {}));
    EXPECT_EQ(windows.windows().size(), 2u);
    EXPECT_EVENTUALLY(!HeldKeys::holding());
    RunLoop::drain(); // a key wrongly kept would be delivered by a call posted at the open's end
    EXPECT_EQ(titles(*refused), refusedTitles);
    EXPECT_EQ(titles(*front), frontTitles);
}

namespace {

using velquine::testing::WindowManager;
using velquine::testing::typedOnTheDisplay;
using velquine::testing::xdotool;

// A left click on the middle of the widget, through the display: the window manager sees it too.
void clickOnTheDisplay(const QWidget* widget)
{
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(widget->window()->winId()),
             QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

// Under a window manager (Openbox), which gives the keyboard to a new window that does not refuse it and to a
// window clicked: a picture reading's progress window shows leaving the keyboard to the map's window (whose keys
// the wait drops), so a space typed presses nothing; clicked, it has the keyboard, yet no button of it has the
// focus, so a space still presses nothing. A click on Cancel cancels the reading; so does Escape typed in the map's
// window.
TEST(ReadWarningBar, UnderAWindowManagerAReadingsProgressWindowTakesNoTypedKeyYetCancelsOnEscapeOrAClick)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir dir;
    const QString go = useReaderWaitingFor(dir);
    QWidget map;
    map.setObjectName(QStringLiteral("Map"));
    map.resize(480, 360);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&map, waitPatience));
    // Reads a picture, running the steps once its progress window shows; the reader answers unless they cancelled.
    const auto read = [&](const std::function<void(QWidget* progress, QPushButton* cancel)>& steps) {
        QTimer shown;
        QObject::connect(&shown, &QTimer::timeout, [&] {
            QWidget* progress = ProgressWindow::shownWindow();
            if (!progress || !shown.isActive())
                return;
            shown.stop();
            auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("ProgressCancel"));
            EXPECT_TRUE(cancel && QTest::qWaitForWindowExposed(progress, waitPatience));
            if (cancel && progress->isVisible())
                steps(progress, cancel);
            if (!cancel || cancel->isEnabled())
                QFile(go).open(QIODevice::WriteOnly);
        });
        shown.start(20);
        const QByteArray png = test::pngOfSize(8, 8);
        const auto bytes = std::make_shared<const Bytes>(png.begin(), png.end());
        const bool answered = PictureReading::readWaiting({bytes}, "Reading \u201cx\u201d").front().answered;
        QFile::remove(go);
        return answered;
    };
    const std::string mapWindow = std::to_string(map.winId());

    EXPECT_FALSE(read([&](QWidget* progress, QPushButton* cancel) {
        EXPECT_EQ(typedOnTheDisplay({QStringLiteral("a"), QStringLiteral("space"), QStringLiteral("b")}),
                  std::vector<std::string>(3, "Map"))
            << "the progress window took the keyboard";
        EXPECT_EQ(WindowManager::activeWindow().toStdString(), mapWindow) << "the active window";
        EXPECT_TRUE(cancel->isEnabled()) << "a space typed in the map's window cancelled the reading";

        clickOnTheDisplay(progress->findChild<QLabel*>(QStringLiteral("ProgressText")));
        ASSERT_TRUE(QTest::qWaitForWindowActive(progress, waitPatience)) << "the click gave the progress window no keyboard";
        EXPECT_EQ(typedOnTheDisplay({QStringLiteral("space")}), std::vector<std::string>{"ProgressWindow"});
        EXPECT_TRUE(cancel->isEnabled()) << "a space typed in the progress window cancelled the reading";
        QDir().mkpath(QStringLiteral(VELQUINE_ARTEFACTS_DIR));
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral(VELQUINE_ARTEFACTS_DIR "/reading-progress-window-clicked.png"));

        clickOnTheDisplay(cancel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cancel->isEnabled(); }, waitPatience)) << "the click on Cancel did nothing";
    })) << "the click on Cancel did not cancel the reading";

    map.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&map, waitPatience));
    EXPECT_FALSE(read([&](QWidget*, QPushButton* cancel) {
        EXPECT_EQ(typedOnTheDisplay({QStringLiteral("Escape")}), std::vector<std::string>{"Map"});
        EXPECT_FALSE(cancel->isEnabled());
    })) << "Escape did not cancel the reading";
    QFile(go).open(QIODevice::WriteOnly); // a reader left behind ends
    PictureReading::setReaderPath({});
}
