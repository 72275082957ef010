#include "picture/PictureReader.h"

#include "base/Descriptors.h"
#include "picture/PictureDecoding.h"
#include "picture/PictureMessages.h"
#include "picture/PictureSandbox.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QThreadPool>

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include <malloc.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace velquine {

namespace {

// The reply written when memory runs out where the reader cannot go on, made before any picture is read.
QByteArray* outOfMemoryFrame = nullptr;

std::optional<PictureRequest> nextRequest()
{
    char header[PictureMessages::headerBytes];
    if (!readFully(STDIN_FILENO, header, sizeof header))
        return std::nullopt;
    const std::uint64_t length = PictureMessages::bodyLength(header);
    if (length > PictureMessages::longestRequest + 64)
        return std::nullopt;
    QByteArray body(qsizetype(length), Qt::Uninitialized);
    if (!readFully(STDIN_FILENO, body.data(), std::size_t(length)))
        return std::nullopt;
    return PictureMessages::request(body);
}

struct Options {
    PictureReader::Bounds bounds;
    std::string tried; // the call a test asks it to try
};

// A font variable named in the arguments, taken into the reader's own environment, where the font
// configuration reads it.
void takeFontSetting(std::string_view setting)
{
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos)
        return;
    const std::string name(setting.substr(0, equals));
    for (const char* variable : PictureReader::fontVariables)
        if (name == variable)
            ::setenv(variable, std::string(setting.substr(equals + 1)).c_str(), 1);
}

Options optionsFrom(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view option(argv[i]);
        const int value = std::atoi(argv[i + 1]);
        if (option == PictureReader::processorOption && value > 0)
            options.bounds.processorSeconds = value;
        else if (option == PictureReader::memoryOption && value > 0)
            options.bounds.memoryMegabytes = value;
        else if (option == PictureReader::fontOption)
            takeFontSetting(argv[i + 1]);
        else if (option == PictureReader::tryOption)
            options.tried = argv[i + 1];
    }
    return options;
}

// One call a taken-over decoder might make, named as tests name it; NAME=PATH for those on a path. What it
// returned, and errno, on standard output: the sandbox ends the process at the calls it filters.
int tryCall(const std::string& tried)
{
    const std::size_t equals = tried.find('=');
    const std::string call = tried.substr(0, equals);
    const std::string path = equals == std::string::npos ? std::string("/") : tried.substr(equals + 1);
    char* none[] = {nullptr};
    char byte = 0;
    iovec local{&byte, 1}, remote{&byte, 1};
    struct stat status{};
    errno = 0;
    long result = -2;
    if (call == "unix-socket")
        result = ::socket(AF_UNIX, SOCK_STREAM, 0);
    else if (call == "udp-socket")
        result = ::socket(AF_INET, SOCK_DGRAM, 0);
    else if (call == "fork" && (result = ::fork()) == 0)
        ::_exit(0);
    else if (call == "execve")
        result = ::execve(path.c_str(), none, none);
    else if (call == "ptrace")
        result = ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    else if (call == "process-vm")
        result = ::process_vm_readv(::getppid(), &local, 1, &remote, 1, 0);
    else if (call == "stat")
        result = ::stat(path.c_str(), &status);
    else if (call == "write")
        result = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    else if (call == "read")
        result = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    else if (call == "path")
        result = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    else if (call == "openat2") {
        const std::uint64_t how[3] = {O_RDONLY | O_CLOEXEC, 0, 0}; // flags, mode, resolve
        result = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), how, sizeof how);
    } else if (call == "error-output") { // NAME=BYTES: that many bytes written to standard error at once
        const std::string bytes(std::size_t(std::atol(path.c_str())), 'x');
        result = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    }
    if (call == "spin") { // a decoder that ignores its bound and runs on, saying what it took before
        std::signal(SIGXCPU, SIG_IGN);
        const std::string spinning = "spinning after " + std::to_string(PictureSandbox::processorSecondsUsed()) + "\n";
        writeFully(STDOUT_FILENO, spinning.data(), spinning.size());
        PictureSandbox::startPicture();
        volatile unsigned turn = 0;
        while (true)
            turn = turn + 1;
    }
    const std::string said = "returned " + std::to_string(result) + " errno " + std::to_string(errno) + "\n";
    return writeFully(STDOUT_FILENO, said.data(), said.size()) ? 0 : 1;
}

// The reader's messages (and those of the libraries it links) go to its standard error, written there at once:
// never to a system log, which it could not reach.
void toStandardError(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Qt looks in the session's runtime folder for a marker of a container, at its start; the reader is told
    // of no such folder.
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    const QByteArray line = "velquine-picture-reader: " + message.toLocal8Bit() + '\n';
    writeFully(STDERR_FILENO, line.constData(), std::size_t(line.size()));
}

double processorSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

PictureReply answer(const PictureRequest& request, bool (*allocationFailed)())
{
    PictureReply reply;
    std::optional<PictureBudget> budget;
    if (request.budgetTotal >= 0)
        budget.emplace(request.budgetTotal, request.budgetLeft);
    allocationFailed();
    const QSizeF box = request.fitWidth > 0 ? QSizeF(request.fitWidth, request.fitHeight) : QSizeF();
    DecodedPicture decoded = PictureDecoding::decode(request.bytes, budget ? &*budget : nullptr, box);
    reply.stated = decoded.stated;
    reply.taken = budget ? request.budgetLeft - budget->pixelsLeft() : 0;
    if (!decoded.refusal.empty()) {
        reply.outcome = PictureReply::Outcome::refused;
        reply.refusal = std::move(decoded.refusal);
        return reply;
    }
    std::optional<Picture> fitted;
    if (!decoded.picture.bitmap.isNull())
        fitted = request.fitWidth > 0 ? fittedInto(decoded.picture, request.fitWidth, request.fitHeight)
                                      : resizedToFit(decoded.picture, 1e6, 1e6);
    if (fitted) {
        reply.outcome = PictureReply::Outcome::picture;
        reply.bitmap = std::move(fitted->bitmap);
        reply.points = fitted->points;
    } else if (allocationFailed()) {
        reply.outcome = PictureReply::Outcome::outOfMemory;
    } else if (!decoded.damaged.empty()) {
        reply.outcome = PictureReply::Outcome::refused;
        reply.refusal = std::move(decoded.damaged);
    } else {
        reply.outcome = PictureReply::Outcome::none;
    }
    return reply;
}

// Qt's image plugins and font database loaded, and every font folder known, before the reader gives up the
// right to open anything else. Its work is its thread's alone (Qt would share big conversions out among
// threads): its processor time and memory are then one picture's, on a busy machine as on an idle one, and
// no thread sets aside an allocation arena of its own within its bound.
void loadWhatDecodingUses()
{
    ::mallopt(M_ARENA_MAX, 1);
    // A picture's buffers (its pixels, its rows, the fitted copy) are a few megabytes each: kept in the heap
    // when freed and taken again by the next picture, rather than mapped and zeroed anew for each, which made
    // a map's pictures half as fast again when the allocator's own threshold stayed low.
    ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QImageReader::supportedImageFormats();
    QFontDatabase::families();
    // The font configuration reads the program's name (from /proc) the first time it completes a pattern.
    FcPattern* pattern = FcPatternCreate();
    FcDefaultSubstitute(pattern);
    FcPatternDestroy(pattern);
}

void outOfMemory()
{
    PictureReader::answerOutOfMemory();
}

} // namespace

std::string PictureReader::tookTooLong(int processorSeconds)
{
    return "The picture took more than " + std::to_string(processorSeconds) + " seconds to read.";
}

std::string PictureReader::neededTooMuch(int memoryMegabytes)
{
    return "The picture needed more than " + std::to_string(memoryMegabytes) + " MB to read.";
}

void PictureReader::answerOutOfMemory()
{
    if (outOfMemoryFrame)
        writeFully(STDOUT_FILENO, outOfMemoryFrame->constData(), std::size_t(outOfMemoryFrame->size()));
    ::_exit(0);
}

int PictureReader::run(int argc, char** argv, bool (*allocationFailed)(), bool (*filterCalls)())
{
    // Ended with the thread that started it, should that end without ending it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    PictureSandbox::endQuietly();
    // A name a decoder is handed that is not a path from the root (an SVG image's "photo.png") names nothing in
    // the folder the editor was started in, where the user's files are.
    if (::chdir("/") != 0)
        return 1;
    const Options options = optionsFrom(argc, argv);
    const Bounds bounds = options.bounds;
    // Qt asks for a UTF-8 locale, which the empty environment does not name.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    qInstallMessageHandler(toStandardError);
    static char name[] = "velquine-picture-reader";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* arguments[] = {name, platform, offscreen, nullptr};
    int count = 3;
    QGuiApplication application(count, arguments);
    loadWhatDecodingUses();
    PictureReply outOfMemory;
    outOfMemory.outcome = PictureReply::Outcome::outOfMemory;
    outOfMemory.refusal = neededTooMuch(bounds.memoryMegabytes);
    outOfMemoryFrame = new QByteArray(PictureMessages::frame(outOfMemory));
    std::set_new_handler(velquine::outOfMemory);

    // Its memory is counted from what it has mapped now (read from /proc, which it cannot read once restricted).
    PictureSandbox::limitMemory(bounds.memoryMegabytes);
    PictureSandbox::limitWrites();
    PictureSandbox::limitProcessorTime(bounds.processorSeconds);
    std::uint8_t unenforced = 0;
    if (!PictureSandbox::restrictTo(PictureSandbox::fontFolders()))
        unenforced |= PictureReply::noLandlock;
    // The leak checker stops the process's threads with clone and ptrace at its end, which the filter forbids.
    if (PictureSandbox::underSanitizer() || !filterCalls || !filterCalls())
        unenforced |= PictureReply::noCallFilter;
    if (!options.tried.empty())
        return tryCall(options.tried);
    while (std::optional<PictureRequest> request = nextRequest()) {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        PictureSandbox::startPicture();
        PictureReply reply = answer(*request, allocationFailed);
        PictureSandbox::endPicture();
        if (reply.outcome == PictureReply::Outcome::outOfMemory)
            reply.refusal = outOfMemory.refusal;
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        reply.processorSeconds = processorSeconds(after) - processorSeconds(before);
        reply.grownKB = after.ru_maxrss - before.ru_maxrss;
        reply.unenforced = unenforced;
        reply.last = !PictureSandbox::roomForAnotherPicture();
        const QByteArray frame = PictureMessages::frame(reply);
        if (!writeFully(STDOUT_FILENO, frame.constData(), std::size_t(frame.size())))
            return 1;
        if (reply.last)
            return 0;
    }
    return 0;
}

} // namespace velquine
