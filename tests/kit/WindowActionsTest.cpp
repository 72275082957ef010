/*
 * Tests WindowActions against a real, shown and activated window, so focus, key presses and menu
 * popups pass through Qt's event loop. The responder chain is rebuilt from the focused widget: a
 * text widget's own responder comes first, then responders attached to its ancestor panes, then
 * the dispatcher's base chain. QActions are validated against that chain when a menu opens and
 * before a shortcut fires. KeyPolicy keeps reserved keys for the focused widget. EXPECT_EVENTUALLY
 * waits for focus and menu visibility to settle before each check.
 */
#include "support/QtWait.h"
#include "kit/Beep.h"
#include "kit/KeyPolicy.h"
#include "kit/WindowActions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

using namespace velquine;

namespace {

// The canvas's key handling as the graph view does it: reserved keys are its own, Tab through event().
class CanvasStandIn : public QWidget {
public:
    // Holds every key this widget receives, in arrival order: the Tab and Backtab presses caught
    // in event() as well as those reaching keyPressEvent.
    QList<int> keys;
    CanvasStandIn() { setFocusPolicy(Qt::StrongFocus); setMinimumSize(200, 120); }

protected:
    // The shortcut-override check runs first, so a reserved key is claimed before any window
    // shortcut can match it. Tab and Backtab are taken here because QWidget::event would otherwise
    // spend them on focus moves, and they would never reach keyPressEvent.
    bool event(QEvent* event) override
    {
        if (KeyPolicy::acceptReservedShortcutOverride(event))
            return true;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                keys.append(key->key());
                return true;
            }
        }
        return QWidget::event(event);
    }
    // The base handler is not called, so no key is passed on to the parent.
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

// The answers of validateMenuItem are set by each test. enabled applies to every item, state only
// to toggleNodeBold:, and hidden and title only to autoLayoutSelectedNode:. An empty title leaves
// the item's title unchanged.
class Controller : public Responder {
public:
    QStringList ran;
    bool enabled = true;
    ControlState state = ControlState::off;
    std::string title;
    bool hidden = false;
    Controller(std::initializer_list<const char*> selectors)
    {
        // Each selector gets an action that appends its own name to ran. The captured pointers
        // refer to the string literals passed below.
        for (const char* selector : selectors)
            addAction(selector, [this, selector](const ActionItem*) { ran.append(selector); });
    }
    bool validateMenuItem(ActionItem& item) override
    {
        if (item.action == "toggleNodeBold:")
            item.state = state;
        if (item.action == "autoLayoutSelectedNode:") {
            item.hidden = hidden;
            if (!title.empty())
                item.title = title;
        }
        return enabled;
    }
};

struct TestWindow {
    QWidget window;
    QMenuBar* menuBar = new QMenuBar(&window);
    QWidget* pane = new QWidget(&window);
    QLineEdit* titleField = new QLineEdit(pane);
    QTextEdit* noteView = new QTextEdit(&window);
    CanvasStandIn* canvas = new CanvasStandIn;
    WindowActions* actions = new WindowActions(&window);
    Controller paneResponder{"changeTitle:"};
    Controller graph{"copy:", "newRootNode:", "toggleNodeBold:", "autoLayoutSelectedNode:", "delete:"};
    QMenu* menu = menuBar->addMenu("&Node");

    // paneResponder is attached to pane, so it joins the chain only while focus is inside pane.
    // graph is the base chain. watchMenu is what makes menu validate its actions when it opens.
    // The wait matters because focus and shortcuts need an active window.
    TestWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setMenuBar(menuBar);
        (new QVBoxLayout(pane))->addWidget(titleField);
        layout->addWidget(pane);
        layout->addWidget(noteView);
        layout->addWidget(canvas);
        attachResponder(pane, &paneResponder);
        actions->dispatcher().setChain({&graph});
        actions->watchMenu(menu);
        window.resize(400, 400);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, waitPatience));
    }
    void focus(QWidget* widget)
    {
        // The chain is rebuilt from the focused widget, so tests wait for focus to arrive before
        // they read the chain.
        widget->setFocus(Qt::OtherFocusReason);
        EXPECT_EVENTUALLY(widget->hasFocus());
    }
};

} // namespace

TEST(WindowActions, TheFocusedTextWidgetAndItsPanesComeFirstInTheChain)
{
    TestWindow w;
    w.titleField->setText("Title");
    w.focus(w.titleField);
    // chain[0] is the text field's own responder. Its pointer is not known to the test, so only
    // its position is checked.
    auto chain = w.actions->dispatcher().chain();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[1], &w.paneResponder);
    EXPECT_EQ(chain[2], &w.graph);

    // Editing commands reach the text field; the rest pass on.
    EXPECT_TRUE(w.actions->dispatcher().sendAction("selectAll:"));
    EXPECT_EQ(w.titleField->selectedText(), "Title");
    // changeTitle: passes the field and reaches the pane. copy: stops at the field, which is why
    // graph records nothing.
    w.actions->dispatcher().sendAction("changeTitle:");
    w.actions->dispatcher().sendAction("copy:");
    EXPECT_EQ(w.paneResponder.ran, QStringList{"changeTitle:"});
    EXPECT_TRUE(w.graph.ran.isEmpty());
    // Nothing typed: undo passes on to the next responder.
    EXPECT_FALSE(w.actions->dispatcher().targetForAction("undo:") == chain[0]);

    // The canvas is no text widget and has no attached pane, so only the base chain is left.
    w.focus(w.canvas);
    EXPECT_EQ(w.actions->dispatcher().chain(), std::vector<Responder*>{&w.graph});
    w.actions->dispatcher().sendAction("copy:");
    EXPECT_EQ(w.graph.ran, QStringList{"copy:"});
}

TEST(WindowActions, TextCommandsAreEnabledByTheFocusedFieldsState)
{
    TestWindow w;
    QAction* copy = w.actions->addAction(w.menu, "Copy", "copy:");
    QAction* paste = w.actions->addAction(w.menu, "Paste", "paste:");
    QAction* cut = w.actions->addAction(w.menu, "Cut", "cut:");
    w.titleField->setText("Title");
    w.titleField->deselect();
    w.focus(w.titleField);
    QApplication::clipboard()->setText("clip");
    EXPECT_FALSE(w.actions->validateAction(copy)); // nothing selected: the field says no, the graph is not asked
    EXPECT_TRUE(w.actions->validateAction(paste));
    w.titleField->selectAll();
    EXPECT_TRUE(w.actions->validateAction(cut));
    // With a selection in a read-only field, cut and paste are refused but copy stays allowed. The
    // trigger is handled by the field, so graph never runs.
    w.titleField->setReadOnly(true);
    EXPECT_FALSE(w.actions->validateAction(cut));
    EXPECT_FALSE(w.actions->validateAction(paste));
    EXPECT_TRUE(w.actions->validateAction(copy));
    EXPECT_TRUE(w.actions->trigger(copy));
    EXPECT_TRUE(w.graph.ran.isEmpty());
}

TEST(WindowActions, MenusAreValidatedWhenTheyOpenAndLiveAgainWhenClosed)
{
    TestWindow w;
    QAction* bold = w.actions->addAction(w.menu, "&Bold", "toggleNodeBold:");
    QAction* layout = w.actions->addAction(w.menu, "Auto Layout", "autoLayoutSelectedNode:");
    QAction* orphan = w.actions->addAction(w.menu, "Nobody", "noOneHandlesThis:");
    w.graph.state = ControlState::mixed;
    w.graph.title = "Layout \"R & D\"\tand Children"; // a tab would start the item's key hint
    w.focus(w.canvas);

    // Opening the menu runs validation, and the results are read while it is still shown.
    w.menu->popup(w.window.mapToGlobal(QPoint(10, 10)));
    EXPECT_EVENTUALLY(w.menu->isVisible());
    EXPECT_TRUE(bold->isEnabled());
    EXPECT_FALSE(bold->isCheckable());
    EXPECT_FALSE(bold->icon().isNull()); // the mixed dash
    // '&' is doubled in the QAction text, so Qt does not read it as a mnemonic, and the tab
    // becomes a space. itemFor gives back the plain title.
    EXPECT_EQ(layout->text(), "Layout \"R && D\" and Children");
    EXPECT_EQ(WindowActions::itemFor(layout, ActionItemKind::menuItem).title, "Layout \"R & D\" and Children");
    EXPECT_FALSE(orphan->isEnabled());
    // The directory must exist for the save to succeed.
    QDir().mkpath(VELQUINE_ARTEFACTS_DIR);
    EXPECT_TRUE(w.menu->grab().save(VELQUINE_ARTEFACTS_DIR "/menu-mixed-state.png"));
    // After hiding, orphan is enabled again, so its shortcut is not blocked by a stale result.
    w.menu->hide();
    EXPECT_TRUE(orphan->isEnabled());

    // ControlState::on turns the mixed icon into a real check mark. A disabled graph disables
    // bold, and hidden hides the layout item.
    w.graph.state = ControlState::on;
    w.graph.enabled = false;
    w.graph.hidden = true;
    w.menu->popup(w.window.mapToGlobal(QPoint(10, 10)));
    EXPECT_EVENTUALLY(w.menu->isVisible());
    EXPECT_TRUE(bold->isCheckable());
    EXPECT_TRUE(bold->isChecked());
    EXPECT_TRUE(bold->icon().isNull());
    EXPECT_FALSE(bold->isEnabled());
    EXPECT_FALSE(layout->isVisible());
    w.menu->hide();
}

TEST(WindowActions, ShortcutsAreValidatedBeforeTheyFire)
{
    TestWindow w;
    QAction* add = w.actions->addAction(w.menu, "New Root Node", "newRootNode:",
                                        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)});
    QAction* bold = w.actions->addAction(w.menu, "Bold", "toggleNodeBold:", {QKeySequence(Qt::CTRL | Qt::Key_B)});
    bold->setCheckable(true);
    w.focus(w.canvas);
    // The counter is reset so the single refused shortcut gives exactly one beep.
    Beep::resetCount();
    w.graph.enabled = false;
    QTest::keyClick(w.canvas, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.graph.ran.isEmpty());
    EXPECT_EQ(Beep::count(), 1);
    w.graph.enabled = true;
    QTest::keyClick(w.canvas, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(w.canvas, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(w.graph.ran, (QStringList{"newRootNode:", "toggleNodeBold:"}));
    EXPECT_FALSE(bold->isChecked()); // the responder, not the click, decides the check mark
    EXPECT_EQ(Beep::count(), 1);
    // Validation before firing ran with graph enabled, so add is left enabled.
    EXPECT_TRUE(add->isEnabled());
}

TEST(WindowActions, NoWindowShortcutTakesReturnTabOrDeleteFromTheFocusedWidget)
{
    // Delete is filtered out of the platform's standard keys. Shift+A is reserved because it types
    // text, while Ctrl+Return is free for shortcuts.
    EXPECT_TRUE(KeyPolicy::standardShortcuts(QKeySequence::Delete).isEmpty());
    EXPECT_EQ(KeyPolicy::standardShortcuts(QKeySequence::SaveAs).value(0), QKeySequence("Ctrl+Shift+S"));
    EXPECT_FALSE(KeyPolicy::standardShortcuts(QKeySequence::Preferences).isEmpty());
    EXPECT_FALSE(KeyPolicy::isReservedKey(QKeyCombination(Qt::ControlModifier, Qt::Key_Return)));
    EXPECT_TRUE(KeyPolicy::isReservedKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_A)));

    TestWindow w;
    QAction* grabby = w.actions->addAction(w.menu, "Grabby", "delete:",
        {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Tab), QKeySequence(Qt::Key_Delete),
         QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    // Of the five keys asked for, only Ctrl+Delete survives addAction's filtering.
    EXPECT_EQ(grabby->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    // Even an action bound past the policy loses reserved keys to the canvas.
    auto* raw = new QAction(&w.window);
    raw->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Return)});
    w.window.addAction(raw);
    QSignalSpy rawSpy(raw, &QAction::triggered);

    w.focus(w.titleField);
    // Return still reaches the line edit as returnPressed.
    QSignalSpy returned(w.titleField, &QLineEdit::returnPressed);
    QTest::keyClick(w.titleField, Qt::Key_Return);
    EXPECT_EQ(returned.count(), 1);

    w.focus(w.noteView);
    // Tab inserts a tab and "ab" is typed. Left and Delete remove the b, and Return adds a line
    // break: "\ta\n".
    QTest::keyClick(w.noteView, Qt::Key_Tab);
    QTest::keyClicks(w.noteView, "ab");
    QTest::keyClick(w.noteView, Qt::Key_Left);
    QTest::keyClick(w.noteView, Qt::Key_Delete);
    QTest::keyClick(w.noteView, Qt::Key_Return);
    EXPECT_EQ(w.noteView->toPlainText(), "\ta\n");

    // All six keys arrive at the canvas in order. Neither raw's Delete and Return nor the delete:
    // action fires.
    w.focus(w.canvas);
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Home, Qt::Key_Up})
        QTest::keyClick(w.canvas, key);
    EXPECT_EQ(w.canvas->keys, (QList<int>{Qt::Key_Tab, Qt::Key_Return, Qt::Key_Delete, Qt::Key_Escape,
                                          Qt::Key_Home, Qt::Key_Up}));
    EXPECT_TRUE(w.canvas->hasFocus()); // Tab did not move the focus
    EXPECT_EQ(rawSpy.count(), 0);
    EXPECT_TRUE(w.graph.ran.isEmpty());
}
