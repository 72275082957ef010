#pragma once

// One program for each user and X display, as desktop programs on Linux keep it: a start first looks for the
// program already running there and, finding it, hands it the files it names (StartRequest) and ends; the running
// program opens them, or brings forward the window that has one. Only a start that finds none runs as the program,
// and listens for the starts after it.
//
// The door is a local socket named after the display, in $XDG_RUNTIME_DIR when that is a folder of the user's own
// that nobody else may enter, else in a folder made for the user alone (0700) in the temporary folder. A lock file
// beside it is held for as long as a program may listen there: the start that takes the lock is the running
// program (it takes over a socket a killed program left), and two starts at once never both are.
//
// What comes through the door is data: only from a process of the same user (SO_PEERCRED), within StartRequest's
// bounds, a few starts at a time and each for a bounded time. A request is done only once its start, told that it
// came whole, said to go on: a start that stopped waiting (the running program stopped or hung for `patience`)
// runs as a program of its own, and the running program, should it wake, leaves its request alone.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/StartRequest.h"

class QLocalServer;
class QLocalSocket;

namespace velquine {

class StartHandOver {
public:
    static constexpr std::chrono::milliseconds defaultPatience{5000};
    // The starts served at once, and how long one may take to say what it wants.
    static constexpr int maximumVisitors = 8;
    static constexpr std::chrono::milliseconds visitPatience{10000};

    enum class Outcome {
        handedOver, // the running program has the files: this start ends
        listening,  // this start is the running program (once listen() is called)
        alone,      // neither: it runs as a program of its own and does not listen
    };

    // The door's path for this user and the X display named (DISPLAY's form: ":0", "host:10.0"; the screens of one
    // display share it); none without a display, or when no private folder can be had.
    static std::optional<std::string> socketPath(const std::string& display);

    // Settles this start at the door's path: hands the files over (absolute paths, byte for byte) with what
    // `gesture` tells of the start (asked once, only when a running program is found), or takes the door, or, when
    // a running program does not answer within the patience, neither.
    StartHandOver(std::string path, std::vector<std::string> files, const std::function<StartRequest()>& gesture,
                  std::chrono::milliseconds patience = defaultPatience);
    ~StartHandOver();
    StartHandOver(const StartHandOver&) = delete;
    StartHandOver& operator=(const StartHandOver&) = delete;

    Outcome outcome() const { return outcome_; }
    // The files this start opens itself: those not handed over.
    const std::vector<std::string>& files() const { return files_; }

    // From now on, the requests of later starts are given to the function on the main thread's run loop (the
    // application object exists by then). Nothing unless this start is the running program.
    void listen(std::function<void(StartRequest)> received);
    // No request is taken any more (the program ends): later starts wait for its end, then run as the program.
    void close();

private:
    // The socket listening at the door, the lock taken; false when it could not be.
    bool takeDoor();
    void knock(const std::function<StartRequest()>& gesture, std::chrono::milliseconds patience);
    void welcome(QLocalSocket* socket);

    std::string path_;
    std::vector<std::string> files_;
    Outcome outcome_ = Outcome::alone;
    int lock_ = -1;
    int listening_ = -1;
    std::unique_ptr<QLocalServer> server_;
    std::function<void(StartRequest)> received_;
    int visitors_ = 0;
};

} // namespace velquine
