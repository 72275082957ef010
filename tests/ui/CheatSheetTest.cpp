/*
 * Tests put a CheatSheetWindowController on a real window system. A main window with a text field
 * stands in for the map and holds the keyboard, and the panel is shown over it. Keys and clicks go
 * wherever the focus sits at that moment. The tests check that the panel takes the keyboard and
 * gives it back, and that it follows the appearance setting only while shown, counted through
 * notification-center observers. They also check that an unreadable page leaves the view
 * untouched.
 */
#include "app/CheatSheetWindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "UiTestSupport.h"
#include "support/QtWait.h"

using namespace velquine;

namespace {

// Returns no text, so loadCheatSheet meets a page that cannot be read.
class UnreadableCheatSheet : public CheatSheetWindowController {
protected:
    std::optional<std::string> cheatSheetText() const override { return std::nullopt; }
};

} // namespace

namespace {

// A map window stand-in with a text field, shown and active.
struct ActiveWindow {
    QMainWindow main;
    QLineEdit* field = new QLineEdit(&main);
    ActiveWindow()
    {
        main.setCentralWidget(field);
        main.resize(400, 200);
        main.show();
        activate();
    }
    void activate()
    {
        main.activateWindow();
        // press and keyClicks send to QApplication::focusWidget, so the window must be active
        // before the field takes the focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main, waitPatience));
        field->setFocus();
    }
};

void press(QKeyCombination key)
{
    // Keys go to whichever widget holds the focus now, as a user's would; the assert ends the test
    // when none does.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "no widget has the keyboard";
    QTest::keyClick(focus, key.key(), key.keyboardModifiers());
}

} // namespace

// Shown, the panel has the keyboard, so the map window's shortcuts (Ctrl+W) no longer act behind it; Escape or
// Ctrl+/ close it, and a click into it gives it the keyboard again.
TEST(CheatSheet, ThePanelTakesTheKeyboardAndEscapeOrItsOwnKeyClosesIt)
{
    ScopedStandardUserDefaults scope;
    ActiveWindow map;
    CheatSheetWindowController controller;
    CheatSheetPanel* panel = controller.window();
    controller.loadCheatSheet();
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel, waitPatience));
    // Finding Tab in the view shows that loadCheatSheet filled it.
    EXPECT_TRUE(controller.webView()->toPlainText().contains(QStringLiteral("Tab")));
    // The whole frame, title bar included, must fit in the available area of the panel's screen.
    EXPECT_TRUE(panel->screen()->availableGeometry().contains(panel->frameGeometry()));
    test::saveScreenshot(panel, QStringLiteral("cheatsheet-light"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());

    // With the panel closed, the map window must get the keyboard back and its field must receive
    // the typing.
    map.activate();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("still typing"));
    EXPECT_EQ(map.field->text(), QStringLiteral("still typing"));
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel, waitPatience));
    // The map is activated first, so only the click on the viewport can make the panel active
    // again.
    map.activate();
    QTest::mouseClick(controller.webView()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel, waitPatience));
    press(Qt::CTRL | Qt::Key_Slash);
    EXPECT_FALSE(panel->isVisible());
}

// Following the appearance setting while shown: exactly one registration, none once closed.
TEST(CheatSheet, ThePanelFollowsTheAppearanceWhileShown)
{
    ScopedStandardUserDefaults scope;
    CheatSheetWindowController controller;
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window(), waitPatience));
    auto& center = NotificationCenter::defaultCenter();
    // Counted while the panel is already shown, so before includes the controller's one
    // registration.
    const std::size_t before = center.observerCount();
    controller.showWindow();
    controller.showWindow();
    EXPECT_EQ(center.observerCount(), before);
    setUserInterfaceStyle(UserInterfaceStyle::dark);
    EXPECT_LT(controller.window()->palette().color(QPalette::Base).lightness(), 80);
    test::saveScreenshot(controller.window(), QStringLiteral("cheatsheet-dark"));
    controller.window()->close();
    // Closing removes exactly that one registration.
    EXPECT_EQ(center.observerCount(), before - 1);
    setUserInterfaceStyle(UserInterfaceStyle::light);
    // While closed, the panel ignores the switch to light and keeps its dark Base colour.
    EXPECT_LT(controller.window()->palette().color(QPalette::Base).lightness(), 80); // no longer follows
    controller.showWindow();
    // Showing again registers anew and picks up the light style at once.
    EXPECT_GT(controller.window()->palette().color(QPalette::Base).lightness(), 180);
    EXPECT_EQ(center.observerCount(), before);
    controller.window()->close();
}

TEST(CheatSheet, AnUnreadablePageLeavesTheViewAsItWas)
{
    // Never shown: only the view's earlier text and the autoFiredOnce flag are checked.
    UnreadableCheatSheet controller;
    controller.webView()->setPlainText(QStringLiteral("earlier page"));
    controller.loadCheatSheet();
    EXPECT_EQ(controller.webView()->toPlainText(), QStringLiteral("earlier page"));
    EXPECT_FALSE(controller.autoFiredOnce);
}
