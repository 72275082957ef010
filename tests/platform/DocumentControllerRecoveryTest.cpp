// The document controller keeps unsaved work apart for recovery and brings it back at the next start.

#include "DocumentControllerFixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "base/FilePaths.h"

using namespace velquine;
using namespace velquine::test;

namespace {

// The folders of the programs that keep copies in the recovery folder.
QStringList programFolders(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")));
}

// The folder a program made since the folders were listed.
std::string madeSince(const QString& folder, const QStringList& before)
{
    for (const QString& made : programFolders(folder))
        if (!before.contains(made))
            return (folder + u'/' + made).toStdString();
    return {};
}

// The texts of the controller's documents, sorted.
std::vector<std::string> textsShown(const DocumentController& controller)
{
    std::vector<std::string> texts;
    for (const auto& document : controller.documents())
        texts.push_back(static_cast<TextDocument&>(*document).text);
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

// A copy kept from an earlier run that names its map's file by another path to it, jump/../m.txt where jump ->
// realdir/deep (as one written by hand, or by an older program, may): the map recovered keeps the path the kernel
// reaches the file by, realdir/m.txt, and saves into it, never into the m.txt beside jump.
TEST_F(ControllerTest, ARecoveredMapKeepsThePathTheKernelReachesItsFileBy)
{
    const std::string top = linkedFolders();
    write("realdir/m.txt", "one");
    write("m.txt", "by the names");
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    {
        EarlierProgram earlier(folder, std::chrono::milliseconds(30));
        static_cast<TextDocument&>(*earlier.controller->openDocumentWithContentsOfURL(top + "/realdir/m.txt"))
            .type("mine");
        ASSERT_TRUE(waitUntil([&] { return copiedTexts(folder) == std::vector<std::string>{"mine"}; }));
    } // killed: the copy stays
    int described = 0;
    for (const std::string& name : filesIn(folder)) {
        QFile description(folder + u'/' + QString::fromStdString(name));
        if (!name.ends_with(".json") || !description.open(QIODevice::ReadWrite))
            continue;
        QJsonObject object = QJsonDocument::fromJson(description.readAll()).object();
        ASSERT_EQ(object.value(QStringLiteral("file")).toString().toStdString(), top + "/realdir/m.txt");
        object[QStringLiteral("file")] = QString::fromStdString(top + "/jump/../m.txt");
        description.resize(0);
        description.write(QJsonDocument(object).toJson());
        ++described;
    }
    ASSERT_EQ(described, 1);

    controller.setRecoveryFolder(folder.toStdString());
    ASSERT_EQ(controller.reopenRecoveredDocuments(), 1);
    Document& kept = *controller.documents().front();
    EXPECT_EQ(kept.fileURL(), std::optional(top + "/realdir/m.txt"));
    EXPECT_TRUE(controller.saveDocument(kept));
    EXPECT_EQ(readFile(top + "/realdir/m.txt"), "mine");
    EXPECT_EQ(readFile(path("m.txt")), "by the names");
    EXPECT_EQ(RecentDocuments::paths().front(), top + "/realdir/m.txt");
}

// A program killed with unsaved changes: the next one shows them again, named as before, and lets them go once
// they are saved or the user does not want them.
TEST_F(ControllerTest, UnsavedChangesAreKeptApartAndComeBackAtTheNextStart)
{
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    EarlierProgram earlier(folder, std::chrono::milliseconds(30));
    auto& first = earlier.controller;
    ScriptedHost& firstHost = earlier.host;
    first->newDocument();
    auto& draft = static_cast<TextDocument&>(*first->newDocument());
    auto& unwanted = static_cast<TextDocument&>(*first->newDocument());
    draft.edit("draft");
    unwanted.edit("unwanted");
    ASSERT_TRUE(waitUntil([&] { return filesIn(folder).size() == 4; })); // a copy and a description each
    firstHost.saveAnswers = {SaveChangesAnswer::dontSave};
    EXPECT_TRUE(first->shouldCloseDocument(unwanted));
    first->documentWindowClosed(unwanted);
    EXPECT_EQ(filesIn(folder).size(), 2u);
    // A file another program changed meanwhile is left alone; the changes are kept apart.
    auto& file = static_cast<TextDocument&>(*first->openDocumentWithContentsOfURL(write("a.txt", "one")));
    QThread::msleep(20); // fixed: the clock moves on, so another program's write changes the modification time
    write("a.txt", "theirs");
    file.edit("mine");
    // Ended by a signal: a question still open counts as Cancel.
    firstHost.saveAnswers = {SaveChangesAnswer::dontSave};
    first->endQuietly();
    EXPECT_FALSE(first->shouldCloseDocument(draft));
    EXPECT_EQ(filesIn(folder).size(), 4u);

    // The next program, while this one still runs, leaves its copies alone.
    controller.setRecoveryFolder(folder.toStdString());
    EXPECT_EQ(controller.reopenRecoveredDocuments(), 0);
    first.reset();
    // Each window tells once that its map was recovered, with the time its copy was written.
    const QDateTime written(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
    for (const std::string& name : filesIn(folder)) {
        QFile copy(folder + u'/' + QString::fromStdString(name));
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        ASSERT_TRUE(copy.setFileTime(written, QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(controller.reopenRecoveredDocuments(), 2);
    EXPECT_EQ(host.log, (std::vector<std::string>{"show Untitled 2", "recovered Untitled 2 written 2024-03-05T10:20:30Z",
                                                  "show a.txt", "recovered a.txt written 2024-03-05T10:20:30Z"}));
    auto& keptDraft = static_cast<TextDocument&>(*controller.documents()[0]);
    auto& keptFile = static_cast<TextDocument&>(*controller.documents()[1]);
    EXPECT_EQ(controller.displayName(keptDraft), "Untitled 2");
    EXPECT_EQ(keptDraft.text, "draft");
    EXPECT_TRUE(keptDraft.isDocumentEdited());
    EXPECT_FALSE(keptDraft.fileURL());
    EXPECT_EQ(keptFile.text, "mine");
    EXPECT_EQ(keptFile.fileURL(), path("a.txt"));
    EXPECT_TRUE(keptFile.fileChangedOnDisk());
    EXPECT_EQ(filesIn(folder).size(), 4u);

    // Saved: its copy goes. Not saved over the other program's file and then not wanted: its copy goes too.
    host.savePaths = {path("draft")};
    EXPECT_TRUE(controller.saveDocument(keptDraft));
    EXPECT_EQ(filesIn(folder).size(), 2u);
    host.saveAnswers = {SaveChangesAnswer::dontSave};
    EXPECT_TRUE(controller.shouldCloseDocument(keptFile));
    controller.documentWindowClosed(keptFile);
    EXPECT_EQ(readFile(path("a.txt")), "theirs");
    EXPECT_TRUE(filesIn(folder).empty());

    // A copy that cannot be read is put aside and reported once.
    const QString ended = folder + QStringLiteral("/0A4E8C16-1F52-4E43-9C35-3A8E2A1B7D00");
    QDir().mkpath(ended);
    std::ofstream((ended + QStringLiteral("/6B0C3D0E-5A43-4E7F-8B7C-2C7C8D0F1A2B.txt")).toStdString()) << "broken";
    EXPECT_EQ(controller.reopenRecoveredDocuments(), 0);
    EXPECT_EQ(controller.reopenRecoveredDocuments(), 0);
    RunLoop::drain();
    EXPECT_EQ(std::count_if(host.log.begin(), host.log.end(),
                            [](const std::string& line) { return line.starts_with("open error Untitled: The copy"); }),
              1);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"Unreadable/6B0C3D0E-5A43-4E7F-8B7C-2C7C8D0F1A2B.txt"}));
}

// Text being typed (a change under way) holds back neither the save of what is committed nor the recovery copy,
// which takes the typed text in; steady typing is copied no later than the longest delay; text given up takes
// its copy with it. The next start shows the typed text.
TEST_F(ControllerTest, AChangeUnderWayIsCopiedForRecoveryWhileWhatIsCommittedIsSaved)
{
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const auto copied = [&] { return copiedTexts(folder); };
    EarlierProgram earlier(folder, std::chrono::milliseconds(100));
    auto& first = earlier.controller;
    ScriptedHost& firstHost = earlier.host;
    first->setLongestAutosaveDelay(std::chrono::milliseconds(300));

    auto& saved = static_cast<TextDocument&>(*first->openDocumentWithContentsOfURL(write("a.txt", "one")));
    saved.edit("committed");
    saved.type("committed and typed");
    ASSERT_TRUE(waitUntil([&] { return readFile(path("a.txt")) == "committed"; }));
    ASSERT_TRUE(waitUntil([&] {
        return copied() == std::vector<std::string>{"committed and typed"} && !first->isWriting(saved);
    }));
    EXPECT_FALSE(saved.isDocumentEdited());
    // Typing every 50 ms never leaves a quiet moment of 100 ms; the copy follows all the same, within the
    // longest delay on an idle machine and within seconds on a loaded one.
    QElapsedTimer clock;
    clock.start();
    std::string copiedWhileTyping;
    for (int key = 0; copiedWhileTyping.empty() && clock.elapsed() < 10000; ++key) {
        saved.type("typed " + std::to_string(key));
        spin(50);
        if (const auto texts = copied(); texts.size() == 1 && texts.front() != "committed and typed")
            copiedWhileTyping = texts.front();
    }
    EXPECT_TRUE(copiedWhileTyping.starts_with("typed ")) << copiedWhileTyping;
    // Given up: nothing is left unsaved, and the copy goes.
    saved.giveUpTyping();
    EXPECT_TRUE(waitUntil([&] { return copied().empty(); }));

    // A new map: what is typed into it is all there is of it.
    auto& untitled = static_cast<TextDocument&>(*first->newDocument());
    untitled.edit("title");
    untitled.type("title and a child");
    ASSERT_TRUE(waitUntil([&] { return copied() == std::vector<std::string>{"title and a child"}; }));

    first.reset(); // killed
    controller.setRecoveryFolder(folder.toStdString());
    ASSERT_EQ(controller.reopenRecoveredDocuments(), 1);
    auto& recovered = static_cast<TextDocument&>(*controller.documents().front());
    EXPECT_EQ(recovered.text, "title and a child");
    EXPECT_TRUE(recovered.isDocumentEdited());
    EXPECT_FALSE(recovered.fileURL());
    EXPECT_TRUE(std::none_of(firstHost.log.begin(), firstHost.log.end(),
                             [](const std::string& line) { return line.find("error") != std::string::npos; }));
}

// A copy that cannot be made is shown once, and again only after one could be made in between.
TEST_F(ControllerTest, AFailedRecoveryCopyIsShownOnceUntilACopySucceeds)
{
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    controller.setRecoveryFolder(folder.toStdString());
    auto& untitled = static_cast<TextDocument&>(*controller.newDocument());
    // The program's own folder of copies is replaced by a file: no copy can be written into it.
    const QString own = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    ASSERT_FALSE(own.isEmpty());
    ASSERT_TRUE(QDir(folder + u'/' + own).removeRecursively());
    std::ofstream((folder + u'/' + own).toStdString()) << "in the way";
    const auto copyErrors = [&] {
        return std::count_if(host.log.begin(), host.log.end(),
                             [](const std::string& line) { return line.starts_with("copy error Untitled: "); });
    };
    untitled.edit("draft");
    ASSERT_TRUE(waitUntil([&] { return copyErrors() == 1; }));
    untitled.edit("draft 2");
    spin(150);
    EXPECT_EQ(copyErrors(), 1);
    EXPECT_EQ(std::ranges::count(host.log, "copy error gone Untitled"), 0);
    QFile::remove(folder + u'/' + own);
    untitled.edit("draft 3");
    ASSERT_TRUE(waitUntil([&] { return filesIn(folder).size() == 2; }));
    // The report in the window is withdrawn: the changes are kept again.
    EXPECT_TRUE(waitUntil([&] { return std::ranges::count(host.log, "copy error gone Untitled") == 1; }));
    std::ofstream((folder + u'/' + own + QStringLiteral("/blocked")).toStdString()) << "";
    ASSERT_TRUE(QDir(folder + u'/' + own).removeRecursively());
    std::ofstream((folder + u'/' + own).toStdString()) << "in the way";
    untitled.edit("draft 4");
    ASSERT_TRUE(waitUntil([&] { return copyErrors() == 2; }));
    // Saved, nothing is left that a copy should keep: the report goes again.
    host.savePaths = {path("draft")};
    EXPECT_TRUE(controller.saveDocument(untitled));
    EXPECT_EQ(std::ranges::count_if(host.log, [](const std::string& line) { return line.starts_with("copy error gone"); }),
              2);
}

// Many copies of one turn: a start reopens the ten most recent and tells once how many wait, and where; each copy
// stays until its map is saved or discarded. A copy that cannot be opened for want of room stays where it is, keeps
// its turn, and opens at a later start.
TEST_F(ControllerTest, AStartReopensTenCopiesAndTellsWhereTheOthersWait)
{
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const QString ended = folder + QStringLiteral("/0A4E8C16-1F52-4E43-9C35-3A8E2A1B7D00");
    QDir().mkpath(ended);
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int number = 1; number <= 25; ++number) {
        const std::string id = QStringLiteral("6B0C3D0E-5A43-4E7F-8B7C-2C7C8D0F1A%1").arg(number, 2, 10, QChar(u'0')).toStdString();
        const std::string content = ended.toStdString() + "/" + id + ".txt";
        std::ofstream(content) << (number == 25 ? "roomy" : "copy " + std::to_string(number));
        std::ofstream(ended.toStdString() + "/" + id + ".json") << "{\"untitled\": " << number << "}";
        std::filesystem::last_write_time(content, now - std::chrono::minutes(100 - number));
    }
    const auto texts = [&] {
        std::vector<std::string> shown;
        for (const auto& document : controller.documents())
            shown.push_back(static_cast<TextDocument&>(*document).text);
        std::sort(shown.begin(), shown.end());
        return shown;
    };

    host.roomToOpen = false;
    controller.setRecoveryFolder(folder.toStdString());
    EXPECT_EQ(controller.reopenRecoveredDocuments(), 9);
    EXPECT_EQ(texts(), (std::vector<std::string>{"copy 16", "copy 17", "copy 18", "copy 19", "copy 20", "copy 21",
                                                  "copy 22", "copy 23", "copy 24"}));
    RunLoop::drain();
    const std::vector<std::string> reports(host.log.end() - 2, host.log.end());
    EXPECT_TRUE(reports[0].starts_with("open error Untitled 25: The copy of its unsaved changes kept from an earlier "
                                       "session can not be opened now: There is not enough free space"))
        << reports[0];
    EXPECT_EQ(reports[1], "15 copies left in " + ended.toStdString());
    EXPECT_EQ(filesIn(folder).size(), 50u) << "every copy stays";

    // The nine are not wanted; the next start takes up the next ten, the copy kept for want of room among them.
    for (const auto& document : std::vector(controller.documents())) {
        host.saveAnswers = {SaveChangesAnswer::dontSave};
        ASSERT_TRUE(controller.shouldCloseDocument(*document));
        controller.documentWindowClosed(*document);
    }
    EXPECT_EQ(filesIn(folder).size(), 32u);
    ScriptedHost nextHost;
    DocumentController next(nextHost);
    nextHost.controller = &next;
    next.setRecoveryFolder(folder.toStdString());
    controller.setRecoveryFolder(dir.filePath(QStringLiteral("elsewhere")).toStdString()); // this program ended
    EXPECT_EQ(next.reopenRecoveredDocuments(), 10);
    std::vector<std::string> reopened;
    for (const auto& document : next.documents())
        reopened.push_back(static_cast<TextDocument&>(*document).text);
    std::sort(reopened.begin(), reopened.end());
    EXPECT_EQ(reopened, (std::vector<std::string>{"copy 10", "copy 11", "copy 12", "copy 13", "copy 14", "copy 15",
                                                  "copy 7", "copy 8", "copy 9", "roomy"}));
    RunLoop::drain();
    EXPECT_EQ(nextHost.log.back(), "6 copies left in " + ended.toStdString());
}

// Twenty new maps left unsaved by a killed program all come back over two starts, those that waited longest first:
// the ten shown at one start and kept unsaved again at its end (edited, and written again on the way out by a clock
// set a day back meanwhile) come after the other ten; those ten, left as they were by a program killed at once,
// come after the first ten in turn. Each start tells where the others wait.
TEST_F(ControllerTest, EveryCopyComesBackOverTwoStartsWhateverIsKeptAgainAndWhateverTheClockSays)
{
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    std::vector<std::string> made;
    auto first = std::make_unique<EarlierProgram>(folder, std::chrono::milliseconds(30));
    for (int number = 1; number <= 20; ++number) {
        made.push_back("map " + std::to_string(number));
        static_cast<TextDocument&>(*first->controller->newDocument()).edit(made.back());
    }
    std::sort(made.begin(), made.end());
    ASSERT_TRUE(waitUntil([&] {
        return copiedTexts(folder) == made
               && std::ranges::none_of(first->controller->documents(),
                                       [&](const auto& document) { return first->controller->isWriting(*document); });
    }));
    const std::string firstFolder = madeSince(folder, {});
    first.reset(); // killed

    QStringList before = programFolders(folder);
    EarlierProgram second(folder, std::chrono::hours(1));
    ASSERT_EQ(second.controller->reopenRecoveredDocuments(), 10);
    const std::string secondFolder = madeSince(folder, before);
    const std::vector<std::string> shownFirst = textsShown(*second.controller);
    RunLoop::drain();
    EXPECT_EQ(second.host.log.back(), "10 copies left in " + firstFolder);
    std::vector<std::string> keptAgain;
    for (const auto& document : second.controller->documents()) {
        auto& map = static_cast<TextDocument&>(*document);
        map.edit(map.text + " again");
        keptAgain.push_back(map.text);
    }
    std::sort(keptAgain.begin(), keptAgain.end());
    second.controller->endQuietly(); // the session ends: their copies are written again
    const auto aDayBack = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    for (const std::string& name : filesIn(QString::fromStdString(secondFolder)))
        std::filesystem::last_write_time(secondFolder + "/" + name, aDayBack);
    second.controller.reset(); // ended

    before = programFolders(folder);
    controller.setRecoveryFolder(folder.toStdString());
    ASSERT_EQ(controller.reopenRecoveredDocuments(), 10);
    const std::string thirdFolder = madeSince(folder, before);
    std::vector<std::string> shown = shownFirst;
    for (const std::string& text : textsShown(controller))
        shown.push_back(text);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, made) << "all twenty over two starts";
    RunLoop::drain();
    EXPECT_EQ(host.log.back(), "10 copies left in " + secondFolder);
    controller.setRecoveryFolder(dir.filePath(QStringLiteral("elsewhere")).toStdString()); // killed at once

    EarlierProgram fourth(folder, std::chrono::hours(1));
    ASSERT_EQ(fourth.controller->reopenRecoveredDocuments(), 10);
    EXPECT_EQ(textsShown(*fourth.controller), keptAgain);
    RunLoop::drain();
    EXPECT_EQ(fourth.host.log.back(), "10 copies left in " + thirdFolder);
}

// A copy waiting in the recovery folder, opened by hand, comes back as the map it keeps, as a start shows it: named
// as before, edited, told to be recovered, taken out of the folder it waited in, and not a recent file. Chosen
// again, from where it was, its window comes forward. The copy of a file open already waits until the file's window
// is closed; a copy another running program keeps is left to it.
TEST_F(ControllerTest, ACopyOpenedByHandComesBackAsTheMapItKeeps)
{
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const std::string file = write("a.txt", "one");
    auto first = std::make_unique<EarlierProgram>(folder, std::chrono::hours(1));
    for (int number = 1; number <= 11; ++number)
        static_cast<TextDocument&>(*first->controller->newDocument()).edit("map " + std::to_string(number));
    auto& changed = static_cast<TextDocument&>(*first->controller->openDocumentWithContentsOfURL(file));
    QThread::msleep(20); // fixed: the clock moves on, so another program's write changes the modification time
    write("a.txt", "theirs");
    changed.edit("mine");
    first->controller->autosaveAllQuietly();
    const std::string firstFolder = madeSince(folder, {});
    first.reset(); // killed
    // The copies of a.txt and "map 1" were written before the others: they wait.
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const std::string& name : filesIn(QString::fromStdString(firstFolder))) {
        const std::string path = firstFolder + "/" + name;
        if (name.ends_with(".txt"))
            std::filesystem::last_write_time(path, now - std::chrono::minutes(readFile(path) == "mine"    ? 120
                                                                               : readFile(path) == "map 1" ? 90
                                                                                                           : 1));
    }

    controller.setRecoveryFolder(folder.toStdString());
    ASSERT_EQ(controller.reopenRecoveredDocuments(), 10);
    RunLoop::drain();
    ASSERT_EQ(host.log.back(), "2 copies left in " + firstFolder);
    std::vector<std::string> waiting;
    for (const std::string& name : filesIn(QString::fromStdString(firstFolder)))
        if (name.ends_with(".txt"))
            waiting.push_back(firstFolder + "/" + name);
    ASSERT_EQ(waiting.size(), 2u);
    const auto opened = [&](const std::string& path) {
        host.log.clear();
        return static_cast<TextDocument*>(controller.openDocumentWithContentsOfURL(path).get());
    };
    // The copy of a.txt while a.txt is open: it waits in this program's folder.
    const std::string mine = readFile(waiting[0]) == "mine" ? waiting[0] : waiting[1];
    const std::string untitled = mine == waiting[0] ? waiting[1] : waiting[0];
    auto* theirs = opened(file);
    ASSERT_TRUE(theirs);
    EXPECT_FALSE(opened(mine));
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_TRUE(host.log[0].starts_with("open error a.txt: \u201ca.txt\u201d is open already")) << host.log[0];
    EXPECT_FALSE(std::filesystem::exists(mine));
    EXPECT_EQ(controller.documents().size(), 11u);
    ASSERT_TRUE(controller.shouldCloseDocument(*theirs));
    controller.documentWindowClosed(*theirs);
    auto* recovered = opened(mine);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->text, "mine");
    EXPECT_EQ(recovered->fileURL(), file);
    EXPECT_TRUE(recovered->fileChangedOnDisk());
    EXPECT_TRUE(recovered->isDocumentEdited());

    // "map 1" was the first new map: "Untitled", a name none of the maps shown has.
    auto* untitledCopy = opened(untitled);
    ASSERT_TRUE(untitledCopy);
    EXPECT_EQ(untitledCopy->text, "map 1");
    EXPECT_FALSE(untitledCopy->fileURL());
    EXPECT_TRUE(untitledCopy->isDocumentEdited());
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[0], "show Untitled");
    EXPECT_TRUE(host.log[1].starts_with("recovered Untitled written 20")) << host.log[1];
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(firstFolder))) << "its last copy left it";
    EXPECT_EQ(RecentDocuments::paths(), std::vector<std::string>{file});
    EXPECT_EQ(opened(untitled), untitledCopy);
    EXPECT_EQ(host.log, std::vector<std::string>{"front Untitled"});
    EXPECT_EQ(controller.documents().size(), 12u);

    // Another program's copy, while it runs.
    EarlierProgram running(folder, std::chrono::hours(1));
    static_cast<TextDocument&>(*running.controller->newDocument()).edit("its own");
    running.controller->autosaveAllQuietly();
    std::string itsCopy;
    for (const std::string& path : filesIn(folder))
        if (readFile((folder + u'/').toStdString() + path) == "its own")
            itsCopy = (folder + u'/').toStdString() + path;
    ASSERT_FALSE(itsCopy.empty());
    EXPECT_FALSE(opened(itsCopy));
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_TRUE(host.log[0].find("another Velquine keeps while it runs") != std::string::npos) << host.log[0];
    EXPECT_EQ(readFile(itsCopy), "its own");
}

// A name that is not UTF-8 text (Latin-1, as old archives and network shares give them) names its own file
// throughout: two names that differ only in such a byte are two documents, each saved into its own file and kept
// so in Open Recent; another program's change to one is noticed, and its unsaved edit, kept for recovery, comes
// back at the next start as that file's.
TEST_F(ControllerTest, ANameThatIsNotUtf8TextNamesItsOwnFileThroughout)
{
    const std::string first = dir.path().toStdString() + "/caf\xE9.txt";
    const std::string second = dir.path().toStdString() + "/caf\xE8.txt";
    std::ofstream(first, std::ios::binary) << "one";
    std::ofstream(second, std::ios::binary) << "two";
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    EarlierProgram earlier(folder, std::chrono::hours(1));
    auto& running = earlier.controller;
    ScriptedHost& firstHost = earlier.host;
    auto* one = static_cast<TextDocument*>(running->openDocumentWithContentsOfURL(first).get());
    auto* two = static_cast<TextDocument*>(running->openDocumentWithContentsOfURL(second).get());
    ASSERT_TRUE(one && two) << (firstHost.log.empty() ? "" : firstHost.log.back());
    EXPECT_NE(one, two);
    EXPECT_EQ(one->text + two->text, "onetwo");
    two->edit("three");
    EXPECT_TRUE(running->saveDocument(*two));
    EXPECT_EQ(readFile(second), "three");
    EXPECT_EQ(readFile(first), "one");
    EXPECT_EQ(RecentDocuments::paths(), (std::vector<std::string>{second, first}));

    QThread::msleep(20); // fixed: the clock moves on, so another program's write changes the modification time
    std::ofstream(first, std::ios::binary) << "theirs";
    one->edit("mine");
    EXPECT_TRUE(one->fileChangedOnDisk());
    running->autosaveAllQuietly();
    EXPECT_EQ(readFile(first), "theirs");
    running.reset();

    controller.setRecoveryFolder(folder.toStdString());
    ASSERT_EQ(controller.reopenRecoveredDocuments(), 1);
    const auto& kept = static_cast<TextDocument&>(*controller.documents().front());
    EXPECT_EQ(kept.fileURL(), first);
    EXPECT_EQ(kept.text, "mine");
    EXPECT_TRUE(kept.fileChangedOnDisk());
}

// A change committed and another typed, both kept by one automatic save (the committed one into the file, the
// typed one into the copy taken before the save ran); killed, the next start takes the map up again. No other
// program touched the file: the first save asks nothing, writes what was recovered, and the report of the
// recovery goes.
TEST_F(ControllerTest, ARecoveredMapsFirstSaveAsksNothing)
{
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    EarlierProgram earlier(folder, std::chrono::milliseconds(30));
    auto& first = earlier.controller;
    auto& document = static_cast<TextDocument&>(*first->openDocumentWithContentsOfURL(write("a.txt", "one")));
    QThread::msleep(20); // fixed: the clock moves on, so the save gives the file a modification time of its own
    document.edit("committed");
    document.type("typed on");
    ASSERT_TRUE(waitUntil([&] {
        return readFile(path("a.txt")) == "committed" && copiedTexts(folder) == std::vector<std::string>{"typed on"}
               && !first->isWriting(document);
    }));
    first.reset(); // killed: the copy stays

    controller.setRecoveryFolder(folder.toStdString());
    ASSERT_EQ(controller.reopenRecoveredDocuments(), 1);
    auto& recovered = static_cast<TextDocument&>(*controller.documents()[0]);
    EXPECT_EQ(recovered.text, "typed on");
    EXPECT_FALSE(recovered.fileChangedOnDisk());
    EXPECT_TRUE(controller.saveDocument(recovered));
    EXPECT_EQ(countOf(host.log, "ask overwrite a.txt"), 0);
    EXPECT_EQ(readFile(path("a.txt")), "typed on");
    EXPECT_EQ(countOf(host.log, "recovered gone a.txt"), 1);
}
