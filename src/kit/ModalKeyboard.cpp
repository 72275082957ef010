#include "kit/ModalKeyboard.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "platform/RunLoop.h"

namespace velquine::ModalKeyboard {

namespace {

constexpr const char* installedName = "velquineModalKeyboard";

// Whether the window is under the other: the other is shown for it, or for a window under it.
bool isUnder(const QWindow* window, const QWindow* other)
{
    for (const QWindow* above = other->transientParent(); above; above = above->transientParent())
        if (above == window)
            return true;
    return false;
}

// Whether the modal window, shown, blocks the window: one modal to the application blocks every window but those
// shown over it; one modal to its window, the windows it is shown over.
bool blocks(const QWindow* modal, const QWindow* window)
{
    if (modal == window || !modal->isVisible())
        return false;
    switch (modal->modality()) {
    case Qt::ApplicationModal:
        return !isUnder(modal, window);
    case Qt::WindowModal:
        return isUnder(window, modal);
    case Qt::NonModal:
        break;
    }
    return false;
}

// The innermost modal window blocking the window, or null.
QWindow* blockerOf(const QWindow* window)
{
    QWindow* blocker = nullptr;
    for (QWindow* candidate : QGuiApplication::topLevelWindows())
        if (blocks(candidate, window) && (!blocker || blocks(candidate, blocker)))
            blocker = candidate;
    return blocker;
}

void keyboardGiven(QWindow* window)
{
    if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return;
    QWindow* blocker = blockerOf(window);
    if (!blocker)
        return;
    // On the next turn, once the toolkit is done with the change: the window may have lost the keyboard again.
    RunLoop::post([given = QPointer<QWindow>(window), blocker = QPointer<QWindow>(blocker)] {
        if (given && blocker && QGuiApplication::focusWindow() == given && blocker->isVisible())
            blocker->requestActivate();
    });
}

} // namespace

void install()
{
    if (!qApp || qApp->findChild<QObject*>(QLatin1String(installedName), Qt::FindDirectChildrenOnly))
        return;
    auto* watcher = new QObject(qApp);
    watcher->setObjectName(QLatin1String(installedName));
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, watcher, &keyboardGiven);
}

} // namespace velquine::ModalKeyboard
