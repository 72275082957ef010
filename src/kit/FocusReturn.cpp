/*
 * Keeps a list of the windows that can take the keyboard, oldest first, in the order they were
 * activated, through one event filter on the application. When such a window leaves (deactivated
 * while hidden, or hidden while still active), a check is posted for a later turn: if no visible
 * window is active, it activates the newest listed window that is still visible and not minimized.
 * broughtForward moves a window to the end of the list before its own activation arrives. The
 * single watcher is found by its object name among the application's direct children, so install
 * and broughtForward both depend on that name.
 */
#include "kit/FocusReturn.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

#include "platform/RunLoop.h"

namespace velquine {

namespace {

// A window that can take the keyboard: not a popup, tool tip or a panel that never takes it.
bool takesKeyboard(const QWidget* widget)
{
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
        && !widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

} // namespace

FocusReturn::FocusReturn(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("velquineFocusReturn"));
}

void FocusReturn::install()
{
    // A second call finds the named child and returns, so the filter is installed only once.
    if (!qApp || qApp->findChild<FocusReturn*>(QStringLiteral("velquineFocusReturn"), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new FocusReturn(qApp));
}

void FocusReturn::broughtForward(QWidget* window)
{
    auto* watcher = qApp ? qApp->findChild<FocusReturn*>(QStringLiteral("velquineFocusReturn"), Qt::FindDirectChildrenOnly)
                         : nullptr;
    if (!watcher || !takesKeyboard(window))
        return;
    // Removing the window and any destroyed entries before appending keeps each window listed
    // once, at its newest place.
    std::erase_if(watcher->activated_, [window](const QPointer<QWidget>& known) { return !known || known == window; });
    watcher->activated_.push_back(window);
}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::WindowActivate && type != QEvent::WindowDeactivate && type != QEvent::Hide)
        return QObject::eventFilter(watched, event);
    auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
    if (!takesKeyboard(widget))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::WindowActivate) {
        std::erase_if(activated_, [widget](const QPointer<QWidget>& window) { return !window || window == widget; });
        activated_.push_back(widget);
        return QObject::eventFilter(watched, event);
    }
    // The window that had the keyboard goes: deactivated on its way out, or hidden while still active.
    const bool leaving = type == QEvent::WindowDeactivate ? widget->testAttribute(Qt::WA_WState_Hidden)
                                                          : widget->isActiveWindow();
    if (leaving)
        RunLoop::post([self = QPointer<FocusReturn>(this)] {
            if (self)
                self->returnFocus();
        });
    return QObject::eventFilter(watched, event);
}

void FocusReturn::returnFocus()
{
    const QWidget* active = QApplication::activeWindow();
    // A visible active window means the keyboard already went somewhere, so nothing is forced.
    if (active && active->isVisible())
        return;
    // Newest first, so the window activated most recently before the one that left is chosen.
    for (auto window = activated_.rbegin(); window != activated_.rend(); ++window)
        if (*window && (*window)->isVisible() && !(*window)->isMinimized()) {
            (*window)->activateWindow();
            return;
        }
}

} // namespace velquine
