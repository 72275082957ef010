#pragma once

// A real window manager on the test's X display, and xdotool to drive the display as a user does: the keys go
// where the X server sends them, and the window manager decides which window has the keyboard.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

#include <csignal>
#include <sys/types.h>

#include "support/Patience.h"

namespace velquine::testing {

// What xdotool printed for the arguments, trimmed; it is given waitPatience.
inline QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(waitPatience);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// A window manager (Openbox) on the test's display while alive; running() is false when it did not come up, and
// failure() says why.
class WindowManager {
public:
    WindowManager()
    {
        // Openbox runs its start-up command once it manages windows, and the command's words come down its pipe.
        // The root window's _NET_SUPPORTING_WM_CHECK would not do: an Openbox that has ended leaves it behind, and
        // a new one names itself there before it takes windows in. A program started meanwhile maps its window
        // while Openbox comes up, and the window stays unmapped.
        process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                                   QStringLiteral("echo managing windows")});
        if (!process_.waitForStarted(waitPatience))
            return;
        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        while (!said.contains("managing windows") && clock.elapsed() < waitPatience
               && process_.state() == QProcess::Running && process_.waitForReadyRead(int(waitPatience - clock.elapsed())))
            said += process_.readAllStandardOutput();
        running_ = said.contains("managing windows");
    }
    ~WindowManager()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return running_; }
    std::string failure()
    {
        return "openbox did not come up (" + process_.errorString().toStdString() + "): "
            + process_.readAllStandardError().toStdString();
    }
    // Stops the window manager, and lets it go on: what it is sent meanwhile waits and is taken up in order, as by
    // a window manager slow on a loaded machine.
    void pause() { ::kill(pid_t(process_.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(process_.processId()), SIGCONT); }
    // The X id of the window the window manager calls active (_NET_ACTIVE_WINDOW), in decimal.
    static QString activeWindow() { return xdotool({QStringLiteral("getactivewindow")}); }

private:
    QProcess process_;
    bool running_ = false;
};

} // namespace velquine::testing
