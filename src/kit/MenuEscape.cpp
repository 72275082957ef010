#include "kit/MenuEscape.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace velquine {

MenuEscape::MenuEscape(QMenuBar* bar) : QObject(bar), bar_(bar) {}

void MenuEscape::install(QMenuBar* bar)
{
    auto* escape = new MenuEscape(bar);
    for (QAction* action : bar->actions())
        if (QMenu* menu = action->menu())
            menu->installEventFilter(escape);
}

bool MenuEscape::eventFilter(QObject* watched, QEvent* event)
{
    if (passing_ || event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    // The bar has the keyboard while a menu opened from the keyboard is up (the widget that had it is noted and
    // gets it back when the bar is left); a menu opened with the mouse leaves it where it was.
    if (!bar_ || bar_->hasFocus())
        return false;
    // The menu closes as the toolkit closes it, which hands the keyboard to the bar; the bar is then left as its own
    // Escape leaves it, which gives the keyboard back to the widget that had it.
    passing_ = true;
    QCoreApplication::sendEvent(watched, event);
    passing_ = false;
    if (bar_ && bar_->hasFocus()) {
        QKeyEvent leave(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(bar_, &leave);
    }
    return true;
}

} // namespace velquine
