// Under a real window manager, a click on a window that a modal one blocks gives the keyboard to the modal window:
// the keys typed next (Ctrl+Q, taken by the modal window) are not lost to the window under it.

#include "support/QtWait.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QShortcut>
#include <QWindow>

#include "kit/ModalKeyboard.h"

using namespace velquine;
using velquine::testing::WindowManager;
using velquine::testing::xdotool;

namespace {

// A report over the window, as the program leaves one up: it counts the Ctrl+Q it takes.
struct Report {
    QMessageBox box;
    int quits = 0;
    Report(QWidget* over, Qt::WindowModality modality)
        : box(QMessageBox::Warning, QStringLiteral("Report"), QStringLiteral("Not opened."), QMessageBox::Ok, over)
    {
        box.setWindowModality(modality);
        QObject::connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &box), &QShortcut::activated,
                         [this] { ++quits; });
    }
};

// Clicks the window through the display (by its top left corner, clear of the report over its middle) until the
// window manager gives it the keyboard: the toolkit drops the click itself, the window being blocked, and asks the
// window manager for the keyboard, which it may refuse to a click that comes as the report has just been shown.
bool clickedAndGivenTheKeyboard(QWidget& window)
{
    bool given = false;
    const QMetaObject::Connection watch = QObject::connect(
        qGuiApp, &QGuiApplication::focusWindowChanged,
        [&](QWindow* focus) { given = given || focus == window.windowHandle(); });
    for (int click = 0; click < 10 && !given; ++click) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window.winId()),
                 QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
        static_cast<void>(QTest::qWaitFor([&] { return given; }, 3000));
    }
    QObject::disconnect(watch);
    return given;
}

} // namespace

TEST(ModalKeyboard, UnderAWindowManagerAWindowClickedUnderAModalOnePassesTheKeyboardToIt)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    ModalKeyboard::install();
    QWidget map;
    map.setWindowTitle(QStringLiteral("Map"));
    map.resize(500, 400);
    map.show();
    map.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&map, waitPatience));
    {
        Report report(&map, Qt::WindowModal);
        report.box.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&report.box, waitPatience));
        ASSERT_TRUE(clickedAndGivenTheKeyboard(map)) << "the window manager kept the keyboard on the report";
        EXPECT_EVENTUALLY(QGuiApplication::focusWindow() == report.box.windowHandle());
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
        EXPECT_EVENTUALLY(report.quits == 1) << "Ctrl+Q was lost";
    }
    // A question over a report: the innermost takes the keyboard.
    Report report(&map, Qt::WindowModal);
    report.box.show();
    Report question(&report.box, Qt::WindowModal);
    question.box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&question.box, waitPatience));
    ASSERT_TRUE(clickedAndGivenTheKeyboard(map));
    EXPECT_EVENTUALLY(QGuiApplication::focusWindow() == question.box.windowHandle());
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    EXPECT_EVENTUALLY(question.quits == 1);
    EXPECT_EQ(report.quits, 0);
}
