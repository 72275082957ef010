#pragma once

// Keys typed while a window is being made for them (a map being opened) go to that window once it has the
// keyboard, never to the window that had it before. From begin() the keys a focused widget takes itself (typing,
// Tab, Return, the arrows: KeyPolicy::isReservedKey), meant for any window, are held in order, those an offering
// wait drops too (LongWork::setKeyHolder). After end() they are given to the window named by deliverTo() once it is
// the active window, each finding the work the key before posted done (as InputInOrder does for typed keys: Tab
// opens the new child's title editor on the next turn), and the keys typed meanwhile follow them, so do those the X
// server still sends to other windows of ours (the window left, the panel kept by keepWhileHolding, a popup the
// toolkit already let go: StrayKeys) until it gives this one the keyboard: a key comes here, the user clicks or
// turns to another window. They are dropped when no window was named or when it goes.
//
// The user may turn to another window of ours before the window made has the keys: a click into it (during the
// wait too, which drops the click itself), or another window made active while the one the user worked in stays
// shown (Alt+Tab; not the window left for a panel that closed). The keys held until then are dropped, never
// split between two windows, and those typed from then on are that window's, whole: held while a wait drops
// them and given to it once none is under way, and those the X server sends to another window of ours (the
// window made, which may still be given the keyboard it was promised before the turn: the keyboard then goes
// back to the window turned to) follow them until the user clicks or turns again. The window made then shows
// without taking the keyboard (turnedAway()).
//
// Command keys (Ctrl+Q, Ctrl+W, …) are never held: they act, or the wait drops them, as before.

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace velquine {

class HeldKeys : public QObject {
public:
    // Starts holding keys; again while holding: holds on, for the window named next.
    static void begin();
    // The window that takes the keys held.
    static void deliverTo(QWidget* window);
    // The work that makes the window has ended: the keys go to it once it is active, or are dropped.
    static void end();
    // Deletes the object once the keys are given or dropped (at once when none are held): a window that was left
    // while the keys typed meanwhile went to it, which the toolkit would drop with its window.
    static void keepWhileHolding(QObject* object);
    // Whether keys are held now (for tests).
    static bool holding();
    // Whether the user turned to another window while the keys were held for the one being made: that one is
    // shown without taking the keyboard.
    static bool turnedAway();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        ushort count;

        static Key of(const QKeyEvent& event);
        void sendTo(QObject* target) const;
    };

    explicit HeldKeys(QObject* parent);
    static HeldKeys* instance(bool make);
    // Keeps the key when it is one to hold; true when it did.
    bool hold(QEvent* event);
    // Input a wait drops: a click turns to its window, a key is held.
    void dropped(QObject* target, QEvent* event);
    // Whether the object is one kept while holding (keepWhileHolding).
    bool isKept(const QObject* object) const;
    // Whether the event shows a window the user may type in other than those the keys are held for.
    bool isNewWindow(QObject* watched, const QEvent* event) const;
    // Whether the window the keys are for, once the work has ended or the user turned to it, is closed.
    bool windowGone() const;
    // Whether the keys held go now: to the window made once it is active and its work has ended, to the window
    // turned to once no wait is under way.
    bool ready() const;
    // The window the user turns to with the click or activation, or null.
    QWidget* turnedTo(QObject* watched, const QEvent* event);
    // The keys are the window's from now on.
    void turnTo(QWidget* window);
    // Names the window the keys held go to (null: none).
    void sendTo(QWidget* window);
    // Gives the keys held to the window, now active, and stops holding.
    void deliver();
    // Once the keys held are given: a key the X server still sends to another window of ours goes to this one.
    bool forward(QObject* watched, QEvent* event);
    // Gives the key to the window once what the keys before it posted has run; false when the window has gone.
    bool give(const Key& key);
    void stop();

    bool holding_ = false;
    bool ended_ = false;
    bool forwarding_ = false; // the keys held given: those still sent to other windows follow them
    bool turned_ = false;     // window_ is the one the user turned to: deliverTo() names no other
    bool promised_ = false;   // the window made was asked to take the keyboard before the turn, and may still get it
    QPointer<QWidget> window_;
    QPointer<QWidget> made_;   // the window made for the keys, once named
    QPointer<QWidget> active_; // the window of ours made active last
    std::vector<QPointer<QObject>> kept_;
    std::vector<Key> keys_;
};

} // namespace velquine
