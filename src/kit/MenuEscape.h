#pragma once

// Escape in a menu of the menu bar that was opened with the mouse closes it and gives the keys back to the widget
// of the window that had them, as GNOME and KDE applications do. Left alone, the toolkit's menu bar takes the
// keyboard on that Escape as though it had been opened from the keyboard: letters then open its menus and run their
// items by their underlined letters, and the keys typed after it never reach the map.
//
// A menu opened from the keyboard (Alt with its letter, F10) is the toolkit's alone: Escape goes back to the bar,
// whose next Escape leaves it.

#include <QObject>
#include <QPointer>

class QMenuBar;

namespace velquine {

class MenuEscape : public QObject {
public:
    // Watches the bar's menus (those it has now); owned by the bar.
    static void install(QMenuBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MenuEscape(QMenuBar* bar);

    QPointer<QMenuBar> bar_;
    bool passing_ = false; // the Escape handed to the menu itself
};

} // namespace velquine
