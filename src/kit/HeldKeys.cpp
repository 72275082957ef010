#include "kit/HeldKeys.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

#include "kit/KeyPolicy.h"
#include "kit/ProgressWindow.h"
#include "platform/LongWork.h"
#include "platform/PointerButtons.h"
#include "platform/RunLoop.h"
#include "platform/ShownTimes.h"
#include "platform/StrayKeys.h"
#include "platform/XServer.h"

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

// The window the event makes active, or null.
QWidget* activated(QObject* watched, const QEvent* event)
{
    if (event->type() != QEvent::WindowActivate || !watched->isWidgetType())
        return nullptr;
    auto* window = static_cast<QWidget*>(watched);
    return window->isWindow() ? window : nullptr;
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

bool isKey(const QEvent* event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

} // namespace

HeldKeys::Hold::~Hold()
{
    if (owned_)
        end();
}

HeldKeys::Hold& HeldKeys::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        if (owned_)
            end();
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

HeldKeys::HeldKeys(QObject* parent) : QObject(parent) {}

HeldKeys* HeldKeys::instance(bool make)
{
    // Goes with the application object, its parent.
    static QPointer<HeldKeys> instance;
    if (!instance && make && qApp)
        instance = new HeldKeys(qApp);
    return instance;
}

void HeldKeys::begin()
{
    if (HeldKeys* held = instance(true))
        held->change(Change::begin);
}

void HeldKeys::leftFor(QWidget* window)
{
    if (HeldKeys* held = instance(false); held && held->held())
        held->left_ = window;
}

void HeldKeys::deliverTo(QWidget* window)
{
    if (HeldKeys* held = instance(false))
        held->change(Change::name, window);
}

void HeldKeys::end()
{
    if (HeldKeys* held = instance(false))
        held->change(Change::end);
}

void HeldKeys::keepWhileHolding(QObject* object)
{
    if (HeldKeys* held = instance(false); held && held->held())
        held->kept_.emplace_back(object);
    else
        delete object;
}

bool HeldKeys::holding()
{
    const HeldKeys* held = instance(false);
    return held && held->held();
}

bool HeldKeys::turnedAway()
{
    const HeldKeys* held = instance(false);
    if (!held || held->phase_ == Phase::idle)
        return false;
    // A click the window manager has not passed on yet turns the user as much as one seen.
    return held->turn_ || PointerButtons::pressUnseen();
}

void HeldKeys::change(Change what, QWidget* window)
{
    switch (what) {
    case Change::begin:
        ++depth_;
        if (phase_ == Phase::ended && ready()) // the last hold's keys go where they can, else are dropped
            change(Change::give);
        if (phase_ == Phase::ended)
            change(Change::drop);
        if (phase_ != Phase::holding)
            startAfresh();
        watch();
        break;
    case Change::name:
        if (held())
            made_ = window;
        break;
    case Change::end:
        if (depth_ == 0 || --depth_ > 0 || phase_ != Phase::holding)
            return;
        phase_ = Phase::ended;
        if (!this->window())
            return change(Change::drop);
        if (ready())
            postGive();
        break;
    case Change::turn:
        // The keys typed before the turn are never split between two windows; those typed after the click that
        // turned, which came first as the window manager held the click up, are the window turned to's. The
        // window made was asked to take the keyboard, and the window system may give it after this turn.
        std::erase_if(keys_, [this](const Key& key) {
            return !turnClick_ || !XServer::isBefore(*turnClick_, key.time);
        });
        turn_ = Turn{window, made_ && made_->isVisible() && !made_->isActiveWindow()};
        if (!window->isActiveWindow())
            window->activateWindow();
        if (phase_ == Phase::ended && !keys_.empty() && ready())
            postGive();
        break;
    case Change::giveBack:
        turn_->promised = false;
        if (turn_->window)
            turn_->window->activateWindow();
        break;
    case Change::give:
        if (!held() || !mayGive())
            return;
        if (!giveHeldKeys())
            return change(Change::drop);
        phase_ = Phase::forwarding;
        break;
    case Change::drop:
        phase_ = Phase::idle;
        stopWatching();
        break;
    }
    // Keys the X server still sends to a window of ours that has gone (the export window closed as its export
    // ended) while the toolkit gives the keyboard to none.
    QWidget* target = phase_ == Phase::idle ? nullptr : this->window();
    StrayKeys::sendToWhenNoFocus(target ? target->windowHandle() : nullptr);
}

void HeldKeys::watch()
{
    // First among the application's filters; an offering wait's own filter, put before it, hands it what it drops.
    qApp->installEventFilter(this);
    ShownTimes::watch();
    LongWork::setKeyHolder([this](QObject* target, QEvent* event) { dropped(target, event); });
    StrayKeys::catchThem(true);
}

void HeldKeys::startAfresh()
{
    // The window left gets the keyboard back without the user's turn.
    phase_ = Phase::holding;
    turn_.reset();
    made_ = nullptr;
    left_ = nullptr;
    active_ = QApplication::activeWindow();
}

void HeldKeys::stopWatching()
{
    turn_.reset();
    keys_.clear();
    made_ = nullptr;
    left_ = nullptr;
    active_ = nullptr;
    LongWork::setKeyHolder({});
    StrayKeys::catchThem(false);
    qApp->removeEventFilter(this);
    for (const QPointer<QObject>& object : std::exchange(kept_, {}))
        if (object)
            object->deleteLater();
}

bool HeldKeys::mayGive() const
{
    return turn_ ? !LongWork::busy() : phase_ == Phase::ended;
}

bool HeldKeys::ready() const
{
    return window() && mayGive() && (turn_ || window()->isActiveWindow());
}

bool HeldKeys::windowGone() const
{
    return (phase_ != Phase::holding || turn_) && (!window() || !window()->isVisible());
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
    return shown->isWindow() && shown != window() && shown != made_ && !isKept(shown) && takesKeys(shown);
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (phase_ == Phase::idle)
        return false;
    // The window closed before it had the keyboard, or since: nothing follows. A window shown once the work has
    // ended: the keys typed so far are neither for it nor, now, for the map.
    if (windowGone() || (phase_ != Phase::holding && isNewWindow(watched, event))) {
        change(Change::drop);
        return false;
    }
    if (QWidget* aimed = aimedPast(watched, event)) {
        turnTo(aimed, event);
        return true;
    }
    if (phase_ == Phase::forwarding)
        return forward(watched, event);
    if (isKey(event) && event->spontaneous() && ready()) {
        // The window has the keyboard: the keys held go first, and this one follows as any key does.
        change(Change::give);
        return phase_ == Phase::forwarding && forward(watched, event);
    }
    if (isKey(event))
        return hold(event);
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::MouseButtonPress)
        return false;
    if (QWidget* turned = seen(watched, event))
        turnTo(turned, event);
    else if (event->type() == QEvent::WindowActivate && (phase_ == Phase::ended || turn_) && window()
             && watched == window())
        postGive();
    return false;
}

QWidget* HeldKeys::aimedPast(QObject* watched, const QEvent* event) const
{
    if (event->type() != QEvent::MouseButtonPress || !event->spontaneous() || !made_ || !isWithin(watched, made_))
        return nullptr;
    const auto* press = static_cast<const QMouseEvent*>(event);
    if (!ShownTimes::madeBefore(made_->windowHandle(), press->timestamp()))
        return nullptr;
    // The window left first, else any other of ours there.
    const QPoint point = press->globalPosition().toPoint();
    const auto under = [&](const QWidget* window) {
        return window && window != made_ && takesKeys(window) && window->frameGeometry().contains(point);
    };
    if (under(active_))
        return active_;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (under(window))
            return window;
    return nullptr;
}

QWidget* HeldKeys::seen(QObject* watched, const QEvent* event)
{
    const QPointer<QWidget> before = active_;
    if (QWidget* window = activated(watched, event)) {
        active_ = window;
        if (turn_ && turn_->promised && window == made_) {
            change(Change::giveBack);
            return nullptr;
        }
    }
    return turnedTo(watched, event, before);
}

QWidget* HeldKeys::turnedTo(QObject* watched, const QEvent* event, const QWidget* activeBefore) const
{
    QWidget* window = nullptr;
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous()) {
        window = windowOf(watched);
    } else if ((window = activated(watched, event))) {
        // The user left a window still shown; not the one left for a panel or a progress window that closed. Until
        // the user turns, the program gives the window made the keyboard itself.
        if (!activeBefore || activeBefore == window || !takesKeys(activeBefore) || (!turn_ && window == made_)
            || window == left_)
            return nullptr;
    }
    if (!takesKeys(window) || window == this->window() || isKept(window))
        return nullptr;
    return window;
}

bool HeldKeys::hold(QEvent* event)
{
    if (!held() || !isKey(event) || !event->spontaneous())
        return false;
    if (windowGone()) {
        change(Change::drop);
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
    if (!held())
        return;
    if (windowGone())
        change(Change::drop);
    else if (QWidget* turned = seen(target, event))
        turnTo(turned, event);
    else
        hold(event);
}

void HeldKeys::turnTo(QWidget* window, const QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        turnClick_ = static_cast<const QMouseEvent*>(event)->timestamp();
    else
        turnClick_.reset();
    change(Change::turn, window);
}

bool HeldKeys::giveHeldKeys()
{
    // The keys held, and those that came meanwhile, in order. Taken out first: a call run before a key (the one
    // posted to give them, too) finds none left to give.
    for (const Key& key : std::exchange(keys_, {}))
        if (!giveKey(key))
            break;
    keys_.clear();
    return window() != nullptr;
}

bool HeldKeys::giveKey(const Key& key)
{
    // The toolkit hands over at once every key the X server has queued: what the key before posted (Tab opens the
    // new child's title editor on the next turn) is done first, and the key goes to the widget that has the
    // window's keyboard now.
    RunLoop::runQueued();
    if (!window())
        return false;
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window())
        target = window()->focusWidget() ? window()->focusWidget() : window();
    key.sendTo(target);
    return true;
}

void HeldKeys::postGive()
{
    RunLoop::post([held = QPointer<HeldKeys>(this)] {
        if (held)
            held->change(Change::give);
    });
}

bool HeldKeys::forward(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Another window made active after this one: the user turned to it (the keyboard promised to the window
        // made, which seen() gives back, is no turn).
        if (turn_ ? seen(watched, event) != nullptr : !isWithin(watched, window()))
            change(Change::drop);
        return false;
    }
    if (!event->spontaneous() || (!isKey(event) && event->type() != QEvent::MouseButtonPress))
        return false;
    const auto* typed = isKey(event) ? static_cast<const QKeyEvent*>(event) : nullptr;
    if (typed && turn_ && turn_->promised && isWithin(watched, window()))
        return false; // here, but the window made may still take the keyboard
    // A key that comes here itself (the X server has moved the keyboard), a click anywhere, a command key: the
    // user's own from now on. A modifier on its own (the Shift of a capital) goes with the keys it modifies.
    const bool follows = typed
        && (KeyPolicy::isReservedKey(typed->keyCombination()) || KeyPolicy::isModifierKey(typed->key()));
    if (!window() || !follows || isWithin(watched, window())) {
        change(Change::drop);
        return false;
    }
    if (giveKey(Key::of(*typed)))
        return true;
    if (phase_ == Phase::forwarding)
        change(Change::drop);
    return false;
}

HeldKeys::Key HeldKeys::Key::of(const QKeyEvent& event)
{
    return {event.type(),       event.key(),           event.modifiers(), event.text(),
            event.isAutoRepeat(), ushort(event.count()), event.timestamp()};
}

void HeldKeys::Key::sendTo(QObject* target) const
{
    QKeyEvent event(type, key, modifiers, text, autoRepeat, count);
    event.setTimestamp(time);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace velquine
