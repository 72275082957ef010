#pragma once

// Keys typed while a window is being made for them (a map being opened) go to that window once it has the
// keyboard, never to the window that had it before. From begin() the keys a focused widget takes itself (typing,
// Tab, Return, the arrows: KeyPolicy::isReservedKey), meant for any window, are held in order, those an offering
// wait drops too (LongWork::setKeyHolder). After end() they are given to the window named by deliverTo() once it is
// the active window, each finding the work the key before posted done (as InputInOrder does for typed keys: Tab
// opens the new child's title editor on the next turn), and the keys typed meanwhile follow them, so do those the X
// server still sends to other windows of ours (the window left, the panel kept by keepWhileHolding, a popup the
// toolkit already let go: StrayKeys) until it gives this one the keyboard: a key comes here, the user clicks or
// turns to another window. They are dropped when no window was named, when it goes, or when the user clicks into
// another window first.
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
    // Gives the keys held to the window, now active, and stops holding.
    void deliver();
    // Once the keys held are given: a key the X server still sends to another window of ours goes to this one.
    bool forward(QObject* watched, QEvent* event);
    void stop();

    bool holding_ = false;
    bool ended_ = false;
    bool forwarding_ = false; // the keys held given: those still sent to other windows follow them
    QPointer<QWidget> window_;
    std::vector<QPointer<QObject>> kept_;
    std::vector<Key> keys_;
};

} // namespace velquine
