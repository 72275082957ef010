// Keys typed while a window is made for them, where the X server sends some of them to a window the toolkit has
// already let go of (as it does to a file panel's closed completion popup that held the keyboard): on a real X
// server, with a window of our own that the toolkit never knew standing for that one. Then, under a window manager
// (Openbox) and typed on the display, the user's turn to another window while the keys are held: a click or
// another window made active, during a wait or after it; a click the window manager passes on only after the window
// made has come up over the window clicked; command keys; a key typed in the window made before it was given the
// keys held.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "kit/HeldKeys.h"
#include "platform/LongWork.h"
#include "platform/RunLoop.h"
#include "support/ExternalTools.h"
#include "support/QtWait.h"
#include "support/DisplayKeys.h"
#include "support/WindowManager.h"
#include "support/XKeys.h"

using namespace velquine;

namespace {

// An X window on the toolkit's own connection that the toolkit has no window for, sent keys as the X server
// sends them to the window that has them grabbed.
class UnknownWindow {
public:
    UnknownWindow()
    {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_)
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        id_ = xcb_generate_id(connection_);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~UnknownWindow()
    {
        if (connection_) {
            xcb_destroy_window(connection_, id_);
            xcb_flush(connection_);
        }
    }
    bool made() const { return connection_ != nullptr; }
    // A press and a release of the key that types the lower-case letter.
    void type(char letter) { velquine::testing::XKeys().type(id_, {xcb_keysym_t(letter)}); }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t id_ = 0;
};

} // namespace

TEST(HeldKeys, KeysSentToAWindowTheToolkitLetGoOrToTheWindowLeftGoToTheOpenedWindow)
{
    UnknownWindow gone;
    VQ_REQUIRE_TOOL(gone.made(), "An X server");
    QLineEdit front;
    front.setWindowTitle(QStringLiteral("Front"));
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front, waitPatience));

    HeldKeys::begin();
    gone.type('a');
    QTest::qWait(100); // it comes while held; coming later, it would go to the opened window as 'c' does
    QLineEdit opened;
    opened.setWindowTitle(QStringLiteral("Opened"));
    HeldKeys::deliverTo(&opened);
    opened.show();
    opened.activateWindow();
    HeldKeys::end();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opened, waitPatience));
    EXPECT_EVENTUALLY(!HeldKeys::holding());
    // The keys held given, those the window system still sends to the window left follow them, a capital's Shift
    // too; once the user turns to that window, the keys typed there are its own.
    QTest::keyPress(front.windowHandle(), Qt::Key_Shift);
    QTest::keyClick(front.windowHandle(), 'B', Qt::ShiftModifier);
    QTest::keyRelease(front.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front, waitPatience));
    QTest::keyClick(front.windowHandle(), 'c');
    EXPECT_EQ(front.text().toStdString(), "c");
    EXPECT_EQ(opened.text().toStdString(), "aB");
}

namespace {

// A window in front, then keys held for a window made and shown, named to take them.
class HeldKeysForAWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        VQ_REQUIRE_TOOL(QGuiApplication::platformName() == QStringLiteral("xcb"), "An X server");
        front.show();
        front.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&front, waitPatience));
        HeldKeys::begin();
        HeldKeys::deliverTo(&opened);
        opened.show();
    }

    QLineEdit front;
    QLineEdit opened;
};

} // namespace

// While the keys the window system still sends to the window left follow the keys given, a window shown since (a
// panel opened from the map) takes the keys typed in it: none goes to the map.
TEST_F(HeldKeysForAWindow, AWindowShownAfterTheKeysWereGivenKeepsTheKeysTypedInIt)
{
    opened.activateWindow();
    HeldKeys::end();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opened, waitPatience));
    EXPECT_EVENTUALLY(!HeldKeys::holding());
    QLineEdit panel;
    panel.show();
    QTest::keyClick(panel.windowHandle(), 'p');
    QTest::keyClick(front.windowHandle(), 'f');
    EXPECT_EQ(panel.text().toStdString(), "p");
    EXPECT_EQ(front.text().toStdString(), "f");
    EXPECT_EQ(opened.text().toStdString(), "");
}

// A window of ours shown once the map's window is made but before it has the keyboard (a report, a panel): the keys
// held so far are dropped, and those typed in that window are its own.
TEST_F(HeldKeysForAWindow, AWindowShownBeforeTheWindowMadeHasTheKeyboardEndsTheHold)
{
    QTest::keyClick(front.windowHandle(), 'a');
    HeldKeys::end();
    QLineEdit panel;
    panel.show();
    EXPECT_FALSE(HeldKeys::holding());
    QTest::keyClick(panel.windowHandle(), 'p');
    opened.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opened, waitPatience));
    QTest::qWait(50);
    EXPECT_EQ(panel.text().toStdString(), "p");
    EXPECT_EQ(opened.text().toStdString(), "");
}

// The window the keys were held for closes before it has the keyboard: the hold ends at the next input, and what
// the user does next in another window is that window's own.
TEST_F(HeldKeysForAWindow, AHoldWhoseWindowClosedBeforeItHadTheKeyboardEndsAtTheNextInput)
{
    HeldKeys::end();
    opened.close();
    QTest::mouseClick(&front, Qt::LeftButton);
    EXPECT_FALSE(HeldKeys::holding());
    QTest::keyClick(front.windowHandle(), 'x');
    EXPECT_EQ(front.text().toStdString(), "x");
}

// The user turned back to the window left, and the hold has ended; before its keys are given on the next turn of
// the loop, another hold begins (the next open). It starts afresh: its window takes the keyboard, and the keys
// typed go to it.
TEST_F(HeldKeysForAWindow, ANewHoldStartsAfreshWhenTheLastHasEndedBeforeItsKeysWereGiven)
{
    QTest::mouseClick(&front, Qt::LeftButton);
    HeldKeys::end();
    HeldKeys::begin();
    QLineEdit second;
    HeldKeys::deliverTo(&second);
    second.show();
    second.activateWindow();
    QTest::keyClick(front.windowHandle(), 'x');
    HeldKeys::end();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second, waitPatience));
    EXPECT_EVENTUALLY_EQ(second.text().toStdString(), std::string("x"));
    EXPECT_EQ(front.text().toStdString(), "");
}

// The window left for the one made (a file panel answered) is kept, hidden, while the keys are held: the keys the
// X server sends it meanwhile go to the window made with the others. Once the hold is over, it goes.
TEST_F(HeldKeysForAWindow, TheWindowLeftIsKeptWhileItsKeysAreHeld)
{
    auto* panel = new QLineEdit;
    const QPointer<QLineEdit> left(panel);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, waitPatience));
    const auto id = xcb_window_t(panel->winId());
    panel->hide();
    HeldKeys::keepWhileHolding(panel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(left) << "the window left went while the keys were held";
    velquine::testing::XKeys().type(id, velquine::testing::XKeys::symbolsOf("ab"));
    opened.activateWindow();
    HeldKeys::end();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opened, waitPatience));
    EXPECT_EVENTUALLY_EQ(opened.text().toStdString(), std::string("ab"));
    // A key typed in the window made itself: the keys are the user's own from then on.
    QTest::keyClick(opened.windowHandle(), 'c');
    EXPECT_EVENTUALLY(!left) << "the window left stayed after the hold";
    EXPECT_EQ(front.text().toStdString(), "");
}

namespace {

// A field that, as the map's canvas does with Tab, posts the move of the keyboard to another field (the new
// child's title editor) for the next turn of the loop.
class TabMovesOnNextTurn : public QLineEdit {
public:
    TabMovesOnNextTurn(QWidget* parent, QWidget* next) : QLineEdit(parent), next_(next) {}

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Tab)
            return QLineEdit::event(event);
        RunLoop::post([next = QPointer<QWidget>(next_)] {
            if (next)
                next->setFocus();
        });
        return true;
    }

private:
    QWidget* next_;
};

// Presses and releases of the keys as the toolkit hands over those the X server sent the window in one batch: one
// after the other, no turn of the loop between them.
void handedOverAtOnce(QWindow* window, const std::vector<std::pair<Qt::Key, const char*>>& keys)
{
    for (const auto& [key, text] : keys)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, QString::fromLatin1(text));
            QSpontaneKeyEvent::setSpontaneous(&event);
            qApp->notify(window, &event);
        }
}

} // namespace

// Once the keys held are given, those the X server still sends to the window left follow them, each finding done
// what the key before posted: the letters after Tab go to the title field Tab opens, not to the canvas, though
// the toolkit hands all of them over at once.
TEST(HeldKeys, AKeyFollowingTheKeysGivenFindsTheWorkOfTheKeyBeforeDone)
{
    VQ_REQUIRE_TOOL(QGuiApplication::platformName() == QStringLiteral("xcb"), "An X server");
    QLineEdit front;
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front, waitPatience));
    QWidget made;
    auto* title = new QLineEdit(&made);
    auto* canvas = new TabMovesOnNextTurn(&made, title);
    title->move(0, 40);
    canvas->setFocus();
    HeldKeys::begin();
    HeldKeys::deliverTo(&made);
    made.show();
    made.activateWindow();
    HeldKeys::end();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&made, waitPatience));
    EXPECT_EVENTUALLY(!HeldKeys::holding());
    handedOverAtOnce(front.windowHandle(), {{Qt::Key_Tab, ""}, {Qt::Key_A, "a"}, {Qt::Key_B, "b"}});
    EXPECT_EQ(title->text().toStdString(), "ab");
    EXPECT_EQ(canvas->text().toStdString(), "");
    EXPECT_EQ(front.text().toStdString(), "");
}

namespace {

using velquine::testing::WindowManager;
using velquine::testing::typedOnTheDisplay;
using velquine::testing::xdotool;

// A line of text in a window of its own, named for the keys that reach it.
class TextWindow : public QLineEdit {
public:
    explicit TextWindow(const char* name)
    {
        setObjectName(QString::fromLatin1(name));
        setWindowTitle(objectName());
        resize(320, 60);
    }
    std::string typed() const { return text().toStdString(); }
    std::string id() const { return std::to_string(winId()); }
};

// Shows the window and waits until the window manager has given it the keyboard.
bool shownActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, waitPatience);
}

// A left click in the window, through the display: the window manager sees it too. Returns once the program has it.
void clickOnTheDisplay(const QWidget& window)
{
    bool pressed = false;
    struct Presses : QObject {
        bool* pressed;
        bool eventFilter(QObject*, QEvent* event) override
        {
            *pressed = *pressed || (event->type() == QEvent::MouseButtonPress && event->spontaneous());
            return false;
        }
    } presses;
    presses.pressed = &pressed;
    qApp->installEventFilter(&presses);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window.winId()),
             QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed; }, 30000)) << "the click did not come";
    qApp->removeEventFilter(&presses);
}

// The steps run while a wait that offers a cancel, as an open's does, drops the user's input; it ends after them.
void duringAWait(const std::function<void()>& steps)
{
    std::atomic<bool> done = false;
    QTimer::singleShot(0, [&] {
        steps();
        done = true;
    });
    LongWork::wait("Opening", [&] {
        for (int i = 0; i < 6000 && !done; ++i) // bounded: 60 s
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }, LongWork::Offer{[] {}, {}});
}

// The window made for the keys held, shown as the program shows a map it opens.
void showMade(TextWindow& made)
{
    HeldKeys::showMade(&made);
}

} // namespace

// During an open's wait, a key typed in the first window, then a click into it, then more keys: the keys typed
// after the click are the first window's, whole, once the wait is over; the window made gets none of them, nor
// the keyboard.
TEST(HeldKeys, UnderAWindowManagerAClickDuringTheWaitTakesTheKeysTypedAfterItToTheWindowClicked)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    TextWindow first("First");
    ASSERT_TRUE(shownActive(first));
    HeldKeys::begin();
    duringAWait([&] {
        EXPECT_EQ(typedOnTheDisplay({QStringLiteral("a")}), std::vector<std::string>{"First"});
        clickOnTheDisplay(first);
        EXPECT_EQ(typedOnTheDisplay({QStringLiteral("b"), QStringLiteral("c")}), std::vector<std::string>(2, "First"));
    });
    EXPECT_EQ(first.typed(), "") << "a key reached a window while the wait dropped it";
    TextWindow made("Made");
    showMade(made);
    HeldKeys::end();
    EXPECT_EVENTUALLY_EQ(first.typed(), "bc");
    EXPECT_EQ(typedOnTheDisplay({QStringLiteral("d")}), std::vector<std::string>{"First"});
    EXPECT_EQ(first.typed(), "bcd");
    EXPECT_EQ(made.typed(), "");
    EXPECT_EQ(WindowManager::activeWindow().toStdString(), first.id());
    EXPECT_EVENTUALLY(!HeldKeys::holding());
}

// The user turns to another window (Alt+Tab) just as the window made is asked for the keyboard, and the window
// manager, slow, takes the turn up first and gives the window made the keyboard after it: the keys typed from then
// on follow the user's turn, whole, a command key too (select all, then a letter typed over all); none reaches the
// window made, and the keyboard is not handed to and fro.
TEST(HeldKeys, UnderAWindowManagerTheKeyboardGivenToTheWindowMadeAfterATurnLeavesTheKeysWithTheTurn)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    TextWindow other("Other");
    ASSERT_TRUE(shownActive(other));
    TextWindow first("First");
    ASSERT_TRUE(shownActive(first));
    HeldKeys::begin();
    manager.pause();
    xdotool({QStringLiteral("key"), QStringLiteral("alt+Tab")});
    TextWindow made("Made");
    showMade(made);
    HeldKeys::end();
    RunLoop::drain(); // asked for the keyboard: the window manager has not taken the turn up yet
    manager.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.isActiveWindow(); }, waitPatience)) << "the window made was not given the keyboard";
    // The X server sends them all to the window made (Ctrl's release counts as a key of its own).
    const std::vector<std::string> reached =
        typedOnTheDisplay({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("ctrl+a"), QStringLiteral("d")});
    EXPECT_EQ(std::count(reached.begin(), reached.end(), "Made"), std::ptrdiff_t(reached.size()));
    EXPECT_EVENTUALLY_EQ(other.typed(), "d");
    EXPECT_EQ(made.typed(), "");
    EXPECT_EQ(first.typed(), "");
    EXPECT_TRUE(made.isActiveWindow()) << "the keyboard was handed back and forth";
}

// During an open's wait, another window made active without a click (as Alt+Tab does): the keys typed there are its
// own once the wait is over, and the window made shows without taking them.
TEST(HeldKeys, UnderAWindowManagerAnotherWindowMadeActiveDuringTheWaitTakesTheKeysTypedThere)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    TextWindow other("Other");
    ASSERT_TRUE(shownActive(other));
    TextWindow first("First");
    ASSERT_TRUE(shownActive(first));
    HeldKeys::begin();
    duringAWait([&] {
        EXPECT_EQ(typedOnTheDisplay({QStringLiteral("a")}), std::vector<std::string>{"First"});
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromStdString(other.id())});
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other, waitPatience));
        EXPECT_EQ(typedOnTheDisplay({QStringLiteral("b"), QStringLiteral("c")}), std::vector<std::string>(2, "Other"));
    });
    TextWindow made("Made");
    showMade(made);
    HeldKeys::end();
    EXPECT_EVENTUALLY_EQ(other.typed(), "bc");
    EXPECT_EQ(typedOnTheDisplay({QStringLiteral("d")}), std::vector<std::string>{"Other"});
    EXPECT_EQ(other.typed(), "bcd");
    EXPECT_EQ(first.typed(), "");
    EXPECT_EQ(made.typed(), "");
}

// While keys are held, a command key typed in the first window acts there, at once (select all); the keys around
// it go to the window made.
TEST(HeldKeys, UnderAWindowManagerACommandKeyActsWhereItIsTypedWhileKeysAreHeld)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    TextWindow first("First");
    first.setText(QStringLiteral("xy"));
    first.deselect();
    ASSERT_TRUE(shownActive(first));
    HeldKeys::begin();
    typedOnTheDisplay({QStringLiteral("a"), QStringLiteral("ctrl+a"), QStringLiteral("b")});
    EXPECT_EQ(first.selectedText().toStdString(), "xy") << "the command key was held";
    TextWindow made("Made");
    showMade(made);
    HeldKeys::end();
    EXPECT_EVENTUALLY_EQ(made.typed(), "ab");
    EXPECT_EQ(first.typed(), "xy");
}

// A key that reaches the window made once it is active, before the call that gives it the keys held has run: the
// keys held go first, and a command key after it acts after them (select all, then a letter typed over all).
TEST(HeldKeys, UnderAWindowManagerAKeyTypedInTheWindowMadeBeforeTheHeldKeysAreGivenFollowsThem)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    TextWindow first("First");
    ASSERT_TRUE(shownActive(first));
    HeldKeys::begin();
    typedOnTheDisplay({QStringLiteral("a")});
    TextWindow made("Made");
    HeldKeys::deliverTo(&made);
    ASSERT_TRUE(shownActive(made));
    HeldKeys::end(); // the keys held go on the next turn of the loop; these come first, each as the X server sends it
    QTest::keyClick(&made, 'b');
    QTest::keyClick(&made, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&made, 'c');
    EXPECT_EQ(made.typed(), "c");
    RunLoop::drain();
    EXPECT_EQ(made.typed(), "c");
    EXPECT_EQ(first.typed(), "");
}

namespace {

// Stands for a window manager slow to pass a click on, as one is on a loaded machine: it takes the next click on
// the display for itself (before the window manager does) and holds it until replay(), when the X server gives it
// to the window under the pointer then, the window manager seeing it first as usual.
class SlowClickPassing {
public:
    SlowClickPassing() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_void_cookie_t grab = xcb_grab_button_checked(
            connection_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE, XCB_GRAB_MODE_SYNC,
            XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_BUTTON_INDEX_1, XCB_MOD_MASK_ANY);
        xcb_generic_error_t* error = xcb_request_check(connection_, grab);
        grabbed_ = !error;
        std::free(error);
    }
    ~SlowClickPassing()
    {
        xcb_ungrab_button(connection_, XCB_BUTTON_INDEX_1, root_, XCB_MOD_MASK_ANY);
        xcb_allow_events(connection_, XCB_ALLOW_ASYNC_POINTER, XCB_CURRENT_TIME);
        xcb_disconnect(connection_);
    }
    bool grabbed() const { return grabbed_; }
    // Waits for the press held; whether it came.
    bool pressHeld()
    {
        return QTest::qWaitFor([this] {
            for (xcb_generic_event_t* event; (event = xcb_poll_for_event(connection_));) {
                pressed_ = pressed_ || (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
                std::free(event);
            }
            return pressed_;
        }, waitPatience);
    }
    void replay()
    {
        xcb_ungrab_button(connection_, XCB_BUTTON_INDEX_1, root_, XCB_MOD_MASK_ANY);
        xcb_allow_events(connection_, XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
    bool grabbed_ = false;
    bool pressed_ = false;
};

// Under a window manager, a window in front, keys held for a window to be made, and a click into the window in
// front that the window manager holds up.
class AClickHeldUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(manager.running()) << manager.failure();
        first.move(100, 100);
        ASSERT_TRUE(shownActive(first));
        ASSERT_TRUE(slow.grabbed());
        HeldKeys::begin();
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromStdString(first.id()),
                 QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(slow.pressHeld());
    }

    WindowManager manager;
    TextWindow first{"First"};
    SlowClickPassing slow;
};

} // namespace

// After an open's wait, the click passed on only once the window made has come up over the point clicked: the X
// server gives it to the window made, but the user made it on the first window. The keys typed after it are the
// first window's, whole, and it gets the keyboard back.
TEST_F(AClickHeldUp, PassedOnOnceTheWindowMadeCoversThePointTurnsToTheWindowClicked)
{
    TextWindow made("Made");
    made.setGeometry(first.geometry());
    showMade(made);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&made, waitPatience));
    HeldKeys::end();
    slow.replay();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&first, waitPatience)) << "the keyboard stayed with the window made";
    typedOnTheDisplay({QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EVENTUALLY_EQ(first.typed(), "bc");
    EXPECT_EQ(made.typed(), "");
}

// The window made shown while the click is held up, and keys typed meanwhile, which the X server sends to the
// first window before the click: the window made shows without taking the keyboard, and the keys typed after the
// click are the first window's, whole.
TEST_F(AClickHeldUp, KeysThatOvertakeItGoWithItToTheWindowClicked)
{
    TextWindow made("Made");
    made.move(600, 100);
    showMade(made);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&made, waitPatience));
    HeldKeys::end();
    typedOnTheDisplay({QStringLiteral("b"), QStringLiteral("c")});
    slow.replay();
    EXPECT_EVENTUALLY_EQ(first.typed(), "bc");
    EXPECT_EQ(made.typed(), "");
    EXPECT_EQ(WindowManager::activeWindow().toStdString(), first.id());
}
