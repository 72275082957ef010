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

using Kind = ShownText::Kind;

TEST(ShownText, ALongOrdinaryTextIsShownWholeUpToItsKindsLimit)
{
    for (const Kind kind : {Kind::title, Kind::note}) {
        const std::size_t limit = ShownText::limit(kind);
        std::string ordinary;
        while (ordinary.size() < limit / 2)
            ordinary += "A long ordinary text, with words, \u00e9 and \u4e2d. ";
        ASSERT_LT(units(ordinary), qsizetype(limit));
        const ShownText shown(ordinary, kind);
        EXPECT_TRUE(shown.isWhole());
        EXPECT_EQ(shown.text(), ordinary);
        EXPECT_EQ(shown.kind(), kind);
        // Exactly at the limit, in UTF-16 units though in more bytes.
        std::string accented;
        for (std::size_t i = 0; i < limit; ++i)
            accented += "\u00e9";
        EXPECT_TRUE(ShownText::showsWhole(accented, kind));
        EXPECT_EQ(ShownText(accented, kind).text(), accented);
        EXPECT_FALSE(ShownText::showsWhole(accented + "x", kind));
        EXPECT_FALSE(ShownText(accented + "x", kind).isWhole());
    }
    // Nothing, and a note that would be a title too long.
    EXPECT_TRUE(ShownText().isWhole());
    EXPECT_EQ(ShownText("", Kind::note).text(), "");
    const std::string note(3 * ShownText::limit(Kind::title), 'n');
    EXPECT_FALSE(ShownText(note, Kind::title).isWhole());
    EXPECT_TRUE(ShownText(note, Kind::note).isWhole());
}

TEST(ShownText, AHugeTextIsShownAsItsBeginningAndAnEllipsis)
{
    const std::string huge = std::string(5'000'000, 'w') + " end";
    for (const Kind kind : {Kind::title, Kind::note}) {
        const std::size_t limit = ShownText::limit(kind);
        const ShownText shown(huge, kind);
        EXPECT_FALSE(shown.isWhole());
        EXPECT_EQ(units(shown.text()), qsizetype(limit));
        EXPECT_EQ(shown.charactersWhenCut(), limit - 1);
        EXPECT_TRUE(endsWith(shown.text(), ellipsis));
        EXPECT_EQ(shown.text().substr(0, shown.text().size() - ellipsis.size()), huge.substr(0, limit - 1));
        EXPECT_EQ(shown.qstring(), QString::fromStdString(shown.text()));
        // What is shown is shown whole: cutting it again changes nothing.
        EXPECT_TRUE(ShownText::showsWhole(shown.text(), kind));
        EXPECT_EQ(ShownText(shown.text(), kind).text(), shown.text());
    }
}

TEST(ShownText, TheCutFallsBetweenTwoGraphemes)
{
    const std::size_t limit = ShownText::limit(Kind::title);
    // Characters beyond the Basic Multilingual Plane take two UTF-16 units: an odd limit would split one.
    std::string faces;
    for (std::size_t i = 0; i < limit; ++i)
        faces += "\U0001F600";
    const QString shownFaces = ShownText(faces, Kind::title).qstring();
    ASSERT_FALSE(shownFaces.isEmpty());
    for (qsizetype i = 0; i + 1 < shownFaces.size(); ++i)
        ASSERT_FALSE(shownFaces.at(i).isHighSurrogate() != shownFaces.at(i + 1).isLowSurrogate()) << i;
    EXPECT_LE(shownFaces.size(), qsizetype(limit));
    EXPECT_TRUE(shownFaces.endsWith(QChar(0x2026)));

    // A letter with combining marks is never parted from them.
    std::string marked;
    for (std::size_t i = 0; i < limit; ++i)
        marked += "e\u0301";
    const std::string shownMarked = ShownText(marked, Kind::title).text();
    const std::string head = shownMarked.substr(0, shownMarked.size() - ellipsis.size());
    EXPECT_TRUE(endsWith(head, "e\u0301"));
    EXPECT_LE(units(shownMarked), qsizetype(limit));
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
