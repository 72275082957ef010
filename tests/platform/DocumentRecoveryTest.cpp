#include "platform/DocumentRecovery.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace velquine;

namespace {

// Writes its content and notes whether the description was already in place at that moment.
struct ContentWrite : DocumentWrite {
    std::string path;
    std::string descriptionPath;
    bool descriptionThere = false;
    bool run(std::optional<std::string>*, std::string*) override
    {
        descriptionThere = std::filesystem::exists(descriptionPath);
        std::ofstream(path) << "content";
        return true;
    }
};

} // namespace

// A program killed between the two writes of a copy must not leave a content without its description: the
// next start would show it as an untitled document, not as the file it belongs to.
TEST(DocumentRecovery, ACopysDescriptionIsInPlaceBeforeItsContent)
{
    QTemporaryDir folder;
    const std::string own = folder.path().toStdString();
    auto write = std::make_unique<ContentWrite>();
    write->path = own + "/copy.radovudo";
    write->descriptionPath = own + "/copy.json";
    const ContentWrite& content = *write;
    DocumentRecovery::Entry entry;
    entry.fileURL = "/maps/Map.radovudo";
    DocumentRecovery::PendingCopy copy(std::move(write), own, own + "/copy.json", entry);
    std::string error;
    ASSERT_TRUE(copy.run(&error)) << error;
    EXPECT_TRUE(content.descriptionThere);
    copy.finish();
}

// A description is outside input: a turn below nought reads as nought, one past the count's end as its end, and a
// description too large to be one as telling nothing; a copy shown again gets a turn that stays exact when it is
// written and read back.
TEST(DocumentRecovery, TurnsReadFromDescriptionsStayWithinTheCount)
{
    QTemporaryDir folder;
    const std::string ended = folder.path().toStdString() + "/0A4E8C16-1F52-4E43-9C35-3A8E2A1B7D00";
    std::filesystem::create_directories(ended);
    const auto copy = [&](char last, const std::string& description) {
        const std::string id = std::string("6B0C3D0E-5A43-4E7F-8B7C-2C7C8D0F1A2") + last;
        std::ofstream(ended + "/" + id + ".txt") << id;
        std::ofstream(ended + "/" + id + ".json") << description;
    };
    copy('1', "{\"untitled\": 1, \"turn\": 1152921504606846976}"); // 2^60
    copy('2', "{\"untitled\": 2, \"turn\": -7}");
    copy('3', "{\"untitled\": 3, \"turn\": 3}");
    copy('4', std::string(std::size_t(1) << 17, ' ') + "{\"untitled\": 4, \"turn\": 5}");
    DocumentRecovery recovery(folder.path().toStdString());
    DocumentRecovery::TakenOver taken = recovery.takeOver(2);
    ASSERT_EQ(taken.entries.size(), 2u);
    EXPECT_EQ(taken.left, 2u);
    std::vector<int> numbers;
    for (const DocumentRecovery::Entry& entry : taken.entries) {
        EXPECT_EQ(entry.turn, 0);
        numbers.push_back(entry.untitledNumber);
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{0, 2})) << "the description too large tells nothing";

    DocumentRecovery::Entry& shown = taken.entries.front();
    recovery.reopened(shown);
    EXPECT_EQ(shown.turn, DocumentRecovery::latestTurn);
    QFile description(QString::fromStdString(
        std::filesystem::path(shown.contentPath).replace_extension(".json").string()));
    ASSERT_TRUE(description.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(description.readAll()).object().value(QStringLiteral("turn")).toInteger(),
              DocumentRecovery::latestTurn);
}
