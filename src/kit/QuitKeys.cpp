#include "kit/QuitKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "kit/KeyPolicy.h"
#include "kit/WindowActions.h"
#include "platform/RunLoop.h"

namespace velquine::QuitKeys {

namespace {

constexpr const char* installedName = "velquineQuitKeys";

class Filter : public QObject {
public:
    explicit Filter(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(installedName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()
            || !isQuitKey(*static_cast<QKeyEvent*>(event)))
            return false;
        // A popup belongs to the window it opened from: one of a modal dialog's lists keeps the key as the dialog.
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        while (window->windowType() == Qt::Popup && window->parentWidget())
            window = window->parentWidget()->window();
        if (window->windowType() != Qt::Popup && window->isModal())
            return false;
        // Innermost first; a popup that stays up when asked to close ends the loop.
        for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
            popup->close();
            QWidget* next = QApplication::activePopupWidget();
            popup = next == popup ? nullptr : next;
        }
        RunLoop::post(sendQuitCommand);
        return true;
    }
};

} // namespace

bool isQuitKey(const QKeyEvent& event)
{
    Qt::KeyboardModifiers modifiers = event.modifiers();
    modifiers.setFlag(Qt::KeypadModifier, false);
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(event.key())));
    for (const QKeySequence& keys : KeyPolicy::standardShortcuts(QKeySequence::Quit))
        if (keys == pressed)
            return true;
    return false;
}

void install()
{
    if (!qApp || qApp->findChild<QObject*>(QLatin1String(installedName), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new Filter(qApp));
}

} // namespace velquine::QuitKeys
