#pragma once

// The real program, started with private settings folders and driven with real input events (xdotool) on the
// test's X display, and what the end-to-end tests read of the maps it writes. Every wait is bounded and ends on
// something the program shows.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/DocumentFactory.h"
#include "document/VQDocument.h"
#include "support/AddressSpaceLimit.h"
#include "support/Patience.h"
#include "support/WindowManager.h"

namespace velquine::testing {

class RunningApp {
public:
    explicit RunningApp(const QString& home) : home_(home) {}
    ~RunningApp() { stop(); }

    // Starts see the variable set so.
    void setEnvironment(const QString& name, const QString& value) { extraEnvironment_.emplace_back(name, value); }
    // Files the program writes may grow to this many bytes at most (none: no limit of the test's own).
    void limitFileSize(std::optional<rlim_t> bytes) { fileSizeLimit_ = bytes; }
    // The program's address space is at most this many bytes: a read that never ends fails soon, not the machine.
    // Not under the sanitizers, whose program reserves far more than it uses (AddressSpaceLimit::applies).
    void limitAddressSpace(rlim_t bytes)
    {
        if (AddressSpaceLimit::applies)
            addressSpaceLimit_ = bytes;
    }
    // From now on the running program's address space may grow by `room` bytes at most beyond what it has mapped
    // now: work that needs more fails, whatever the machine's speed, while what needs less goes on. False where no
    // limit applies (AddressSpaceLimit::applies) or the limit could not be set.
    bool limitAddressSpaceFromNow(rlim_t room)
    {
        const pid_t pid = pid_t(process_.processId());
        const std::uint64_t mapped = AddressSpaceLimit::mappedBytes(std::to_string(pid));
        rlimit limit{};
        if (!AddressSpaceLimit::applies || mapped == 0 || ::prlimit(pid, RLIMIT_AS, nullptr, &limit) != 0)
            return false;
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? mapped + room : std::min<rlim_t>(mapped + room, limit.rlim_max);
        return ::prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
    }
    // The next start sees a small empty disk of that many bytes at the folder of the home folder ("xdg_cache_home"),
    // in mounts of its own that nobody else sees; the start after it sees the folder as it was.
    void mountSmallDisk(const QString& folder, std::size_t bytes)
    {
        smallDisk_ = (home_ + u'/' + folder).toStdString();
        smallDiskOptions_ = "size=" + std::to_string(bytes);
    }
    // The next starts keep to the files' permissions even when run by the superuser (who else writes into a folder
    // that can only be read): the right to override them is taken from the program.
    void keepToFilePermissions() { keepToPermissions_ = true; }
    // Whether a process may have mounts of its own here (the superuser's right to mount in a namespace).
    static bool mountsOfItsOwnPossible()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    void start(const QStringList& arguments) { startProgram(QStringLiteral(VELQUINE_APP_PATH), arguments); }
    // Starts with the files named byte for byte, as a desktop's "open with" passes a name that is not UTF-8 text
    // (which no QString carries): a shell execs the program with each name written out by printf.
    void startNaming(const std::vector<std::string>& files)
    {
        QString script = QStringLiteral("exec \"$0\"");
        for (const std::string& file : files) {
            script += QStringLiteral(" \"$(printf '");
            for (const char byte : file)
                script += QStringLiteral("\\%1").arg(uint(static_cast<unsigned char>(byte)), 3, 8, QChar(u'0'));
            script += QStringLiteral("')\"");
        }
        startProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(VELQUINE_APP_PATH)});
    }
    void startProgram(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            const QString folder = home_ + u'/' + QString::fromLatin1(name).toLower();
            QDir().mkpath(folder);
            environment.insert(QString::fromLatin1(name), name == std::string_view("HOME") ? home_ : folder);
        }
        const QString runtime = home_ + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const auto& [name, value] : extraEnvironment_)
            environment.insert(name, value);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        const std::optional<rlim_t> limit = fileSizeLimit_;
        const std::optional<rlim_t> space = addressSpaceLimit_;
        const std::string disk = std::exchange(smallDisk_, {});
        const std::string diskOptions = smallDiskOptions_;
        const bool keepToPermissions = keepToPermissions_;
        process_.setChildProcessModifier([limit, space, disk, diskOptions, keepToPermissions] {
            if (keepToPermissions && ::geteuid() == 0 && ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0)
                ::_exit(78);
            rlimit fileSize{};
            ::getrlimit(RLIMIT_FSIZE, &fileSize);
            if (limit)
                fileSize.rlim_cur = *limit;
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
            if (space) {
                const rlimit addressSpace{*space, *space};
                ::setrlimit(RLIMIT_AS, &addressSpace);
            }
            if (!disk.empty() && (::unshare(CLONE_NEWNS) != 0
                                  || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                                  || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, diskOptions.c_str()) != 0))
                ::_exit(77);
        });
        process_.start(program, arguments);
        ASSERT_TRUE(process_.waitForStarted(waitPatience));
    }
    // The id of the visible window whose whole title is title, waiting for it; empty when none came.
    QString waitForWindow(const QString& title, int milliseconds = waitPatience)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds && process_.state() == QProcess::Running) {
            const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(process_.processId()),
                                           QStringLiteral("--name"), u'^' + QRegularExpression::escape(title) + u'$'});
            if (!found.isEmpty())
                return found.section(u'\n', 0, 0);
            QThread::msleep(100); // a poll of another process's windows
        }
        std::cerr << "No window titled \"" << title.toStdString() << "\": " << whyNoWindow().toStdString() << '\n';
        return {};
    }
    // What the program shows instead of an awaited window: its end, or every window it has, visible or not,
    // with its title.
    QString whyNoWindow()
    {
        if (process_.state() != QProcess::Running || process_.waitForFinished(0))
            return QStringLiteral("the program ended (%1 %2)")
                .arg(process_.exitStatus() == QProcess::NormalExit ? QStringLiteral("status") : QStringLiteral("signal"))
                .arg(process_.exitCode());
        QString windows;
        const QString pid = QString::number(process_.processId());
        for (const QString& window : xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"), pid,
                                              QStringLiteral("--name"), QStringLiteral("")})
                                         .split(u'\n', Qt::SkipEmptyParts)) {
            QProcess info;
            info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
            info.waitForFinished(waitPatience);
            const QString state = QRegularExpression(QStringLiteral("Map State: (\\w+)"))
                                      .match(QString::fromUtf8(info.readAllStandardOutput()))
                                      .captured(1);
            windows += QStringLiteral(" %1 \"%2\" %3;").arg(window, xdotool({QStringLiteral("getwindowname"), window}), state);
        }
        return QStringLiteral("the program runs; its windows:") + (windows.isEmpty() ? QStringLiteral(" none") : windows);
    }
    // Gives the window the keyboard and sends it the keys.
    static void keys(const QString& window, const QStringList& keys)
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        typeKeys(keys);
    }
    // Gives the window the keyboard and sends it the keys with no pause between them: they reach the program in
    // one batch, as a fast typist's do on a busy machine.
    static void keysAtOnce(const QString& window, const QStringList& keys)
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")} + keys);
    }
    // Sends the keys wherever the X server sends them, as a keyboard does.
    static void typeKeys(const QStringList& keys)
    {
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + keys);
    }
    // Whether no visible window has the whole title within waitPatience.
    bool waitForWindowGone(const QString& title)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < waitPatience) {
            if (xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                         QString::number(process_.processId()), QStringLiteral("--name"),
                         u'^' + QRegularExpression::escape(title) + u'$'})
                    .isEmpty())
                return true;
            QThread::msleep(100); // a poll of another process's windows
        }
        return false;
    }
    // Whether the X server gives the window the keyboard within waitPatience. Without a window manager the
    // program hands it on itself, a moment after the window shows or the one before it goes: keys typed before
    // then go to the window under the pointer.
    static bool waitForKeyboard(const QString& window)
    {
        QElapsedTimer clock;
        clock.start();
        while (xdotool({QStringLiteral("getwindowfocus")}) != window) {
            if (clock.elapsed() > waitPatience)
                return false;
            QThread::msleep(50); // a poll of the X server's keyboard focus
        }
        return true;
    }
    // A left click at the point of the window (its own coordinates).
    static void click(const QString& window, int x, int y)
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                 QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }
    static QSize size(const QString& window) { return frame(window).size(); }
    // The window's place on the screen and size, inside its frame.
    static QRect frame(const QString& window)
    {
        const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        const auto value = [&](const char* name) {
            return QRegularExpression(QString::fromLatin1(name) + QStringLiteral("=(-?\\d+)")).match(shell).captured(1).toInt();
        };
        return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
    }
    static void screenshot(const char* name)
    {
        QDir().mkpath(QStringLiteral(VELQUINE_ARTEFACTS_DIR));
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     QStringLiteral(VELQUINE_ARTEFACTS_DIR "/") + QLatin1String(name)});
    }
    // Keys reach the program in order, but the title editor opens on the turn after the command that asks for
    // it: a short pause lets that turn run before the next keys are sent. Nothing outside the program shows
    // when that turn has run, so the pause is fixed.
    static void settle() { QThread::msleep(300); }
    static void type(const QString& window, const QString& text)
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }
    // Ctrl+S on an untitled window, the path typed into the save dialog (with a screenshot of the dialog when
    // named); the window of the saved map, found by its title, or empty.
    QString saveWithCtrlS(const QString& window, const QString& path, const char* dialogScreenshot)
    {
        keys(window, {QStringLiteral("ctrl+s")});
        const QString dialog = waitForWindow(QStringLiteral("Save As"));
        if (dialog.isEmpty())
            return {};
        keys(dialog, {QStringLiteral("ctrl+a")});
        type(dialog, path);
        if (dialogScreenshot)
            screenshot(dialogScreenshot);
        keys(dialog, {QStringLiteral("Return")});
        return waitForWindow(QFileInfo(path).fileName() + QStringLiteral(".radovudo"));
    }
    // Opens the file through the window's Open panel: Ctrl+O, its path typed, Return.
    void openWithThePanel(const QString& window, const QString& path)
    {
        keys(window, {QStringLiteral("ctrl+o")});
        const QString panel = waitForWindow(QStringLiteral("Open"));
        ASSERT_FALSE(panel.isEmpty()) << output().toStdString();
        type(panel, path);
        keys(panel, {QStringLiteral("Return")});
    }
    // Whether the program ended by itself with 0 within the time.
    bool waitForExit(int milliseconds = waitPatience)
    {
        if (process_.state() == QProcess::NotRunning)
            return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
        return process_.waitForFinished(milliseconds) && process_.exitStatus() == QProcess::NormalExit
            && process_.exitCode() == 0;
    }
    // Sends the signal (SIGKILL or SIGTERM) and waits for the end; true when the program ended by itself with 0.
    bool endWith(int signalNumber)
    {
        if (signalNumber == SIGKILL)
            process_.kill();
        else
            ::kill(pid_t(process_.processId()), signalNumber);
        return waitForExit();
    }
    // Whether the program printed the text within the time.
    bool waitForOutput(const QString& text, qint64 most = waitPatience)
    {
        QElapsedTimer clock;
        clock.start();
        while (!output_.contains(text) && clock.elapsed() < most && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(100);
            output_ += QString::fromUtf8(process_.readAll());
        }
        return output_.contains(text);
    }
    // What the program printed so far. Nothing reads its pipe between the test's calls, so it is read here.
    QString output()
    {
        while (process_.waitForReadyRead(0))
            ;
        output_ += QString::fromUtf8(process_.readAll());
        return output_;
    }
    void stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(waitPatience);
        }
    }

    bool running() const { return process_.state() == QProcess::Running; }
    qint64 processId() const { return process_.processId(); }

private:
    QString home_;
    QProcess process_;
    std::optional<rlim_t> fileSizeLimit_;
    std::optional<rlim_t> addressSpaceLimit_;
    std::string smallDisk_;
    std::string smallDiskOptions_;
    bool keepToPermissions_ = false;
    std::vector<std::pair<QString, QString>> extraEnvironment_;
    QString output_;
};

// The first node of the document with the title.
inline std::optional<Node> titled(const VQDocument& document, const std::string& title)
{
    for (const Node& node : document.project().graph.allNodes())
        if (node.title == title)
            return node;
    return std::nullopt;
}

// Whether the condition holds within the time, asked every 200 ms: the files another process writes.
inline bool within(int milliseconds, const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(200); // a poll of another process's files
    }
    return true;
}

// Every node of the maps kept for recovery under the home folder.
inline std::vector<Node> recoveredNodes(const QString& home)
{
    std::vector<Node> nodes;
    QDirIterator copies(home + QStringLiteral("/xdg_data_home/io.kelvarn.velquine/Recovery"),
                        {QStringLiteral("*.radovudo")}, QDir::Files, QDirIterator::Subdirectories);
    while (copies.hasNext()) {
        try {
            const auto document = DocumentFactory::makeDocumentForURL(copies.next().toStdString(),
                                                                      std::string(VQDocument::documentType));
            for (const Node& node : document->project().graph.allNodes())
                nodes.push_back(node);
        } catch (const std::exception&) {
            // A copy being put in place is read at the next look.
        }
    }
    return nodes;
}

inline bool anyNode(const std::vector<Node>& nodes, const std::function<bool(const Node&)>& test)
{
    return std::any_of(nodes.begin(), nodes.end(), test);
}

inline std::vector<Node> nodesOfFile(const QString& path)
{
    try {
        return DocumentFactory::makeDocumentForURL(path.toStdString(), std::string(VQDocument::documentType))
            ->project()
            .graph.allNodes();
    } catch (const std::exception&) {
        return {};
    }
}

// Every title of the saved map, sorted: what a node made or a title changed shows in.
inline std::vector<std::string> sortedTitlesOf(const QString& map)
{
    std::vector<std::string> titles;
    for (const Node& node : nodesOfFile(map))
        titles.push_back(node.title.str());
    std::sort(titles.begin(), titles.end());
    return titles;
}

inline bool titledIn(const std::vector<Node>& nodes, const std::string& title)
{
    return anyNode(nodes, [&](const Node& node) { return node.title == title; });
}

// Each node's title and its parent's ("" for a root) in the saved map, sorted.
inline std::vector<std::pair<std::string, std::string>> titlesWithParentsOf(const QString& map)
{
    std::vector<std::pair<std::string, std::string>> titles;
    const std::vector<Node> nodes = nodesOfFile(map);
    for (const Node& node : nodes) {
        const auto parent
            = std::find_if(nodes.begin(), nodes.end(), [&](const Node& other) { return node.parentUID == other.uid; });
        titles.emplace_back(node.title.str(), parent == nodes.end() ? "" : parent->title.str());
    }
    std::sort(titles.begin(), titles.end());
    return titles;
}

// The titles of the maps kept for recovery under the home folder.
inline std::vector<std::string> recoveredTitles(const QString& home)
{
    std::vector<std::string> titles;
    for (const Node& node : recoveredNodes(home))
        titles.push_back(node.title.str());
    return titles;
}

inline bool contains(const std::vector<std::string>& titles, const std::string& title)
{
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

// A root node typed into the map.
inline void typeRootNode(const QString& window, const QString& title)
{
    RunningApp::keys(window, {QStringLiteral("ctrl+Return")});
    RunningApp::settle();
    RunningApp::type(window, title);
    RunningApp::keys(window, {QStringLiteral("Return")});
}

// A saved map of a root and one child, the child selected.
inline void writeSmallMap(const QString& path)
{
    auto document = DocumentFactory::makeUntitledDocument();
    const Node root = document->createRootNode("Root", {0, 0}, false);
    const std::optional<Node> alpha = document->createChildNode(root, "Alpha", std::nullopt, true, false);
    document->projectForLoading().setSelectedNodes({*alpha});
    std::optional<std::string> error;
    ASSERT_TRUE(document->writeToURL(path.toStdString(), std::string(VQDocument::documentType), &error))
        << error.value_or("");
}

} // namespace velquine::testing
