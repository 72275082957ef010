#include "kit/HeldKeys.h"

#include <QApplication>
#include <QWindow>

#include <utility>

#include "kit/KeyPolicy.h"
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
    held->holding_ = true;
    held->ended_ = false;
    held->forwarding_ = false;
    // First among the application's filters; an offering wait's own filter, put before it, hands it what it drops.
    qApp->installEventFilter(held);
    LongWork::setKeyHolder([held](QObject*, QEvent* event) { held->hold(event); });
    StrayKeys::catchThem(true);
}

void HeldKeys::deliverTo(QWidget* window)
{
    if (HeldKeys* held = instance(false); held && held->holding_)
        held->window_ = window;
}

void HeldKeys::end()
{
    HeldKeys* held = instance(false);
    if (!held || !held->holding_)
        return;
    held->ended_ = true;
    if (!held->window_)
        held->stop();
    else if (held->window_->isActiveWindow())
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

bool HeldKeys::hold(QEvent* event)
{
    if (!holding_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !event->spontaneous())
        return false;
    if (ended_ && !window_) { // the window went before it had the keyboard
        stop();
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!KeyPolicy::isReservedKey(key->keyCombination()))
        return false;
    keys_.push_back(Key::of(*key));
    return true;
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (forwarding_)
        return forward(watched, event);
    if (!holding_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The window has the keyboard: the keys held go first, and this one follows as any key does.
        if (event->spontaneous() && ended_ && window_ && window_->isActiveWindow()) {
            deliver();
            return forwarding_ && forward(watched, event);
        }
        return hold(event);
    case QEvent::WindowActivate:
        if (ended_ && window_ && watched == window_)
            RunLoop::post([held = QPointer<HeldKeys>(this)] {
                if (held)
                    held->deliver();
            });
        return false;
    case QEvent::MouseButtonPress:
        // The user turned to another window before this one had the keyboard: the keys are not for it.
        if (ended_ && event->spontaneous() && !isWithin(watched, window_))
            stop();
        return false;
    default:
        return false;
    }
}

void HeldKeys::deliver()
{
    if (!holding_ || !ended_)
        return;
    // The keys held, and those that came meanwhile, in order; each after what the one before posted.
    for (std::size_t i = 0; i < keys_.size() && window_; ++i) {
        RunLoop::runQueued();
        if (!window_)
            break;
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != window_)
            target = window_->focusWidget() ? window_->focusWidget() : window_.data();
        keys_[i].sendTo(target);
    }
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
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    const bool turned = event->type() == QEvent::WindowActivate && !isWithin(watched, window_);
    if (!event->spontaneous() || (!key && !turned && event->type() != QEvent::MouseButtonPress))
        return false;
    // A key that comes here itself (the X server has moved the keyboard), a click anywhere, another window made
    // active after this one, a command key: the user's own from now on.
    const auto* typed = key ? static_cast<const QKeyEvent*>(event) : nullptr;
    if (!window_ || !typed || isWithin(watched, window_) || !KeyPolicy::isReservedKey(typed->keyCombination())) {
        stop();
        return false;
    }
    Key::of(*typed).sendTo(window_->focusWidget() ? window_->focusWidget() : window_.data());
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
    keys_.clear();
    window_ = nullptr;
    LongWork::setKeyHolder({});
    StrayKeys::catchThem(false);
    qApp->removeEventFilter(this);
    for (const QPointer<QObject>& object : std::exchange(kept_, {}))
        if (object)
            object->deleteLater();
}

} // namespace velquine
