// The editor toolbar as the user arranges it: the context menu's customisation dialog, the arrangement shared
// by every window and kept in the settings, separators following the split view's dividers, and the
// navigator bar's appearance.
#include "document/DocumentFactory.h"
#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "document/VQDocument.h"
#include "editor/EditorPanes.h"
#include "editor/MindMapEditorWindowController.h"
#include "editor/ToolbarController.h"
#include "editor/ToolbarCustomizationDialog.h"
#include "kit/SystemTheme.h"
#include "kit/WindowActions.h"
#include "model/project/FactorySettings.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "UiTestSupport.h"

using namespace velquine;

namespace {

// Gives each test the settings scope it reads and writes through scope.defaults(), the factory
// defaults and one untitled document, and owns every window opened on that document until the test
// ends.
struct ToolbarFixture {
    ScopedStandardUserDefaults scope;
    std::shared_ptr<VQDocument> document;
    // Each window lives on the heap behind a unique_ptr, so the reference open() returns stays
    // valid when later opens make the vector reallocate.
    std::vector<std::unique_ptr<MindMapEditorWindowController>> windows;

    ToolbarFixture()
    {
        registerFactoryDefaults();
        document = DocumentFactory::makeUntitledDocument();
    }
    // The runner is set through a static call and test lambdas capture locals such as shown by
    // reference, so it is cleared here before those locals are gone.
    ~ToolbarFixture() { ToolbarController::setCustomizationRunner(nullptr); }
    MindMapEditorWindowController& open()
    {
        auto window = std::make_unique<MindMapEditorWindowController>(document, QStringLiteral("Untitled"));
        // The vector owns the window, so a close must not delete it as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), waitPatience));
        // Draining after activation lets work posted while the window showed run before the test
        // measures anything.
        RunLoop::drain();
        windows.push_back(std::move(window));
        return *windows.back();
    }
};

// Returns the widget QToolBar made for the item, or null when the identifier is not in the
// toolbar; the first test relies on that null to show the sidebar toggle is absent by default.
QWidget* itemWidget(MindMapEditorWindowController& window, const char* identifier)
{
    ToolbarController& toolbar = *window.toolbarController();
    QAction* action = toolbar.item(QString::fromLatin1(identifier));
    return action ? toolbar.toolBar()->widgetForAction(action) : nullptr;
}

// The x of a widget's left and right edges in its window.
int leftInWindow(QWidget* widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).x();
}
int rightInWindow(QWidget* widget)
{
    return leftInWindow(widget) + widget->width();
}

// Whether the separator ends at the divider's x and the next item starts right after it.
bool meets(MindMapEditorWindowController& window, const char* separator, int dividerX)
{
    QToolBar* bar = window.toolbarController()->toolBar();
    const QList<QAction*> actions = bar->actions();
    const qsizetype index = actions.indexOf(window.toolbarController()->item(QString::fromLatin1(separator)));
    // A missing separator, or one with no item after it, gives false rather than reading past the
    // end of the list.
    if (index < 0 || index + 1 >= actions.size())
        return false;
    const int next = leftInWindow(bar->widgetForAction(actions[index + 1]));
    return rightInWindow(bar->widgetForAction(actions[index])) == dividerX && next >= dividerX && next <= dividerX + 4;
}

// Matches the identifier kept under Qt::UserRole, not the shown title, and clicks the row's centre
// like a user. A missing row records a non-fatal failure and the test goes on.
void selectRow(QListWidget* list, const QString& identifier)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toString() == identifier) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            return;
        }
    ADD_FAILURE() << "no row " << identifier.toStdString();
}

} // namespace

TEST(ToolbarCustomization, TheContextMenuDialogRearrangesEveryWindowsToolbarAndTheSettingsKeepIt)
{
    ToolbarFixture f;
    MindMapEditorWindowController& first = f.open();
    MindMapEditorWindowController& second = f.open();
    const QStringList defaults = ToolbarController::toolbarDefaultItemIdentifiers();
    EXPECT_EQ(first.toolbarController()->itemIdentifiers(), defaults);
    EXPECT_EQ(itemWidget(first, "MyToggleSidebarItem"), nullptr);

    bool shown = false;
    // The runner plays the user's part in the dialog. Its return value decides whether the
    // arrangement is applied: later in this test, Restore Defaults followed by false changes
    // nothing, and followed by true brings the defaults back.
    ToolbarController::setCustomizationRunner([&](ToolbarCustomizationDialog& dialog) {
        shown = true;
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, waitPatience));
        EXPECT_EQ(dialog.availableIdentifiers(), ToolbarController::toolbarAllowedItemIdentifiers());
        EXPECT_EQ(dialog.itemIdentifiers(), defaults);
        EXPECT_EQ(dialog.availableList()->item(0)->text(), QStringLiteral("Toggle Sidebar"));
        // The user puts the sidebar toggle first, drops the emoji button and moves export before help.
        selectRow(dialog.itemsList(), ToolbarController::sidebarTrackingSeparator);
        dialog.itemsList()->setCurrentRow(-1);
        selectRow(dialog.availableList(), QStringLiteral("MyToggleSidebarItem"));
        EXPECT_TRUE(dialog.addButton()->isEnabled());
        QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog.addButton()->isEnabled()); // a button stands in the toolbar once
        QTest::mouseClick(dialog.moveUpButton(), Qt::LeftButton);
        // Twenty-one clicks in all more than cover the list. The expected arrangement puts the
        // toggle first, so clicks once it is at the top must leave it there.
        for (int i = 0; i < 20; ++i)
            QTest::mouseClick(dialog.moveUpButton(), Qt::LeftButton);
        selectRow(dialog.itemsList(), QStringLiteral("KelvEmojisItem"));
        QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
        selectRow(dialog.itemsList(), QStringLiteral("KelvExportItem"));
        // One move up counts as the swap made on expected below only because export sits directly
        // after help in the defaults.
        QTest::mouseClick(dialog.moveUpButton(), Qt::LeftButton);
        // Spaces may be added as often as wanted.
        selectRow(dialog.availableList(), ToolbarController::space);
        // Export is still the selected row in the items list, and expected puts the new space
        // right after it.
        QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.addButton()->isEnabled());
        test::saveScreenshot(&dialog, QStringLiteral("toolbar-customization-dialog"));
        return true;
    });
    // A right click on the toolbar offers the dialog.
    QToolBar* bar = first.toolbarController()->toolBar();
    // The menu is asked for with a synthetic right-click event at the bar's centre, carrying both
    // the local and the global position.
    const QPoint point(bar->width() / 2, bar->height() / 2);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, bar->mapToGlobal(point));
    QApplication::sendEvent(bar, &request);
    QMenu* menu = nullptr;
    // The popup appears through the event loop, so the condition is polled and records the menu as
    // it polls.
    EXPECT_EVENTUALLY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QString::fromUtf8("Customize Toolbar…"));
    // Choosing the menu's only entry runs the dialog through the runner set above, which sets
    // shown.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
    EXPECT_EVENTUALLY(shown);

    // Expected is rebuilt from the defaults with the dialog's edits: the emoji item removed, the
    // toggle prepended, help and export swapped, and a space inserted after export.
    QStringList expected = defaults;
    expected.removeAll(QStringLiteral("KelvEmojisItem"));
    expected.prepend(QStringLiteral("MyToggleSidebarItem"));
    expected.swapItemsAt(expected.indexOf(QStringLiteral("KelvHelpItem")), expected.indexOf(QStringLiteral("KelvExportItem")));
    expected.insert(expected.indexOf(QStringLiteral("KelvExportItem")) + 1, ToolbarController::space);
    EXPECT_EQ(first.toolbarController()->itemIdentifiers(), expected);
    EXPECT_EQ(second.toolbarController()->itemIdentifiers(), expected);
    // The arrangement is stored as comma-joined identifiers under "MyMainToolbar", the same format
    // the second test writes by hand.
    EXPECT_EQ(f.scope.defaults().stringForKey("MyMainToolbar"), expected.join(u',').toStdString());
    // The sidebar toggle works from the toolbar and carries its tag.
    QAction* toggle = first.toolbarController()->item(QStringLiteral("MyToggleSidebarItem"));
    EXPECT_EQ(toggle->property("velquineTag").toInt(), 123);
    QTest::mouseClick(itemWidget(first, "MyToggleSidebarItem"), Qt::LeftButton);
    // Pane 0 starts collapsed, so the click must expand it. Only then does the sidebar separator
    // have an edge to follow.
    EXPECT_EVENTUALLY(!first.contentViewController()->isPaneCollapsed(0));
    EXPECT_EVENTUALLY(meets(first, "NSToolbarSidebarTrackingSeparatorItem",
                            rightInWindow(first.contentViewController()->widget(0))));
    EXPECT_EVENTUALLY(meets(first, "TrackingSplitItem", leftInWindow(first.contentViewController()->widget(2))));
    test::saveScreenshot(&first, QStringLiteral("toolbar-rearranged-window"));

    // A window opened later (as after a restart) shows the stored arrangement; Restore Defaults brings the
    // default set back; Cancel changes nothing.
    EXPECT_EQ(f.open().toolbarController()->itemIdentifiers(), expected);
    ToolbarController::setCustomizationRunner([](ToolbarCustomizationDialog& dialog) {
        QTest::mouseClick(dialog.defaultsButton(), Qt::LeftButton);
        return false;
    });
    // The palette is run from the second window, yet the first window is checked, because the
    // arrangement is shared by all windows.
    second.toolbarController()->runCustomizationPalette();
    EXPECT_EQ(first.toolbarController()->itemIdentifiers(), expected);
    ToolbarController::setCustomizationRunner([](ToolbarCustomizationDialog& dialog) {
        QTest::mouseClick(dialog.defaultsButton(), Qt::LeftButton);
        return true;
    });
    second.toolbarController()->runCustomizationPalette();
    EXPECT_EQ(first.toolbarController()->itemIdentifiers(), defaults);
}

TEST(ToolbarCustomization, AStoredArrangementLosesTheItemsNoToolbarKnows)
{
    ToolbarFixture f;
    test::DesktopRecorder recorder;
    // The stored value holds an identifier no toolbar knows and an empty entry between two commas.
    // Both are dropped, and the stored space identifier maps to ToolbarController::space.
    f.scope.defaults().set("MyMainToolbar", std::string("SortItem,OldShareItem,NSToolbarSpaceItem,,BalanceItem"));
    MindMapEditorWindowController& window = f.open();
    EXPECT_EQ(window.toolbarController()->itemIdentifiers(),
              QStringList({QStringLiteral("SortItem"), ToolbarController::space, QStringLiteral("BalanceItem")}));
    int dropped = 0;
    // Counting every recorded line with the message, and expecting exactly one, shows the unknown
    // item is reported once and not once per read.
    for (const std::string& line : recorder.systemLines)
        dropped += line.find("unknown item \"OldShareItem\" left out") != std::string::npos;
    EXPECT_EQ(dropped, 1);
    // An empty arrangement stays empty rather than falling back to the defaults.
    ToolbarController::saveItemIdentifiers({});
    EXPECT_TRUE(window.toolbarController()->itemIdentifiers().isEmpty());
}

TEST(ToolbarCustomization, TheArrangementComesBackFromTheSettingsFileAfterARestart)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("Velquine.ini")).toStdString();
    const QStringList arranged{QStringLiteral("MyToggleSidebarItem"), ToolbarController::flexibleSpace,
                               QStringLiteral("centerNodeItem"), ToolbarController::space,
                               QStringLiteral("KelvExportItem")};
    {
        // The inner braces end the first scope before the second opens on the same path, so the
        // read below can only come from the file.
        ScopedStandardUserDefaults running(UserDefaults::settingsFile(path));
        ToolbarController::saveItemIdentifiers(arranged);
    }
    ScopedStandardUserDefaults restarted(UserDefaults::settingsFile(path));
    EXPECT_EQ(ToolbarController::savedItemIdentifiers(), arranged);
}

TEST(ToolbarCustomization, SeparatorsFollowTheDividersAsTheUserDragsThem)
{
    ToolbarFixture f;
    MindMapEditorWindowController& window = f.open();
    // The window is made wide enough for both dividers and the centred group of buttons to have
    // room.
    window.resize(1500, 800);
    MindMapEditorWindowContentViewController& panes = *window.contentViewController();
    QWidget* inspector = panes.widget(2);
    EXPECT_EVENTUALLY(meets(window, "TrackingSplitItem", leftInWindow(inspector)));
    // The notes and inspector buttons sit over the inspector; the focus and centre buttons in the middle.
    EXPECT_GE(leftInWindow(itemWidget(window, "ToggleNotesItem")), leftInWindow(inspector));
    // The midpoint between the focus button's left edge and the centre button's right edge. In a
    // window 1500 wide, a group running from 700 to 800 has its midpoint at 750, the window's half
    // width.
    auto groupCentre = [&] {
        return (leftInWindow(itemWidget(window, "ToggleNodeFocusItem")) + rightInWindow(itemWidget(window, "centerNodeItem"))) / 2;
    };
    EXPECT_EVENTUALLY(std::abs(groupCentre() - window.width() / 2) <= 2);

    // Dragging the divider to the left widens the inspector; the separator follows.
    QSplitterHandle* handle = panes.handle(2);
    const QPoint grip = handle->rect().center();
    // Press, move and release all use the handle's own coordinates, so the drag moves the divider
    // 120 pixels to the left.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(120, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(120, 0));
    const int moved = leftInWindow(inspector);
    // Checks that the drag took effect before checking that the separator followed it.
    EXPECT_LT(moved, window.width() - 300);
    EXPECT_EVENTUALLY(meets(window, "TrackingSplitItem", leftInWindow(inspector)));

    // Showing the navigator bar moves the sidebar's separator to its edge; the window resized, both follow.
    window.windowActions()->dispatcher().sendAction("toggleSidebar:");
    EXPECT_EVENTUALLY(meets(window, "NSToolbarSidebarTrackingSeparatorItem", rightInWindow(panes.widget(0))));
    // Shrinking the window by 150 moves the panes, and both separators must follow without another
    // drag.
    window.resize(window.width() - 150, window.height());
    EXPECT_EVENTUALLY(meets(window, "TrackingSplitItem", leftInWindow(inspector)));
    EXPECT_EVENTUALLY(meets(window, "NSToolbarSidebarTrackingSeparatorItem", rightInWindow(panes.widget(0))));
    test::saveScreenshot(&window, QStringLiteral("toolbar-tracking-separators"));

    // With the inspector collapsed its buttons move to the trailing edge.
    window.windowActions()->dispatcher().sendAction("myToggleInspector:");
    QWidget* last = itemWidget(window, "ToggleInspectorItem");
    // Checks that the last inspector button ends within 20 pixels of the window's right edge.
    EXPECT_EVENTUALLY(rightInWindow(last) > window.width() - 20);
}

TEST(ToolbarCustomization, TheNavigatorBarTakesTheChosenAppearanceWhateverTheSystemShows)
{
    ToolbarFixture f;
    MindMapEditorWindowController& window = f.open();
    NavbarController* navbar = window.contentViewController()->navbarController();
    auto lightness = [navbar] { return navbar->palette().color(QPalette::Window).lightness(); };
    // The application palette's lightness is the reference for the system's look. Lightness runs
    // from 0 to 255.
    const int system = qApp->palette().color(QPalette::Window).lightness();
    EXPECT_EQ(lightness(), system);

    setUserInterfaceStyle(UserInterfaceStyle::dark);
    EXPECT_LT(lightness(), 110);
    // A change of the system's theme leaves the chosen appearance alone.
    NotificationCenter::defaultCenter().post(systemThemeChangedNotification);
    RunLoop::drain();
    EXPECT_LT(lightness(), 110);
    setUserInterfaceStyle(UserInterfaceStyle::light);
    EXPECT_GT(lightness(), 150);
    // Going back to the system style alone is not trusted here; the theme notification is posted
    // again before the navigator must match the application palette.
    setUserInterfaceStyle(UserInterfaceStyle::systemDefault);
    NotificationCenter::defaultCenter().post(systemThemeChangedNotification);
    RunLoop::drain();
    EXPECT_EQ(lightness(), system);
}
