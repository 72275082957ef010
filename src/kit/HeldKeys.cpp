#include "kit/HeldKeys.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "kit/KeyPolicy.h"
#include "kit/ProgressWindow.h"
#include "platform/LongWork.h"
#include "platform/RunLoop.h"
#include "platform/StrayKeys.h"

namespace velquine {

namespace {

// Whether the object is the window or one of its widgets, or its platform window.
bool isWithin(const QObject* object, const QWidget* window)
{
    if (!window || !object)
        return false;
    if (object->isWidgetType())
        return static_cast<const QWidget*>(object)->window() == window;
    return object == window->windowHandle();
}

// The window of a widget, or the widget window of a platform window.
QWidget* windowOf(QObject* object)
{
    if (object && object->isWidgetType())
        return static_cast<QWidget*>(object)->window();
    if (object && object->isWindowType())
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowHandle() == object)
                return window;
    return nullptr;
}

// A shown window the user may type in: not a popup, a tool tip or the progress window of a wait.
bool takesKeys(const QWidget* window)
{
    if (!window || !window->isVisible() || window == ProgressWindow::shownWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
        && !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

} // namespace

HeldKeys::HeldKeys(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("velquineHeldKeys"));
}

HeldKeys* HeldKeys::instance(bool make)
{
    if (!qApp)
        return nullptr;
    auto* held = qApp->findChild<HeldKeys*>(QStringLiteral("velquineHeldKeys"), Qt::FindDirectChildrenOnly);
    return held || !make ? held : new HeldKeys(qApp);
}

void HeldKeys::begin()
{
    HeldKeys* held = instance(true);
    if (!held)
        return;
    if (held->holding_ && held->ended_) {
        // The hold of a wait that has ended still waits to give its keys: they go now where they can, else are
        // dropped, and this wait's hold starts afresh.
        if (held->ready())
            held->deliver();
        if (held->holding_)
            held->stop();
    }
    if (!held->holding_) { // a new hold: the window left gets the keyboard back without the user's turn
        held->turned_ = false;
        held->promised_ = false;
        held->sendTo(nullptr);
        held->made_ = nullptr;
        held->active_ = QApplication::activeWindow();
    }
    held->holding_ = true;
    held->ended_ = false;
    held->forwarding_ = false;
    // First among the application's filters; an offering wait's own filter, put before it, hands it what it drops.
    qApp->installEventFilter(held);
    LongWork::setKeyHolder([held](QObject* target, QEvent* event) { held->dropped(target, event); });
    StrayKeys::catchThem(true);
}

void HeldKeys::deliverTo(QWidget* window)
{
    HeldKeys* held = instance(false);
    if (!held || !held->holding_)
        return;
    held->made_ = window;
    if (!held->turned_)
        held->sendTo(window);
}

void HeldKeys::end()
{
    HeldKeys* held = instance(false);
    if (!held || !held->holding_)
        return;
    held->ended_ = true;
    if (!held->window_)
        held->stop();
    else if (held->ready())
        RunLoop::post([held = QPointer<HeldKeys>(held)] {
            if (held)
                held->deliver();
        });
}

void HeldKeys::keepWhileHolding(QObject* object)
{
    if (HeldKeys* held = instance(false); held && held->holding_)
        held->kept_.emplace_back(object);
    else
        delete object;
}

bool HeldKeys::holding()
{
    const HeldKeys* held = instance(false);
    return held && held->holding_;
}

bool HeldKeys::turnedAway()
{
    const HeldKeys* held = instance(false);
    return held && (held->holding_ || held->forwarding_) && held->turned_;
}

bool HeldKeys::ready() const
{
    if (!window_)
        return false;
    return turned_ ? !LongWork::busy() : ended_ && window_->isActiveWindow();
}

bool HeldKeys::hold(QEvent* event)
{
    if (!holding_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !event->spontaneous())
        return false;
    if (windowGone()) {
        stop();
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!KeyPolicy::isReservedKey(key->keyCombination()))
        return false;
    keys_.push_back(Key::of(*key));
    return true;
}

void HeldKeys::dropped(QObject* target, QEvent* event)
{
    if (!holding_)
        return;
    if (windowGone()) {
        stop();
        return;
    }
    if (QWidget* window = turnedTo(target, event))
        turnTo(window);
    else
        hold(event);
}

bool HeldKeys::isKept(const QObject* object) const
{
    return std::any_of(kept_.begin(), kept_.end(), [object](const QPointer<QObject>& kept) { return kept == object; });
}

bool HeldKeys::isNewWindow(QObject* watched, const QEvent* event) const
{
    // A window shown once the window for the keys was named (a panel, a dialog, a report) is where the user types
    // next: the X server never sent it a key meant for that window.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* shown = static_cast<QWidget*>(watched);
    return shown->isWindow() && shown != window_ && shown != made_ && !isKept(shown) && takesKeys(shown);
}

bool HeldKeys::windowGone() const
{
    return (ended_ || turned_) && (!window_ || !window_->isVisible());
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    if ((holding_ || forwarding_) && windowGone()) { // closed before it had the keyboard, or since: nothing follows
        stop();
        return false;
    }
    if (forwarding_)
        return forward(watched, event);
    if (!holding_)
        return false;
    if (ended_ && isNewWindow(watched, event)) { // the keys typed so far are neither for it nor, now, for the map
        stop();
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The window has the keyboard: the keys held go first, and this one follows as any key does.
        if (event->spontaneous() && ready()) {
            deliver();
            return forwarding_ && forward(watched, event);
        }
        return hold(event);
    case QEvent::WindowActivate:
    case QEvent::MouseButtonPress:
        if (QWidget* window = turnedTo(watched, event))
            turnTo(window);
        else if (event->type() == QEvent::WindowActivate && (ended_ || turned_) && window_ && watched == window_)
            RunLoop::post([held = QPointer<HeldKeys>(this)] {
                if (held)
                    held->deliver();
            });
        return false;
    default:
        return false;
    }
}

QWidget* HeldKeys::turnedTo(QObject* watched, const QEvent* event)
{
    QWidget* window = nullptr;
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous()) {
        window = windowOf(watched);
    } else if (event->type() == QEvent::WindowActivate && watched->isWidgetType()
               && static_cast<QWidget*>(watched)->isWindow()) {
        window = static_cast<QWidget*>(watched);
        const QPointer<QWidget> before = std::exchange(active_, window);
        if (turned_ && window == made_ && promised_) {
            // The keyboard promised before the turn: back to the window turned to.
            promised_ = false;
            if (window_)
                window_->activateWindow();
            return nullptr;
        }
        // The user left a window still shown; not the one left for a panel or a progress window that closed. Until
        // the user turns, the program gives the window made the keyboard itself.
        if (!before || before == window || !takesKeys(before) || (!turned_ && window == made_))
            return nullptr;
    }
    if (!takesKeys(window) || window == window_ || isKept(window))
        return nullptr;
    return window;
}

void HeldKeys::turnTo(QWidget* window)
{
    // The keys typed before the turn are never split between two windows.
    keys_.clear();
    // The window made was asked to take the keyboard, and the window system may give it after this turn.
    promised_ = made_ && made_->isVisible() && !made_->isActiveWindow();
    sendTo(window);
    turned_ = true;
    if (!window->isActiveWindow())
        window->activateWindow();
}

void HeldKeys::sendTo(QWidget* window)
{
    window_ = window;
    // Keys the X server still sends to a window of ours that has gone (the export window closed as its export
    // ended) while the toolkit gives the keyboard to none.
    StrayKeys::sendToWhenNoFocus(window ? window->windowHandle() : nullptr);
}

void HeldKeys::deliver()
{
    if (!holding_ || (turned_ ? LongWork::busy() : !ended_))
        return;
    // The keys held, and those that came meanwhile, in order; each after what the one before posted. Taken out
    // first: a call run before a key (the one posted to give them, too) finds none left to give.
    const std::vector<Key> keys = std::exchange(keys_, {});
    for (const Key& key : keys)
        if (!give(key))
            break;
    // The X server sends keys to the window it last gave the keyboard until it moves it here, which may come
    // after the toolkit counts this window active: those still come, and are sent on here (forward).
    if (!window_) {
        stop();
        return;
    }
    holding_ = false;
    keys_.clear();
    forwarding_ = true;
}

bool HeldKeys::forward(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Another window made active after this one: the user turned to it (the keyboard promised to the window
        // made, which turnedTo gives back, is no turn).
        if (turned_ ? turnedTo(watched, event) != nullptr : !isWithin(watched, window_))
            stop();
        return false;
    }
    if (isNewWindow(watched, event)) {
        stop();
        return false;
    }
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!event->spontaneous() || (!key && event->type() != QEvent::MouseButtonPress))
        return false;
    const auto* typed = key ? static_cast<const QKeyEvent*>(event) : nullptr;
    if (typed && promised_ && isWithin(watched, window_))
        return false; // here, but the window made may still take the keyboard
    // A key that comes here itself (the X server has moved the keyboard), a click anywhere, a command key: the
    // user's own from now on.
    if (!window_ || !typed || isWithin(watched, window_) || !KeyPolicy::isReservedKey(typed->keyCombination())) {
        stop();
        return false;
    }
    if (give(Key::of(*typed)))
        return true;
    stop();
    return false;
}

bool HeldKeys::give(const Key& key)
{
    // The toolkit hands over at once every key the X server has queued: what the key before posted (Tab opens the
    // new child's title editor on the next turn) is done first, and the key goes to the widget that has the
    // window's keyboard now.
    RunLoop::runQueued();
    if (!window_)
        return false;
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window_)
        target = window_->focusWidget() ? window_->focusWidget() : window_.data();
    key.sendTo(target);
    return true;
}

HeldKeys::Key HeldKeys::Key::of(const QKeyEvent& event)
{
    return {event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat(), ushort(event.count())};
}

void HeldKeys::Key::sendTo(QObject* target) const
{
    QKeyEvent event(type, key, modifiers, text, autoRepeat, count);
    QCoreApplication::sendEvent(target, &event);
}

void HeldKeys::stop()
{
    holding_ = false;
    forwarding_ = false;
    ended_ = false;
    turned_ = false;
    promised_ = false;
    keys_.clear();
    sendTo(nullptr);
    made_ = nullptr;
    active_ = nullptr;
    LongWork::setKeyHolder({});
    StrayKeys::catchThem(false);
    qApp->removeEventFilter(this);
    for (const QPointer<QObject>& object : std::exchange(kept_, {}))
        if (object)
            object->deleteLater();
}

} // namespace velquine
