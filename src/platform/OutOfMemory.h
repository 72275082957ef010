#pragma once

// Memory running out in long work (an export to a file or the clipboard, the drawing of a map into a picture or a
// PDF, a print, an import, a paste) ends that work with the program's report; the program and its maps stay.
//
// Every such work passes through one door, guard(): it runs the work, and when memory runs out in it (the
// standard library's std::bad_alloc or std::length_error, or the ways Qt says so, which the code at each of Qt's
// seams turns into an OutOfMemory: a picture that came back empty, a painter that would not start, a buffer that
// took no more bytes) the work's unwinding lets go of what it held, the freed memory goes back to the system, and
// the user reads the work's own sentence ("There is not enough memory to export it."). A work that changes a map
// changes it inside the door only through what it can undo (an editing session cancelled when the door says no).
//
// What no door caught (an event handler's failure, a deferred call's) reaches the last net, caughtEscaped(), which
// the program's event dispatch and its deferred calls go through: memory running out there is told in a general
// sentence, and the program goes on.
//
// Exceptions must never cross Qt's own frames (built without exceptions, they run no destructor on the way) or
// leave a destructor (which ends the program): code that Qt calls back (a paint engine, a device, a paint event)
// catches what it throws and says so afterwards.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace velquine {

// Memory ran out. A std::bad_alloc, so that whatever handles memory running out handles it; what() is the user's
// sentence when a door gave one, else the library's words.
class OutOfMemory : public std::bad_alloc {
public:
    OutOfMemory() = default;
    explicit OutOfMemory(std::string_view sentence);
    const char* what() const noexcept override;
    // Whether it carries the user's sentence.
    bool told() const noexcept { return sentence_ != nullptr; }

    // Throws OutOfMemory unless made: for what Qt makes without telling its failure otherwise (a null QImage).
    static void unless(bool made)
    {
        if (!made)
            throw OutOfMemory();
    }

    // Throws OutOfMemory unless `bytes` more could be had now. Long work that runs Qt's code calls it between its
    // parts: Qt's drawing and text code, built without exceptions, does not survive an allocation that fails
    // inside it, so memory running short must end the work in code of ours, before the next part starts.
    static constexpr std::size_t roomForAPart = std::size_t(64) << 20;
    static void requireRoom(std::size_t bytes = roomForAPart);

    // The door. Runs the work; true when it ran to its end. When memory ran out in it: the freed memory goes back to
    // the system, and false; the reporter tells the user `sentence` (or the sentence an inner door gave) from the
    // main loop, once the caller has ended the work (cancelled its session) and no long work is under way. The
    // work's other failures are thrown on unchanged.
    static bool guard(std::string_view sentence, const std::function<void()>& work);
    // Whether a door is open now (on the main thread).
    static bool guarding();

    // The last net: what escaped `where` (an event handler, a deferred call). Memory running out is told in the
    // general sentence (UserReason::noMemoryToFinish), at most once every ten seconds, unless a door is open (its
    // work, the one short of memory, ends with its own report); anything else is logged. Never throws.
    static void caughtEscaped(std::string_view where, std::exception_ptr failure) noexcept;

    // Shows the report of memory running out over the window the user works in; the program installs it. Without
    // one the sentence goes to the system log.
    using Reporter = std::function<void(const std::string& sentence)>;
    static void setReporter(Reporter reporter);

private:
    std::shared_ptr<const std::string> sentence_;
};

} // namespace velquine
