/*
 * Tests of the preferences window: the General pane writes each setting to the defaults as soon as
 * it is clicked and posts a notification only for what changed, a chosen appearance reaches the
 * window, its toolbar symbols and windows without an appearance of their own, and switching panes
 * fits the window to the pane while its top edge stays put. Posts counts the two notifications
 * while it lives, and chooseAppearance drives the dropdown as a user's choice does. Each test
 * first scopes the defaults and registers the factory values, so settings from one test never leak
 * into another.
 */
#include "support/QtWait.h"
#include "app/PreferencesPanelController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTest>

#include "app/GeneralPreferencesViewController.h"
#include "app/HelpPreferencesViewController.h"
#include "kit/WindowAppearance.h"
#include "model/project/FactorySettings.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "UiTestSupport.h"

using namespace velquine;

namespace {

// Counts each post of the two notifications from construction to destruction; the observers are
// registered under this object so the destructor can remove them all, and no lambda capturing this
// outlives it.
struct Posts {
    int uiMode = 0, collision = 0;
    Posts()
    {
        NotificationCenter::defaultCenter().addObserver("UIModeDidSwitch", [this](const Notification&) { ++uiMode; }, this);
        NotificationCenter::defaultCenter().addObserver("collisionDedectionModeDidSwitch",
                                                        [this](const Notification&) { ++collision; }, this);
    }
    ~Posts() { NotificationCenter::defaultCenter().removeObserversOf(this); }
};

// setCurrentIndex by itself does not emit activated, which Qt sends only for a user's choice, so
// the signal is emitted by hand after the index is found by the item's tag.
void chooseAppearance(QComboBox* dropdown, int tag)
{
    dropdown->setCurrentIndex(dropdown->findData(tag));
    emit dropdown->activated(dropdown->currentIndex()); // what a choice in the open list sends
}

} // namespace

TEST(Preferences, TheGeneralPaneSavesAtOnceAndAnnouncesOnlyChanges)
{
    ScopedStandardUserDefaults scope;
    registerFactoryDefaults();
    scope.defaults().set("userInterfaceStyle", "Sepia"); // unknown: shows as the system's
    PreferencesPanelController window;
    window.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitPatience));
    EXPECT_TRUE(window.generalItem()->isChecked());
    EXPECT_EQ(window.currentPane(), window.generalPane());
    auto* pane = window.generalPane();
    auto* dropdown = pane->findChild<QComboBox*>(QStringLiteral("userInterfaceStyleDropdown"));
    auto* collision = pane->findChild<QCheckBox*>(QStringLiteral("collisionDetectionCheckbox"));
    auto* richText = pane->findChild<QCheckBox*>(QStringLiteral("copyRichTextCheckbox"));
    ASSERT_TRUE(dropdown && collision && richText && pane->findChild<QCheckBox*>(QStringLiteral("copyNodeColorsCheckbox")));
    // Tag 1 is the entry an unknown stored style falls back to.
    EXPECT_EQ(dropdown->currentData().toInt(), 1);
    EXPECT_TRUE(collision->isChecked());
    test::saveScreenshot(&window, QStringLiteral("preferences-general-light"));

    Posts posts;
    // Clicking 8 pixels in from the left hits the box itself; two clicks restore the starting
    // value, and each one posts, hence the count of 2.
    QTest::mouseClick(collision, Qt::LeftButton, {}, QPoint(8, collision->height() / 2));
    EXPECT_FALSE(scope.defaults().boolForKey("isCollisionDetectionEnabled"));
    QTest::mouseClick(collision, Qt::LeftButton, {}, QPoint(8, collision->height() / 2));
    EXPECT_EQ(posts.collision, 2);
    QTest::mouseClick(richText, Qt::LeftButton, {}, QPoint(8, richText->height() / 2));
    EXPECT_FALSE(scope.defaults().boolForKey("copyRichTextToPasteboard"));
    EXPECT_EQ(posts.collision, 2); // saving all four settings again changed nothing else
    // The unknown text stays until the user chooses an appearance.
    EXPECT_EQ(scope.defaults().stringForKey("userInterfaceStyle"), "UserInterfaceStyleSystemDefault");
    EXPECT_EQ(posts.uiMode, 0);

    chooseAppearance(dropdown, 3);
    EXPECT_EQ(scope.defaults().stringForKey("userInterfaceStyle"), "UserInterfaceStyleDark");
    EXPECT_EQ(posts.uiMode, 1);
    EXPECT_LT(window.palette().color(QPalette::Window).lightness(), 80); // the window followed at once
    // Its toolbar symbols are drawn light on the dark window.
    const QImage symbol = window.generalItem()->icon().pixmap(QSize(24, 24)).toImage();
    // The lightest mostly opaque pixel is taken, with alpha above 200 leaving out faint
    // antialiased edges, so a light symbol on the dark window scores above 180.
    int lightest = 0;
    for (int y = 0; y < symbol.height(); ++y)
        for (int x = 0; x < symbol.width(); ++x)
            if (symbol.pixelColor(x, y).alpha() > 200)
                lightest = std::max(lightest, symbol.pixelColor(x, y).lightness());
    EXPECT_GT(lightest, 180);
    test::saveScreenshot(&window, QStringLiteral("preferences-general-dark"));
    // Tag 2 switches back to light, which is a change and so a second post.
    chooseAppearance(dropdown, 2);
    EXPECT_EQ(posts.uiMode, 2);
    EXPECT_GT(window.palette().color(QPalette::Window).lightness(), 180);
    window.close();
}

TEST(Preferences, DialogsAndMenusTakeTheChosenAppearanceToo)
{
    ScopedStandardUserDefaults scope;
    registerFactoryDefaults();
    // The system's colour is taken before any style is set, so returning to systemDefault can be
    // compared with it.
    const QColor systemWindow = QApplication::palette().color(QPalette::Window);
    // A fresh dialog on each call takes the application palette as it is at that moment.
    auto windowLightness = [] { return QDialog().palette().color(QPalette::Window).lightness(); };
    setUserInterfaceStyle(UserInterfaceStyle::dark);
    followAppearanceInApplication();
    EXPECT_LT(windowLightness(), 80); // a window with no appearance of its own
    setUserInterfaceStyle(UserInterfaceStyle::light);
    EXPECT_GT(windowLightness(), 180);
    setUserInterfaceStyle(UserInterfaceStyle::systemDefault);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), systemWindow);
    // Drops the observers held under qApp, so the application stops following the setting once
    // this test ends.
    NotificationCenter::defaultCenter().removeObserversOf(qApp);
}

TEST(Preferences, SwitchingPanesKeepsTheTopEdgeAndFitsThePane)
{
    ScopedStandardUserDefaults scope;
    registerFactoryDefaults();
    PreferencesPanelController window;
    window.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitPatience));
    // The window manager places the window asynchronously, so the move is awaited before the top
    // edge is recorded.
    window.move(200, 150);
    EXPECT_EVENTUALLY_EQ(window.pos(), QPoint(200, 150));
    const int top = window.geometry().top();
    // The toolbar's height is the window's less the pane's, for example 400 less 340 gives 60;
    // each pane switch must keep this sum.
    const int toolbar = window.height() - window.generalPane()->height();

    window.helpItem()->trigger();
    EXPECT_TRUE(window.helpItem()->isChecked());
    EXPECT_FALSE(window.generalPane()->isVisible()); // leaving General saved and hid it
    EXPECT_EVENTUALLY_EQ(window.height(), toolbar + window.helpPane()->height());
    EXPECT_EQ(window.geometry().top(), top);
    test::saveScreenshot(&window, QStringLiteral("preferences-help"));

    window.generalItem()->trigger(); // taller to shorter
    EXPECT_EVENTUALLY_EQ(window.height(), toolbar + window.generalPane()->height());
    EXPECT_EQ(window.geometry().top(), top);
    EXPECT_EQ(window.width(), window.generalPane()->width());

    auto* showOnStart = window.helpPane()->findChild<QCheckBox*>(QStringLiteral("showsCheatSheetOnStartCheckbox"));
    ASSERT_NE(showOnStart, nullptr);
    // The checkbox writes to the defaults at once, without the pane being left or closed.
    showOnStart->setChecked(true);
    EXPECT_TRUE(scope.defaults().boolForKey("showsCheatSheetOnStart"));
    // Ctrl+W and Escape close it.
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_W, QKeyCombination(Qt::Key_Escape)}) {
        // Each pass opens the window again, because the previous key closed it, and waits until it
        // is active so the key reaches it.
        window.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, waitPatience));
        QTest::keyClick(&window, key.key(), key.keyboardModifiers());
        EXPECT_FALSE(window.isVisible()) << QKeySequence(key).toString().toStdString();
    }
}
