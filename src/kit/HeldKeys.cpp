#include "kit/HeldKeys.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

#include "kit/KeyPolicy.h"
#include "kit/ProgressWindow.h"
#include "kit/WindowActions.h"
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

void HeldKeys::showMade(QWidget* window)
{
    const bool held = holding();
    window->setAttribute(Qt::WA_ShowWithoutActivating, held);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (held) {
        deliverTo(window);
    } else {
        window->raise();
        window->activateWindow();
    }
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
        else if (!turn_)
            postAsk();
        break;
    case Change::ask:
        askForKeyboard();
        break;
    case Change::turn:
        // The keys typed before the turn are never split between two windows; those typed after the click that
        // turned, which came first as the window manager held the click up, are the window turned to's.
        std::erase_if(keys_, [this](const Key& key) {
            return !turnClick_ || !XServer::isBefore(*turnClick_, key.time);
        });
        turn_ = Turn{window};
        if (!window->isActiveWindow())
            window->activateWindow();
        if (phase_ == Phase::ended && !keys_.empty() && ready())
            postGive();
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
    asked_ = nullptr;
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
    else if (event->type() == QEvent::MouseButtonPress && phase_ == Phase::ended && !turn_)
        postAsk(); // the click that kept the ask back has come, and turned to no other window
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
        // The window system's answer to the ask, come after the user turned to another window: no turn of the
        // user's, whose keys follow their own turn.
        if (window == asked_) {
            asked_ = nullptr;
            if (turn_)
                return nullptr;
        }
    }
    return turnedTo(watched, event, before);
}

QWidget* HeldKeys::turnedTo(QObject* watched, const QEvent* event, const QWidget* activeBefore) const
{
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous())
        return otherWindow(windowOf(watched));
    QWidget* window = activated(watched, event);
    return window ? turnedToActive(window, activeBefore) : nullptr;
}

QWidget* HeldKeys::turnedToActive(QWidget* window, const QWidget* activeBefore) const
{
    // The user left a window still shown; not the one left for a panel or a progress window that closed. Until the
    // user turns, the program gives the window made the keyboard itself.
    if (!activeBefore || activeBefore == window || !takesKeys(activeBefore) || (!turn_ && window == made_)
        || window == left_)
        return nullptr;
    return otherWindow(window);
}

QWidget* HeldKeys::otherWindow(QWidget* window) const
{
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

QWidget* HeldKeys::windowWithId(std::uint32_t id)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QWindow* handle = window->windowHandle();
        if (handle && handle->handle() && handle->winId() == id)
            return window;
    }
    return nullptr;
}

void HeldKeys::askForKeyboard()
{
    if (phase_ != Phase::ended || turn_ || asked_ || !made_ || !made_->isVisible() || made_->isActiveWindow())
        return;
    // A click on its way decides first: the keyboard is asked for once it has come, when it turned to no other
    // window.
    if (PointerButtons::pressUnseen())
        return;
    // The main thread made the window and has not read the input since: the X server tells where the keyboard is
    // now. With another window of ours than the one left, the user turned to it (a click or Alt+Tab the program
    // has not read yet). With none of ours (another program's, the window manager's own at a start), the window
    // made asks as any window does, and the window manager decides.
    if (const std::optional<std::uint32_t> holder = XServer::keyboardWindow(); holder && *holder != 0)
        if (QWidget* window = windowWithId(*holder))
            if (QWidget* turned = turnedToActive(window, active_)) {
                turnClick_.reset();
                change(Change::turn, turned);
                return;
            }
    asked_ = made_;
    made_->raise();
    made_->activateWindow();
}

void HeldKeys::postAsk()
{
    RunLoop::post([held = QPointer<HeldKeys>(this)] {
        if (held)
            held->change(Change::ask);
    });
}

bool HeldKeys::giveCommand(const QKeyEvent& typed)
{
    RunLoop::runQueued();
    if (!window())
        return false;
    // A command of the window's, run as its shortcut would; else a command of the widget with its keyboard (select
    // all in a field), given as the key.
    const QKeySequence sequence(typed.keyCombination());
    WindowActions* actions = WindowActions::of(window());
    if (actions && typed.type() == QEvent::KeyPress)
        for (QAction* action : window()->findChildren<QAction*>())
            if (action->shortcuts().contains(sequence) && !WindowActions::selectorOf(action).empty()) {
                actions->trigger(action);
                return true;
            }
    return giveKey(Key::of(typed));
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
    // While the window made may still be given the keyboard the program asked for before the user turned, the keys
    // follow the user's turns: the window clicked or made active is theirs from then on.
    const bool askPending = turn_ && asked_ && asked_->isVisible();
    if (event->type() == QEvent::WindowActivate) {
        // Another window made active after this one: the user turned to it (the window made given the keyboard
        // the program asked for is no turn).
        QWidget* turned = turn_ ? seen(watched, event) : (isWithin(watched, window()) ? nullptr : windowOf(watched));
        if (turned && askPending)
            turnTo(turned, event);
        else if (turned)
            change(Change::drop);
        return false;
    }
    // Where the window system moved the keyboard against the user's turn, a command key typed acts in the window
    // turned to, not in the window it was typed in: the toolkit asks before it takes the key for a shortcut there.
    const bool elsewhere = turn_ && !isWithin(watched, window());
    if (event->type() == QEvent::ShortcutOverride && elsewhere) {
        event->accept();
        return true;
    }
    if (!event->spontaneous() || (!isKey(event) && event->type() != QEvent::MouseButtonPress))
        return false;
    const auto* typed = isKey(event) ? static_cast<const QKeyEvent*>(event) : nullptr;
    if (askPending && (!typed || isWithin(watched, window()))) {
        if (QWidget* turned = typed ? nullptr : turnedTo(watched, event, active_))
            turnTo(turned, event);
        return false; // typed where the user turned, or a click: theirs
    }
    // A key that comes here itself (the X server has moved the keyboard), a click anywhere, a command key: the
    // user's own from now on. A modifier on its own (the Shift of a capital) goes with the keys it modifies.
    const bool follows = typed
        && (KeyPolicy::isReservedKey(typed->keyCombination()) || KeyPolicy::isModifierKey(typed->key()));
    if (typed && !follows && elsewhere) {
        if (giveCommand(*typed))
            return true;
        change(Change::drop);
        return false;
    }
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
