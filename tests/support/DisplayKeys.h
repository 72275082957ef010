#pragma once

// Keys typed on the display through xdotool, as a keyboard types them: they go wherever the X server sends them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "support/QtWait.h"
#include "support/WindowManager.h"

namespace velquine::testing {

// The keys released on the display as they reach the program, each with the name of the window the X server sent
// it to; seen ahead of the filters installed before it, a wait's among them.
class KeysReached : public QObject {
public:
    KeysReached() { qApp->installEventFilter(this); }
    std::vector<std::string> windows;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && event->spontaneous() && watched->isWindowType())
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->windowHandle() == watched)
                    windows.push_back(window->objectName().toStdString());
        return false;
    }
};

// Types the keys (xdotool's names) wherever the X server sends them; the names of the windows they reached, once
// all have (30 s at most).
inline std::vector<std::string> typedOnTheDisplay(const QStringList& keys)
{
    KeysReached reached;
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + keys);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reached.windows.size() >= std::size_t(keys.size()); }, waitPatience))
        << keys.join(u' ').toStdString();
    return reached.windows;
}

} // namespace velquine::testing
