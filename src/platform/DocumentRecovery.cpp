#include "platform/DocumentRecovery.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/FilePaths.h"
#include "platform/BoundedFile.h"
#include "platform/Log.h"
#include "platform/SafeSave.h"

namespace fs = std::filesystem;

namespace velquine {

namespace {

constexpr std::string_view descriptionExtension = ".json";
// The file in a program's folder whose lock tells that the program runs. (Not the folder itself: a safe write
// holds a shared lock on the folder it writes into.)
constexpr std::string_view lockFileName = ".lock";

int openLockFile(const std::string& folder)
{
    return ::open((folder + "/" + std::string(lockFileName)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Whether the folder holds nothing but its lock file.
bool onlyLockFile(const std::string& folder)
{
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(toPath(folder), error))
        if (fromPath(item.path().filename()) != lockFileName)
            return false;
    return !error;
}

bool isUUIDName(const std::string& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(QString::fromStdString(name)).hasMatch();
}

std::string descriptionPath(const std::string& folder, const std::string& id)
{
    return folder + "/" + id + std::string(descriptionExtension);
}

// A description's bytes, read no further than a bound: none when it is larger (nothing is known of the copy then).
std::string readDescriptionFile(const std::string& path)
{
    BoundedFile::Read read = BoundedFile::read(path, std::int64_t(1) << 16);
    return read.outcome == BoundedFile::Outcome::read ? std::move(read.bytes) : std::string();
}

std::string describe(const DocumentRecovery::Entry& entry)
{
    QJsonObject object;
    if (entry.fileURL)
        object[QStringLiteral("file")] = QString::fromStdString(pathAsText(*entry.fileURL));
    object[QStringLiteral("type")] = QString::fromStdString(entry.fileType);
    object[QStringLiteral("untitled")] = entry.untitledNumber;
    object[QStringLiteral("turn")] = qint64(entry.turn);
    if (entry.fileState) {
        object[QStringLiteral("modified")] = QString::number(entry.fileState->modified.toMSecsSinceEpoch());
        object[QStringLiteral("size")] = QString::number(entry.fileState->size);
    }
    return QJsonDocument(object).toJson().toStdString();
}

// The entry a description gives (an unreadable one gives an entry without anything known).
DocumentRecovery::Entry readDescription(const std::string& path)
{
    DocumentRecovery::Entry entry;
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(readDescriptionFile(path))).object();
    if (object.contains(QStringLiteral("file")))
        entry.fileURL = pathFromText(object.value(QStringLiteral("file")).toString().toStdString());
    entry.fileType = object.value(QStringLiteral("type")).toString().toStdString();
    entry.untitledNumber = std::max(0, object.value(QStringLiteral("untitled")).toInt());
    entry.turn = std::clamp<std::int64_t>(object.value(QStringLiteral("turn")).toInteger(), 0,
                                          DocumentRecovery::latestTurn);
    if (object.contains(QStringLiteral("modified")))
        entry.fileState = Document::FileState{
            QDateTime::fromMSecsSinceEpoch(object.value(QStringLiteral("modified")).toString().toLongLong()),
            object.value(QStringLiteral("size")).toString().toLongLong()};
    return entry;
}

bool moveFile(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (error)
        VQ_LOG("recovery", "cannot move " + fromPath(from) + ": " + error.message());
    return !error;
}

} // namespace

DocumentRecovery::DocumentRecovery(std::string folder) : folder_(std::move(folder))
{
    std::error_code error;
    fs::create_directories(toPath(folder_), error);
    // Made under a hidden name and locked before it gets its own: no other program takes over a folder in use.
    const std::string id = newId();
    const std::string hidden = folder_ + "/." + id;
    ownFolder_ = folder_ + "/" + id;
    if (!fs::create_directory(toPath(hidden), error)) {
        VQ_LOG("recovery", "no folder for copies of unsaved changes in " + folder_ + ": " + error.message());
        return;
    }
    lock_ = openLockFile(hidden);
    if (lock_ >= 0)
        ::flock(lock_, LOCK_EX);
    fs::rename(toPath(hidden), toPath(ownFolder_), error);
}

DocumentRecovery::~DocumentRecovery()
{
    ::unlink((ownFolder_ + "/" + std::string(lockFileName)).c_str());
    ::rmdir(ownFolder_.c_str()); // only when empty
    if (lock_ >= 0)
        ::close(lock_);
}

std::string DocumentRecovery::unreadableFolder() const
{
    return folder_ + "/Unreadable";
}

std::string DocumentRecovery::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::unique_ptr<DocumentRecovery::PendingCopy> DocumentRecovery::takeCopy(Document& document, Entry& entry,
                                                                          std::string* error)
{
    const std::string extension = document.defaultSaveExtension();
    entry.turn = turn_;
    entry.contentPath = ownFolder_ + "/" + entry.id + "." + (extension.empty() ? "copy" : extension);
    std::optional<std::string> reason;
    std::unique_ptr<DocumentWrite> content =
        document.makeWrite(entry.contentPath, document.defaultSaveType(), WriteContent::asItStands, &reason);
    if (!content) {
        if (error)
            *error = reason.value_or("The copy could not be written.");
        return nullptr;
    }
    return std::make_unique<PendingCopy>(std::move(content), ownFolder_, descriptionPath(ownFolder_, entry.id), entry);
}

DocumentRecovery::PendingCopy::PendingCopy(std::unique_ptr<DocumentWrite> content, std::string folder,
                                           std::string descriptionPath, Entry entry)
    : content_(std::move(content)), folder_(std::move(folder)), descriptionPath_(std::move(descriptionPath)),
      entry_(std::move(entry))
{
}

bool DocumentRecovery::PendingCopy::run(std::string* error)
{
    std::error_code made;
    fs::create_directories(toPath(folder_), made);
    // The description first: a program ended between the two leaves the new description beside the content
    // before it (or a description alone, which the next start drops), never a content without its description,
    // which would come back as an untitled document instead of the file it belongs to.
    if (!replaceFileContents(descriptionPath_, describe(entry_), error))
        return false;
    std::optional<std::string> reason;
    std::string detail;
    written_ = content_->run(&reason, &detail);
    if (!written_ && error)
        *error = reason.value_or("The copy could not be written.");
    return written_;
}

void DocumentRecovery::PendingCopy::finish()
{
    content_->finish(written_);
}

bool DocumentRecovery::write(Document& document, Entry& entry, std::string* error)
{
    const std::unique_ptr<PendingCopy> copy = takeCopy(document, entry, error);
    if (!copy)
        return false;
    const bool written = copy->run(error);
    copy->finish();
    return written;
}

void DocumentRecovery::remove(const Entry& entry)
{
    std::error_code ignored;
    if (!entry.contentPath.empty())
        fs::remove(toPath(entry.contentPath), ignored);
    fs::remove(toPath(descriptionPath(ownFolder_, entry.id)), ignored);
}

void DocumentRecovery::reopened(Entry& entry)
{
    entry.turn = turn_;
    std::string error;
    if (!replaceFileContents(descriptionPath(ownFolder_, entry.id), describe(entry), &error))
        VQ_LOG("recovery", "cannot give the copy " + entry.id + " its new turn: " + error);
}

// One copy in a folder of the recovery folder.
struct DocumentRecovery::Found {
    std::string id;
    std::string folder;
    // The file names of the content (empty when there is none) and of the description.
    std::string content;
    std::optional<std::string> description;
    fs::file_time_type written;
    // What its description tells (nothing known for one without a description).
    Entry entry;
};

namespace {

// The lock of another program's folder, tried without waiting: held while this object lives when that program
// no longer runs.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : descriptor_(openLockFile(folder))
    {
        held_ = descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
    }
    ~FolderLock()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }

private:
    int descriptor_;
    bool held_ = false;
};

// The folder of a program no longer running goes once its copies all left it.
void removeIfEmptied(const std::string& folder)
{
    if (onlyLockFile(folder)) {
        ::unlink((folder + "/" + std::string(lockFileName)).c_str());
        ::rmdir(folder.c_str());
    }
}

} // namespace

DocumentRecovery::TakenOver DocumentRecovery::takeOver(std::size_t limit)
{
    TakenOver taken;
    try {
        std::vector<Found> found;
        std::vector<std::string> folders;
        findCopies(found, folders);
        for (const Found& copy : found)
            turn_ = std::max(turn_, std::min(copy.entry.turn + 1, latestTurn));
        // The earliest turn first, and within a turn the most recently written; those beyond the limit wait.
        const auto first = [](const Found& a, const Found& b) {
            return std::tie(a.entry.turn, b.written, a.id) < std::tie(b.entry.turn, a.written, b.id);
        };
        const std::size_t count = std::min(limit, found.size());
        std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(count), found.end(), first);
        for (std::size_t i = 0; i < count; ++i)
            if (std::optional<Entry> entry = takeOver(found[i]))
                taken.entries.push_back(std::move(*entry));
        taken.left = found.size() - count;
        std::set<std::string> waiting;
        for (std::size_t i = count; i < found.size(); ++i)
            waiting.insert(found[i].folder);
        taken.waitingIn = waiting.size() == 1 ? *waiting.begin() : folder_;
        for (const std::string& folder : folders)
            removeIfEmptied(folder);
    } catch (const std::exception& failure) {
        VQ_LOG("recovery", std::string("the copies of unsaved changes could not all be taken over: ") + failure.what());
    }
    return taken;
}

std::map<std::string, DocumentRecovery::Found> DocumentRecovery::copiesIn(const std::string& folder, bool tidy)
{
    std::map<std::string, Found> byId;
    std::error_code error;
    for (const fs::directory_entry& file : fs::directory_iterator(toPath(folder), error)) {
        const std::string fileName = fromPath(file.path().filename());
        if (fileName.starts_with('.')) {
            if (tidy && fileName.ends_with(".saving")) // a write killed midway
                fs::remove_all(file.path(), error);
            continue;
        }
        const std::string id = fileName.substr(0, fileName.find('.'));
        if (!isUUIDName(id) || !file.is_regular_file(error) || file.is_symlink(error))
            continue;
        Found& copy = byId[id];
        copy.id = id;
        copy.folder = folder;
        if (fileName.ends_with(descriptionExtension)) {
            copy.description = fileName;
        } else {
            copy.content = fileName;
            copy.written = file.last_write_time(error);
        }
    }
    for (auto& item : byId)
        if (Found& copy = item.second; copy.description)
            copy.entry = readDescription(folder + "/" + *copy.description);
    return byId;
}

void DocumentRecovery::findCopies(std::vector<Found>& found, std::vector<std::string>& folders)
{
    std::error_code error;
    for (const fs::directory_entry& other : fs::directory_iterator(toPath(folder_), error)) {
        const std::string name = fromPath(other.path().filename());
        const std::string path = fromPath(other.path());
        if (!isUUIDName(name) || path == ownFolder_ || other.is_symlink(error) || !other.is_directory(error))
            continue;
        const FolderLock lock(path);
        if (!lock.held()) // a running program's
            continue;
        folders.push_back(path);
        for (auto& item : copiesIn(path, true)) {
            Found& copy = item.second;
            if (copy.content.empty()) { // a description without its copy holds nothing to recover
                fs::remove(toPath(path + "/" + *copy.description), error);
                continue;
            }
            found.push_back(std::move(copy));
        }
    }
}

DocumentRecovery::Entry DocumentRecovery::entryOf(const Found& copy) const
{
    Entry entry = copy.entry;
    entry.id = copy.id;
    entry.contentPath = ownFolder_ + "/" + copy.content;
    // The time the copy was written; the least time stands for one that could not be told.
    if (copy.written != fs::file_time_type::min())
        entry.written = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(
                fs::file_time_type::clock::to_sys(copy.written).time_since_epoch())
                .count());
    return entry;
}

std::optional<DocumentRecovery::Entry> DocumentRecovery::takeOver(const Found& copy)
{
    if (!moveFile(toPath(copy.folder + "/" + copy.content), toPath(ownFolder_ + "/" + copy.content)))
        return std::nullopt;
    if (copy.description)
        moveFile(toPath(copy.folder + "/" + *copy.description), toPath(descriptionPath(ownFolder_, copy.id)));
    return entryOf(copy);
}

DocumentRecovery::ChosenCopy DocumentRecovery::copyAt(const std::string& path)
{
    ChosenCopy chosen;
    const fs::path file = toPath(path);
    const std::string name = fromPath(file.filename());
    const std::string id = name.substr(0, name.find('.'));
    const std::string folder = fromPath(file.parent_path());
    if (!isUUIDName(id) || name.ends_with(descriptionExtension) || !isUUIDName(fromPath(file.parent_path().filename()))
        || canonicalPath(fromPath(file.parent_path().parent_path())) != canonicalPath(folder_))
        return chosen;
    // Taken by this program already: at its start, or chosen before, from where it was then.
    const std::map<std::string, Found> own = copiesIn(ownFolder_, false);
    if (const auto found = own.find(id); found != own.end() && !found->second.content.empty()) {
        chosen.id = id;
        chosen.entry = entryOf(found->second);
        return chosen;
    }
    const FolderLock lock(folder);
    if (!lock.held()) {
        std::error_code error;
        if (fs::is_regular_file(file, error)) {
            chosen.id = id;
            chosen.keptByRunningProgram = true;
        }
        return chosen;
    }
    const std::map<std::string, Found> there = copiesIn(folder, false);
    const auto found = there.find(id);
    if (found == there.end() || found->second.content != name)
        return chosen;
    chosen.id = id;
    chosen.entry = takeOver(found->second);
    // Shown, it goes past its turn, whatever program left it.
    turn_ = std::max(turn_, std::min(found->second.entry.turn + 1, latestTurn));
    removeIfEmptied(folder);
    return chosen;
}

std::string DocumentRecovery::putAside(const Entry& entry)
{
    const fs::path aside = toPath(unreadableFolder());
    std::error_code error;
    fs::create_directories(aside, error);
    const fs::path content = aside / toPath(entry.contentPath).filename();
    moveFile(toPath(entry.contentPath), content);
    const std::string description = descriptionPath(ownFolder_, entry.id);
    if (fs::exists(toPath(description), error))
        moveFile(toPath(description), aside / toPath(description).filename());
    return fromPath(content);
}

} // namespace velquine
