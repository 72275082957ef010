#pragma once

// The document controller under test: a plain text document, a host that answers its questions as scripted and
// records what it was asked, and the fixture that runs the controller with them.

#include "base/FilePaths.h"
#include "platform/DocumentController.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>

#include "platform/BoundedFile.h"
#include "platform/Log.h"
#include "platform/RecentDocuments.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace velquine::test {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The writes into a document's own file, from any thread: refused while readOnly is set, as in a folder that
// can only be read, and the time of each one tried noted.
struct OwnFileWrites {
    std::atomic<bool> readOnly = false;
    // The copies of the document's content as it stands written (for recovery).
    std::atomic<int> copies = 0;
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> tries;

    // Notes a try; false when it is refused.
    bool tryWrite()
    {
        const std::lock_guard lock(mutex);
        tries.push_back(std::chrono::steady_clock::now());
        return !readOnly;
    }
    std::vector<std::chrono::steady_clock::time_point> triesSoFar()
    {
        const std::lock_guard lock(mutex);
        return tries;
    }
};

// A document of one line of text; "broken" files fail to read. Typed text is a change under way until it is
// committed or given up.
class TextDocument : public Document {
public:
    std::string text;
    std::optional<std::string> typed;
    const std::shared_ptr<OwnFileWrites> ownFile = std::make_shared<OwnFileWrites>();

    void edit(const std::string& newText)
    {
        text = newText;
        updateChangeCount(DocumentChange::done);
    }
    void type(const std::string& newText)
    {
        typed = newText;
        uncommittedChangesChanged();
    }
    void giveUpTyping()
    {
        typed.reset();
        uncommittedChangesChanged();
    }
    // The text as it is when the write is taken, written when it runs.
    struct TextWrite : DocumentWrite {
        std::string url, content;
        // Set for a write into the document's own file, and for a copy of the content as it stands.
        std::shared_ptr<OwnFileWrites> ownFile;
        std::shared_ptr<OwnFileWrites> copyOf;
        bool run(std::optional<std::string>* error, std::string*) override
        {
            if (ownFile && !ownFile->tryWrite()) {
                *error = "Permission denied";
                return false;
            }
            if (copyOf)
                ++copyOf->copies;
            return writeText(url, content, error);
        }
    };
    std::unique_ptr<DocumentWrite> makeWrite(const std::string& url, const std::string&, WriteContent content,
                                             std::optional<std::string>*) override
    {
        auto write = std::make_unique<TextWrite>();
        write->url = url;
        write->content = content == WriteContent::asItStands ? typed.value_or(text) : text;
        if (fileURL() == url)
            write->ownFile = ownFile;
        else if (content == WriteContent::asItStands)
            write->copyOf = ownFile;
        return write;
    }
    static bool writeText(const std::string& url, const std::string& content, std::optional<std::string>* error)
    {
        std::ofstream out(url, std::ios::binary | std::ios::trunc);
        if (!out) {
            *error = "cannot write " + url;
            return false;
        }
        out << content;
        return true;
    }
    bool revertToContentsOfURL(const std::string& url, const std::string&, std::optional<std::string>*) override
    {
        text = readFile(url);
        return true;
    }
    void failRead() { setReadFailed(true); }
    bool hasOpenEditingSession() const override { return typed.has_value(); }
    bool hasUncommittedChanges() const override { return typed.has_value(); }
    std::string defaultSaveType() const override { return "text"; }
    std::string defaultSaveExtension() const override { return "txt"; }
};

// Windows and questions as a test sees them: answers given in advance, everything asked recorded.
class ScriptedHost : public DocumentControllerHost {
public:
    std::vector<std::string> log;
    std::deque<std::optional<std::string>> savePaths;
    std::deque<SaveChangesAnswer> saveAnswers;
    bool overwrite = false;
    bool roomToOpen = true;
    int terminated = 0;
    DocumentController* controller = nullptr;
    // Runs while a question about saving is open, as the main loop does under a dialog.
    std::function<void(Document&)> whileAsking;

    std::shared_ptr<Document> makeUntitledDocument() override { return std::make_shared<TextDocument>(); }
    std::shared_ptr<Document> makeDocument(const std::string& path) override
    {
        // As every reader of the program's: what is not a file that may be read is refused as what it is.
        const BoundedFile file(path);
        if (const std::optional<std::string> refusal = file.refusal())
            throw TextError(*refusal);
        auto document = std::make_shared<TextDocument>();
        document->text = file.read(std::int64_t(1) << 20).bytes;
        if (document->text == "broken")
            throw std::runtime_error("Document Archive doesn't contain a sqlite database!");
        // Memory running out while the file is read, in the standard library's words.
        if (document->text == "huge")
            throw std::bad_alloc();
        if (document->text == "long")
            throw std::length_error("basic_string::_M_create");
        if (document->text.starts_with("roomy") && !roomToOpen)
            throw EnvironmentError("There is not enough free space to open the document.");
        // Read into an untitled document, as an outline is.
        if (document->text != "outline")
            document->setFileURL(path);
        document->setFileType("text");
        return document;
    }
    void showDocument(const std::shared_ptr<Document>& d) override
    {
        log.push_back("show " + name(*d));
        // Memory running out while the document's window is made.
        if (static_cast<const TextDocument&>(*d).text == "no room for its window")
            throw std::bad_alloc();
    }
    void bringDocumentForward(Document& d) override { log.push_back("front " + name(d)); }
    void closeDocumentWindow(Document& d) override
    {
        log.push_back("close " + name(d));
        if (controller->shouldCloseDocument(d))
            controller->documentWindowClosed(d);
    }
    void documentStateChanged(Document&) override {}
    void terminate() override { ++terminated; }
    std::vector<std::string> runOpenPanel() override { return {}; }
    std::optional<std::string> runSavePanel(Document&, const std::string& suggested) override
    {
        log.push_back("save panel " + suggested);
        auto path = savePaths.front();
        savePaths.pop_front();
        return path;
    }
    SaveChangesAnswer askToSaveChanges(Document& d, bool quitting) override
    {
        log.push_back(std::string(quitting ? "ask quit " : "ask close ") + name(d));
        if (whileAsking)
            whileAsking(d);
        auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    bool askToOverwriteChangedFile(Document& d) override
    {
        log.push_back("ask overwrite " + name(d));
        return overwrite;
    }
    bool askToRevert(Document&) override { return true; }
    void showOpenError(const std::string& path, const std::string& reason) override
    {
        log.push_back("open error " + QFileInfo(QString::fromStdString(path)).fileName().toStdString() + ": " + reason);
    }
    void showOpenWarning(Document& d, const std::string& path, const std::string& reason) override
    {
        log.push_back("open warning " + name(d) + " from " + QFileInfo(QString::fromStdString(path)).fileName().toStdString()
                      + ": " + reason);
    }
    void showReadWarningInWindow(Document& d, const std::string&, const std::string& reason) override
    {
        log.push_back("warning in the window of " + name(d) + ": " + reason);
    }
    void showSaveError(Document& d, const std::string& reason, ReportTiming timing) override
    {
        log.push_back(std::string(timing == ReportTiming::untilRead ? "read " : "") + "save error " + name(d) + ": "
                      + reason);
    }
    void showRecoveryCopyError(Document& d, const std::string& reason) override
    {
        log.push_back("copy error " + name(d) + ": " + reason);
    }
    void showFileChangedMeanwhile(Document& d) override { log.push_back("file changed " + name(d)); }
    void reportEnded(Document& d, StandingReport report) override
    {
        switch (report) {
        case StandingReport::saveFailure:
        case StandingReport::recoveryCopyFailure:
            log.push_back(std::string(report == StandingReport::saveFailure ? "save" : "copy") + " error gone " + name(d));
            break;
        case StandingReport::fileChanged:
            log.push_back("file changed gone " + name(d));
            break;
        case StandingReport::recovered:
            log.push_back("recovered gone " + name(d));
            break;
        }
    }
    void showRecovered(Document& d, const QDateTime& written) override
    {
        log.push_back("recovered " + name(d) + " written "
                      + (written.isValid() ? written.toUTC().toString(Qt::ISODate).toStdString() : "when not known"));
    }
    void showRecoveredCopiesLeft(std::size_t count, const std::string& folder) override
    {
        log.push_back(std::to_string(count) + " copies left in " + folder);
    }
    std::string name(const Document& d) const { return controller->displayName(d); }
};

// How many times the line is in the log.
inline long countOf(const std::vector<std::string>& log, const std::string& line)
{
    return std::ranges::count(log, line);
}

inline bool waitUntil(const std::function<bool()>& done, int milliseconds = waitPatience)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2); // a poll
    }
    return true;
}

inline void spin(int milliseconds)
{
    waitUntil([] { return false; }, milliseconds);
}

// The files in the folder and the folders inside it, by their paths from it, in order.
inline std::vector<std::string> filesIn(const QString& folder)
{
    std::vector<std::string> names;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        names.push_back(QDir(folder).relativeFilePath(files.next()).toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// The texts of the copies kept in the recovery folder, in order.
inline std::vector<std::string> copiedTexts(const QString& folder)
{
    std::vector<std::string> texts;
    for (const std::string& name : filesIn(folder))
        if (!name.ends_with(".json"))
            texts.push_back(readFile((folder + u'/').toStdString() + name));
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A program run before this one, its copies for recovery kept in the folder; killed when its controller goes.
struct EarlierProgram {
    ScriptedHost host;
    std::unique_ptr<DocumentController> controller;

    EarlierProgram(const QString& folder, std::chrono::milliseconds autosaveDelay)
        : controller(std::make_unique<DocumentController>(host))
    {
        host.controller = controller.get();
        controller->setAutosaveDelay(autosaveDelay);
        controller->setRecoveryFolder(folder.toStdString());
    }
};

struct ControllerTest : ::testing::Test {
    ScopedStandardUserDefaults settings;
    QTemporaryDir dir;
    ScriptedHost host;
    DocumentController controller{host};
    ControllerTest()
    {
        host.controller = &controller;
        controller.setAutosaveDelay(std::chrono::milliseconds(30));
    }
    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    std::string write(const char* name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    TextDocument& open(const char* name, const std::string& text)
    {
        return static_cast<TextDocument&>(*controller.openDocumentWithContentsOfURL(write(name, text)));
    }
    // Folders realdir/deep and jump -> realdir/deep in the test's folder, so that jump/.. is realdir to the kernel
    // while a name beside jump is another file; returns the test's folder as the kernel names it.
    std::string linkedFolders() const
    {
        const std::string top = canonicalPath(dir.path().toStdString());
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(top + "/realdir/deep")));
        std::filesystem::create_symlink("realdir/deep", top + "/jump");
        return top;
    }
};

} // namespace velquine::test
