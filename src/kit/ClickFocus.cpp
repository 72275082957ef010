#include "kit/ClickFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace velquine::ClickFocus {

namespace {

constexpr const char* ruleName = "velquineClickFocus";
constexpr const char* takesKeyboardProperty = "velquineTakesKeyboardOnClick";
constexpr const char* endsTypingProperty = "velquineEndsTypingOnPress";

bool holdsText(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    const auto* popUp = qobject_cast<const QComboBox*>(widget);
    return popUp && popUp->isEditable();
}

// The rule of one window: an event filter on every widget in it, and on its window in the window system, which
// sees a press before the toolkit gives the keyboard away for it.
class Rule : public QObject {
public:
    explicit Rule(QWidget* window) : QObject(window), window_(window) { setObjectName(QLatin1String(ruleName)); }

    // Watches the widget and those below it in the window, and puts them under the rule.
    void adopt(QWidget* widget)
    {
        if (widget->isWindow() && widget != window_)
            return;
        widget->installEventFilter(this);
        apply(widget);
        for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            adopt(child);
        if (widget == window_)
            watchPresses();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWindowType()) {
            if (event->type() == QEvent::MouseButtonPress)
                pressed(static_cast<QMouseEvent*>(event)->position().toPoint());
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::ChildAdded:
            // A widget still being made is put under the rule again when it is polished and shown.
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
                adopt(static_cast<QWidget*>(child));
            break;
        case QEvent::Polish:
        case QEvent::Show:
            apply(widget);
            if (widget == window_)
                watchPresses();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchPresses()
    {
        if (QWindow* handle = window_->windowHandle(); handle && handle != pressesOf_) {
            handle->installEventFilter(this);
            pressesOf_ = handle;
        }
    }

    // A widget moved on into another window is left to that window's ways.
    void apply(QWidget* widget) const
    {
        const Qt::FocusPolicy policy = widget->focusPolicy();
        if (!(policy & Qt::ClickFocus) || widget->window() != window_ || takesKeyboardOnClick(widget))
            return;
        widget->setFocusPolicy((policy & Qt::TabFocus) ? Qt::TabFocus : Qt::NoFocus);
    }

    // Whether the widget or one above it in the window answers yes.
    bool fromWidgetUp(const QWidget* widget, bool (*answer)(const QWidget*)) const
    {
        for (; widget; widget = widget->parentWidget()) {
            if (answer(widget))
                return true;
            if (widget == window_)
                break;
        }
        return false;
    }
    static bool endsTyping(const QWidget* widget) { return widget->property(endsTypingProperty).toBool(); }

    // A press at the point of the window, before the toolkit looks for a widget to give the keyboard to among
    // the one pressed and those above it: those are put under the rule again, whatever their policy became since
    // they were shown. In a pane that ends typing, the field that has the keyboard lets it go, which ends its
    // typing as any field's losing the keyboard does, and takes it back unless its end gave it to another widget
    // (the canvas after its title editor).
    void pressed(QPoint at)
    {
        QWidget* target = window_->childAt(at);
        for (QWidget* widget = target; widget && widget != window_; widget = widget->parentWidget())
            apply(widget);
        QPointer<QWidget> typing = QApplication::focusWidget();
        if (!target || !typing || typing->window() != window_ || !holdsText(typing)
            || !fromWidgetUp(target, endsTyping) || fromWidgetUp(target, takesKeyboardOnClick))
            return;
        typing->clearFocus();
        if (typing && !QApplication::focusWidget() && typing->isVisible() && typing->isEnabled())
            typing->setFocus(Qt::OtherFocusReason);
    }

    QWidget* window_;
    QPointer<QWindow> pressesOf_;
};

} // namespace

void install(QWidget* window)
{
    if (!window || window->findChild<QObject*>(QLatin1String(ruleName), Qt::FindDirectChildrenOnly))
        return;
    (new Rule(window))->adopt(window);
}

void takeKeyboardOnClick(QWidget* widget)
{
    widget->setProperty(takesKeyboardProperty, true);
}

bool takesKeyboardOnClick(const QWidget* widget)
{
    return holdsText(widget) || widget->property(takesKeyboardProperty).toBool();
}

void endTypingOnPress(QWidget* pane)
{
    pane->setProperty(endsTypingProperty, true);
}

} // namespace velquine::ClickFocus
