#pragma once

// Keys typed while a window is being made for them (a map being opened) go to that window once it has the
// keyboard, never to the window that had it before. A hold lasts from its start to its end; a Hold pairs the two
// by its life. Holds nest: the last to end ends the hold.
//
// The keys a focused widget takes itself (typing, Tab, Return, the arrows: KeyPolicy::isReservedKey), meant for
// any window, are held in order, those an offering wait drops too (LongWork::setKeyHolder). Command keys (Ctrl+Q,
// Ctrl+W, …) are never held: they act, or the wait drops them, as before. A hold goes through these phases:
//
// - idle: no key is held.
// - holding: the work that makes the window (named by deliverTo()) is under way.
// - ended: the work has ended; the keys go to the window named once it is the active window, each once the work
//   the key before posted has run (as InputInOrder does for typed keys: Tab opens the new child's title editor on
//   the next turn). Without a window named they are dropped.
// - forwarding: the keys held are given. The X server sends keys to the window it last gave the keyboard until it
//   gives it to this one: those it still sends to other windows of ours (the window left, the one kept by
//   keepWhileHolding, a popup the toolkit already let go: StrayKeys) follow them, given the same way, until a key
//   comes to this window itself, the user clicks or turns to another window, or another window of ours shows.
//
// Holding or ended, the user may turn to another window of ours: a click into it (during the wait too, which drops
// the click itself; so is a click the X server gives the window made though the user made it before that window
// came up over the window clicked, a window manager being slow to pass it on), or another window made active
// while the one the user worked in stays shown (Alt+Tab; not the window left for a panel that closed). The keys
// held until then are dropped, never split between two windows, and those typed from then on are the window
// turned to's, whole (those typed after the click, too, that came before it as the window manager held it up):
// given to it once no wait is under way, and followed as above. The window made then shows without taking the
// keyboard (turnedAway(), also while a click has not reached the program yet); asked to take it before the turn,
// it may still be given it by the window system, and gives it back to the window turned to.
//
// Once the work has ended, a window of ours shown other than those the keys are for (a panel, a report) is where
// the user types next; the window the keys are for closing ends the hold as well: the keys held are dropped.

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velquine {

class HeldKeys : public QObject {
public:
    // A hold for as long as it lives: begin() when made, end() when it goes. Moved, the hold goes with it (from the
    // panel whose answer starts it to the work whose end ends it).
    class Hold {
    public:
        Hold() { begin(); }
        ~Hold();
        Hold(Hold&& other) noexcept : owned_(std::exchange(other.owned_, false)) {}
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        bool owned_ = true;
    };

    // Starts a hold, or one more while a hold is under way. After a hold that has ended whose keys still wait for
    // their window, these go now where they can, else are dropped, and the hold starts afresh.
    static void begin();
    // The window that takes the keys held (the window made), unless the user turned to another.
    static void deliverTo(QWidget* window);
    // The window the panel whose answer started the hold was opened over. The window manager gives it the keyboard
    // as the panel goes, before the window the keys are for has it (brought forward, or made): that is no turn of
    // the user's to it.
    static void leftFor(QWidget* window);
    // Shows the window made for the keys held, and names it so: without taking the keyboard, which it is asked for
    // once the work has ended, unless the user turned to another window meanwhile; so the window system never has
    // a keyboard promised to it to move away from the window the user turned to. With no keys held it takes the
    // keyboard at once.
    static void showMade(QWidget* window);
    // Ends one hold begun; once the last has, the work has ended (phase ended).
    static void end();
    // Deletes the object once the keys are given or dropped (at once when none are held): a window that was left
    // while the keys typed meanwhile went to it, which the toolkit would drop with its window.
    static void keepWhileHolding(QObject* object);
    // Whether keys are held now (holding or ended).
    static bool holding();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Phase { idle, holding, ended, forwarding };
    // What changes the state (change()).
    enum class Change {
        begin,    // a hold begins
        name,     // the window made is named
        end,      // a hold ends
        turn,     // the user turns to another window
        ask,      // the work has ended and the user has not turned: the window made is asked for the keyboard
        give,     // the keys held go to their window
        drop,     // the keys held are dropped: idle
    };
    // The user's turn to another window while the keys were held: they are its own from then on.
    struct Turn {
        QPointer<QWidget> window;
    };
    struct Key {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        ushort count;
        quint64 time; // the X server's, when typed

        static Key of(const QKeyEvent& event);
        void sendTo(QObject* target) const;
    };

    explicit HeldKeys(QObject* parent);
    // The one instance, made with the application object when asked to.
    static HeldKeys* instance(bool make);
    // Every change of the state goes through here, and what it does.
    void change(Change what, QWidget* window = nullptr);
    // Starts watching the input (first among the application's filters) and holding the keys a wait drops.
    void watch();
    void startAfresh();
    void stopWatching();
    bool held() const { return phase_ == Phase::holding || phase_ == Phase::ended; }
    // The window the keys are for: the one turned to, else the one made.
    QWidget* window() const { return turn_ ? turn_->window.data() : made_.data(); }
    // Whether the keys may be given now: to the window made once its work has ended, to the window turned to once
    // no wait is under way.
    bool mayGive() const;
    // Whether they go now: their window is there and, unless turned to, active.
    bool ready() const;
    // Whether the window the keys are for, once the work has ended or the user turned to it, is closed.
    bool windowGone() const;
    // Whether the object is one kept while holding (keepWhileHolding).
    bool isKept(const QObject* object) const;
    // Whether the event shows a window the user may type in other than those the keys are for.
    bool isNewWindow(QObject* watched, const QEvent* event) const;
    // The window a click, or the activation of a window after activeBefore, turns the user to; null when none.
    QWidget* turnedTo(QObject* watched, const QEvent* event, const QWidget* activeBefore) const;
    // The window, made active after activeBefore, when the user turned to it.
    QWidget* turnedToActive(QWidget* window, const QWidget* activeBefore) const;
    // The window when it is one the user may type in other than the one the keys are for; else null.
    QWidget* otherWindow(QWidget* window) const;
    // The user turns to the window by the event (a click, whose time tells the keys typed after it, or an
    // activation).
    void turnTo(QWidget* window, const QEvent* event);
    // A click the X server gave the window made that the user made before that window was on the screen: the window
    // of ours that was under the pointer then, or null.
    QWidget* aimedPast(QObject* watched, const QEvent* event) const;
    // A click or an activation while keys are held or followed: the window the user turned to, or null. Notes the
    // window made active last, and gives the keyboard promised to the window made back.
    QWidget* seen(QObject* watched, const QEvent* event);
    // Keeps the key when it is one to hold; true when it did.
    bool hold(QEvent* event);
    // Input a wait drops: a click turns to its window, a key is held.
    void dropped(QObject* target, QEvent* event);
    // Gives the keys held in order; false when their window went meanwhile.
    bool giveHeldKeys();
    // Gives the key to the window once what the keys before it posted has run, to the widget that has the window's
    // keyboard now; false when the window went meanwhile.
    bool giveKey(const Key& key);
    void postGive();
    // Runs a command key in the window the keys are for: its window command of that shortcut, else the key given
    // to the widget with its keyboard; false when the window went meanwhile.
    bool giveCommand(const QKeyEvent& typed);
    // Asks the window made for the keyboard, unless the user turned to another window, as the X server tells.
    void askForKeyboard();
    void postAsk();
    // Our top-level window of that X id, or null.
    static QWidget* windowWithId(std::uint32_t id);
    // Once the keys held are given: a key the X server still sends to another window of ours goes to this one.
    bool forward(QObject* watched, QEvent* event);

    Phase phase_ = Phase::idle;
    int depth_ = 0; // holds begun and not ended
    std::optional<Turn> turn_;
    std::optional<quint64> turnClick_; // the time of the click that turned, when a click did
    QPointer<QWidget> made_;   // the window made for the keys, once named
    QPointer<QWidget> active_; // the window of ours made active last
    QPointer<QWidget> left_;   // the window the panel that started the hold was opened over
    // The window made, asked for the keyboard and not given it yet: the window system may give it after the user
    // turned to another window.
    QPointer<QWidget> asked_;
    std::vector<QPointer<QObject>> kept_;
    std::vector<Key> keys_;
};

} // namespace velquine
