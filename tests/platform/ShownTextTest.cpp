#include "platform/ShownText.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

using namespace velquine;

namespace {

qsizetype units(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).size();
}

const std::string ellipsis = "\u2026";

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(ShownText, ALongOrdinaryTitleIsShownWhole)
{
    std::string title;
    while (title.size() < 6000)
        title += "A long ordinary title, with words, é and \u4e2d. ";
    ASSERT_LT(units(title), qsizetype(shownTextLimit));
    EXPECT_TRUE(isShownWhole(title));
    EXPECT_EQ(shownText(title), title);
    // Exactly at the limit, in UTF-16 units though in more bytes.
    std::string accented;
    for (std::size_t i = 0; i < shownTextLimit; ++i)
        accented += "\u00e9";
    EXPECT_TRUE(isShownWhole(accented));
    EXPECT_EQ(shownText(accented), accented);
    EXPECT_FALSE(isShownWhole(accented + "x"));
    EXPECT_TRUE(isShownWhole(""));
    EXPECT_EQ(shownText(""), "");
}

TEST(ShownText, AHugeTextIsShownAsItsBeginningAndAnEllipsis)
{
    const std::string huge = std::string(5'000'000, 'w') + " end";
    EXPECT_FALSE(isShownWhole(huge));
    const std::string shown = shownText(huge);
    EXPECT_EQ(units(shown), qsizetype(shownTextLimit));
    EXPECT_TRUE(endsWith(shown, ellipsis));
    EXPECT_EQ(shown.substr(0, shown.size() - ellipsis.size()), huge.substr(0, shownTextLimit - 1));
    // What is shown is shown whole: cutting it again changes nothing.
    EXPECT_TRUE(isShownWhole(shown));
    EXPECT_EQ(shownText(shown), shown);
}

TEST(ShownText, TheCutFallsBetweenTwoGraphemes)
{
    // Characters beyond the Basic Multilingual Plane take two UTF-16 units: an odd limit would split one.
    std::string faces;
    for (std::size_t i = 0; i < shownTextLimit; ++i)
        faces += "\U0001F600";
    const QString shownFaces = QString::fromStdString(shownText(faces));
    ASSERT_FALSE(shownFaces.isEmpty());
    for (qsizetype i = 0; i + 1 < shownFaces.size(); ++i)
        ASSERT_FALSE(shownFaces.at(i).isHighSurrogate() != shownFaces.at(i + 1).isLowSurrogate()) << i;
    EXPECT_LE(shownFaces.size(), qsizetype(shownTextLimit));
    EXPECT_TRUE(shownFaces.endsWith(QChar(0x2026)));

    // A letter with combining marks is never parted from them.
    std::string marked;
    for (std::size_t i = 0; i < shownTextLimit; ++i)
        marked += "e\u0301";
    const std::string shownMarked = shownText(marked);
    const std::string head = shownMarked.substr(0, shownMarked.size() - ellipsis.size());
    EXPECT_TRUE(endsWith(head, "e\u0301"));
    EXPECT_LE(units(shownMarked), qsizetype(shownTextLimit));
}

TEST(ShownText, ARunIsTooLongToWrapAtWordsPastTheLimitWithNoPlaceALineMayBreak)
{
    const qsizetype limit = qsizetype(longestRunWrappedAtWords);
    const QString run(limit, QLatin1Char('x'));
    // The white space that closes a run hangs past a line's end, so it is not part of the run.
    EXPECT_FALSE(hasUnbrokenRunOver(run));
    EXPECT_FALSE(hasUnbrokenRunOver(QStringLiteral("a few words ") + run + QStringLiteral("   \n  and more")));
    EXPECT_TRUE(hasUnbrokenRunOver(run + QLatin1Char('x')));
    EXPECT_TRUE(hasUnbrokenRunOver(QStringLiteral("a few words ") + run + QStringLiteral("y end")));
    // A non-breaking space joins; a line break, a hyphen and ideographs (between any two) part.
    EXPECT_TRUE(hasUnbrokenRunOver(run.left(limit / 2) + QChar(0x00a0) + run.left(limit / 2)));
    EXPECT_FALSE(hasUnbrokenRunOver(run.left(limit / 2) + QLatin1Char('\n') + run));
    EXPECT_FALSE(hasUnbrokenRunOver(run.left(limit / 2) + QLatin1Char('-') + run));
    EXPECT_FALSE(hasUnbrokenRunOver(QString(3 * limit, QChar(0x4e2d))));
    // The limit may be given.
    EXPECT_TRUE(hasUnbrokenRunOver(QStringLiteral("abcdef ghi"), 5));
    EXPECT_FALSE(hasUnbrokenRunOver(QStringLiteral("abcde fghi"), 5));
}
